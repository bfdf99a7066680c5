// The camera of the projection tests and benchmarks: a 1/3" sensor behind
// an 8 mm lens, looking down at the ground plane (z = 0, millimetres) from
// 9 m away, tilted by 0.52 rad, with the given radial distortion.
#pragma once

#include <cmath>
#include <cstring>

#include "mttk/camera.hpp"

namespace mttk::testing {

inline Camera groundCamera(double kappa1) {
    Camera cam{};
    cam.dpx = 0.0055;
    cam.dpy = 0.0052;
    cam.sx = 1.02;
    cam.Cx = 320;
    cam.Cy = 240;
    cam.f = 8.0;
    cam.kappa1 = kappa1;
    const double c = std::cos(0.52), s = std::sin(0.52);
    const double R[9] = {1, 0, 0, 0, -s, c, 0, -c, -s};  // column-major
    std::memcpy(cam.R, R, sizeof R);
    cam.T[0] = -2000;
    cam.T[1] = 1500;
    cam.T[2] = 9000;
    return cam;
}

}  // namespace mttk::testing
