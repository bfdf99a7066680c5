// The projection as a plain loop: projectPoint for every present point, one
// after the other, in storage order. The kernel's block-wise projection must
// agree with it (bit for bit where the distortion takes no part).
#pragma once

#include <cstddef>

#include "mttk/camera.hpp"

namespace mttk::testing {

// Absent points (world x equal to 0) leave xf and yf as they are.
void projectPointsOneByOne(const Camera& cam, const double* X, const double* Y, const double* Z,
                           std::size_t count, double* xf, double* yf);

}  // namespace mttk::testing
