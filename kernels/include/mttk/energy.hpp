// The energy terms of the tracker, each with its exact gradient.
//
// X and Y are F-by-N column-major TrackMatrices (rows frames, columns
// targets); TrackSpans and the StateVector layout are described in
// mttk/state.hpp. Every gradient is laid out like the StateVector: target by
// target, frame by frame over the target's span, x then y. A null gradient
// pointer means the caller wants the value only; the value never depends on
// it. Gradients must arrive zero-filled. The kernels trust their input: the
// gateways validate spans, lengths and positions first.
#pragma once

#include <cstddef>

namespace mttk {

// The dynamic (constant-velocity) term:
//   E = (1/c) * sum over targets i, frames l = first_i .. last_i - 2 of
//       a_x(l)^2 + a_y(l)^2,   a_x(l) = x(l) - 2 x(l+1) + x(l+2)  (a_y alike),
// summed target by target, frame by frame. The second differences are formed
// before squaring, so nearby points at large coordinates do not cancel.
// gradient (length gradientLength >= the StateVector length, or null)
// receives dE/dx and dE/dy; each entry, including the surplus beyond the
// StateVector, is divided by c.
double smoothPath(const double* X, const double* Y, std::size_t F, std::size_t N,
                  const double* spans, double c, double* gradient, std::size_t gradientLength);

// The exclusion term:
//   E = sum over frames t, present i, present j != i of s^2 / d_ij(t)^2,
// accumulated frame, then i, then j, with d^2 = (x_i - x_j)^2 + (y_i - y_j)^2
// formed from the differences. A target is present where X != 0 (NaN
// counts as present). gradient (or null) gains, at p = trunc(index(t, i)),
//   -4 (x_i - x_j) s^2 / d^4 and, at p + 1, -4 (y_i - y_j) s^2 / d^4
// for every ordered pair (i, j); index must give every present position a
// p inside the gradient. scratch is working memory of crowdPushScratch(N)
// doubles. A frame of at most kCrowdPushShared present targets works out
// each unordered pair's s^2 / d^2 and s^2 / d^4 once, for both orders (the
// same numbers: d^2 does not depend on the order).
double crowdPush(const double* X, const double* Y, std::size_t F, std::size_t N, double s,
                 const double* index, double* gradient, double* scratch);
constexpr std::size_t kCrowdPushShared = 128;
inline std::size_t crowdPushScratch(std::size_t N) {
    const std::size_t m = N < kCrowdPushShared ? N : kCrowdPushShared;
    return 6 * N + 2 * m * m;
}

// The distance from (x, y) to the nearest of the four border lines of
// area = [xmin xmax ymin ymax], measured along one axis, with the code of
// that border (0 xmin, 1 xmax, 2 ymin, 3 ymax). Ties go to xmax over xmin,
// ymax over ymin, and the y border over the x border.
struct BorderDistance {
    double distance;
    int code;
};
BorderDistance minDistances(const double* area, double x, double y);

// The persistence term:
//   E = sum over targets of [first_i >= 2] phi(d(first_i)) + [last_i < F] phi(d(last_i)),
//   phi(d) = 1 / (1 + exp(1 - d/b)),
// with d from minDistances. gradient (or null) gains, at the x entry for
// codes 0 and 1 or the y entry for codes 2 and 3 of the frame concerned,
//   gamma = sigma * r q / (q + 1)^2,  q = exp(1 - d r), r = 1/b,
// where sigma = dd/d(coordinate) is +1 when the coordinate lies on the side of
// the chosen border's line away from which it grows (x >= xmin for code 0,
// x > xmax for code 1, y >= ymin for code 2, y > ymax for code 3) and -1
// otherwise; on a border line it is the inside value. A one-frame span
// strictly inside the sequence draws both terms, so its entry gets 2 gamma.
double edgeLife(const double* X, const double* Y, std::size_t F, std::size_t N, const double* area,
                double b, const double* spans, double* gradient);

}  // namespace mttk
