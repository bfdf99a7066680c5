#include "project_one_by_one.hpp"

namespace mttk::testing {

void projectPointsOneByOne(const Camera& cam, const double* X, const double* Y, const double* Z,
                           std::size_t count, double* xf, double* yf) {
    for (std::size_t e = 0; e < count; ++e)
        if (X[e] != 0.0) projectPoint(cam, X[e], Y[e], Z[e], xf[e], yf[e]);
}

}  // namespace mttk::testing
