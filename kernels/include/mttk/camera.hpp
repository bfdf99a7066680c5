// The Tsai camera model with one radial distortion coefficient.
#pragma once

#include <cstddef>

namespace mttk {

// Solves Rd + kappa1 Rd^3 = Ru for the distorted radius by Cardano's method
// (trigonometric form when the cubic has three real roots, taking the
// smaller positive one; clamped to the peak radius sqrt(-1/(3 kappa1)) when
// kappa1 < 0 and Ru lies at or beyond the peak) and scales (Xu, Yu) by
// Rd/Ru. (0, 0) and kappa1 = 0 return the input unchanged.
void undistortedToDistortedSensorCoord(double Xu, double Yu, double& Xd, double& Yd, double kappa1);

struct Camera {
    double dpx, dpy;  // sensor element pitch
    double sx;        // horizontal scale factor
    double Cx, Cy;    // image centre
    double f;         // effective focal length
    double kappa1;    // radial distortion coefficient
    double R[9];      // world-to-camera rotation, column-major (R11 R21 R31 R12 ...)
    double T[3];      // world-to-camera translation
};

// One world point to image coordinates:
//   (xc, yc, zc) = R (xw, yw, zw) + T,  (Xu, Yu) = f (xc, yc) / zc,
//   (Xd, Yd) = undistortedToDistortedSensorCoord(Xu, Yu, kappa1),
//   xf = sx Xd / dpx + Cx,  yf = Yd / dpy + Cy.
void projectPoint(const Camera& cam, double xw, double yw, double zw, double& xf, double& yf);

// projectPoint over count points; a point whose world x is 0 is absent and
// gets 0 in xf and yf.
// Points with a small distortion, |kappa1| Ru^2 <= kFastDistortion, take the
// distorted radius from Newton's method on the same cubic, which the
// compiler can vectorise, and otherwise the same operations in the same
// order as projectPoint: their distorted sensor coordinates lie within three
// units in the last place of undistortedToDistortedSensorCoord's, and without
// distortion their results are projectPoint's to the last bit. (Where
// Xu^2 + Yu^2 underflows to 0 that routine divides 0 by 0; here the point
// stays where it is, as on the axis.) Every other point goes through
// projectPoint.
void projectPoints(const Camera& cam, const double* X, const double* Y, const double* Z,
                   std::size_t count, double* xf, double* yf);

inline constexpr double kFastDistortion = 0.08;

}  // namespace mttk
