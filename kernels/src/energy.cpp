#include "mttk/energy.hpp"
#include "mttk/platform.hpp"

#include <cmath>

namespace mttk {

namespace {

// The 1-based frame number of a TrackSpans entry, already validated.
inline std::size_t frameOf(double v) { return static_cast<std::size_t>(v); }

}  // namespace

double smoothPath(const double* X, const double* Y, std::size_t F, std::size_t N,
                  const double* spans, double c, double* gradient, std::size_t gradientLength) {
    double E = 0.0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t first = frameOf(spans[i]) - 1;  // 0-based
        const std::size_t last = frameOf(spans[N + i]) - 1;
        const double* x = X + i * F;
        const double* y = Y + i * F;
        double* g = gradient != nullptr ? gradient + off : nullptr;
        // One pass over the span. a(f) is the second difference of the triple
        // starting at frame f; the entry of frame f sums the triples starting
        // at f - 2, f - 1 and f, in that order: 2 a(f-2) - 4 a(f-1) + 2 a(f).
        // The last three second differences roll along with f.
        double axm2 = 0.0, aym2 = 0.0, axm1 = 0.0, aym1 = 0.0;
        for (std::size_t f = first; f <= last; ++f) {
            const bool starts = f + 2 <= last;
            double ax = 0.0, ay = 0.0;
            if (starts) {
                ax = x[f] - 2.0 * x[f + 1] + x[f + 2];
                ay = y[f] - 2.0 * y[f + 1] + y[f + 2];
                E += ax * ax + ay * ay;
            }
            if (g != nullptr) {
                double gx = 0.0, gy = 0.0;
                if (f >= first + 2) {
                    gx += 2.0 * axm2;
                    gy += 2.0 * aym2;
                }
                if (f >= first + 1 && f + 1 <= last) {
                    gx += -4.0 * axm1;
                    gy += -4.0 * aym1;
                }
                if (starts) {
                    gx += 2.0 * ax;
                    gy += 2.0 * ay;
                }
                const std::size_t p = 2 * (f - first);
                g[p] = gx / c;
                g[p + 1] = gy / c;
            }
            axm2 = axm1;
            aym2 = aym1;
            axm1 = ax;
            aym1 = ay;
        }
        off += 2 * (last - first + 1);
    }
    // Every entry is divided by c (a division, not a multiplication by 1/c,
    // which would round differently), including those beyond the StateVector.
    if (gradient != nullptr)
        for (std::size_t k = off; k < gradientLength; ++k) gradient[k] = 0.0 / c;
    return E / c;
}

MTTK_VECTOR_CLONES double crowdPush(const double* X, const double* Y, std::size_t F, std::size_t N,
                                    double s, const double* index, double* gradient,
                                    double* scratch) {
    const double s2 = s * s;
    // The frame's present targets, gathered in target order, and the terms
    // of one first target against each of them.
    double* xs = scratch;
    double* ys = scratch + N;
    double* ps = scratch + 2 * N;
    double* term = scratch + 3 * N;
    double* gxs = scratch + 4 * N;
    double* gys = scratch + 5 * N;
    double E = 0.0;
    for (std::size_t t = 0; t < F; ++t) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < N; ++i) {
            const double x = X[t + i * F];
            if (x == 0.0) continue;
            xs[n] = x;
            ys[n] = Y[t + i * F];
            ps[n] = gradient != nullptr ? index[t + i * F] : 0.0;
            ++n;
        }
        if (n <= kCrowdPushShared) {
            // With few targets, s^2 / d^2 and s^2 / d^4 of each unordered
            // pair once, above the diagonal of n-by-n tables; the sums then
            // read pair (a, b) below the diagonal at (b, a).
            double* T = scratch + 6 * N;
            double* Q = T + n * n;
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = a + 1; b < n; ++b) {
                    const double dx = xs[a] - xs[b];
                    const double dy = ys[a] - ys[b];
                    const double D = dx * dx + dy * dy;
                    T[a * n + b] = s2 / D;
                    if (gradient != nullptr) Q[a * n + b] = s2 / (D * D);
                }
            for (std::size_t a = 0; a < n; ++a) {
                const double xi = xs[a], yi = ys[a];
                double gx = 0.0, gy = 0.0;
                for (std::size_t b = 0; b < n; ++b) {
                    if (b == a) continue;
                    const std::size_t k = b < a ? b * n + a : a * n + b;
                    E += T[k];
                    if (gradient != nullptr) {
                        gx += -4.0 * (xi - xs[b]) * Q[k];
                        gy += -4.0 * (yi - ys[b]) * Q[k];
                    }
                }
                if (gradient != nullptr) {
                    const std::size_t p = static_cast<std::size_t>(ps[a]) - 1;
                    gradient[p] += gx;
                    gradient[p + 1] += gy;
                }
            }
            continue;
        }
        for (std::size_t a = 0; a < n; ++a) {
            const double xi = xs[a], yi = ys[a];
            // Every term first, in a loop without branches that the
            // compiler can vectorise; the pair of a target with itself is
            // computed too and skipped below.
            for (std::size_t b = 0; b < n; ++b) {
                const double dx = xi - xs[b];
                const double dy = yi - ys[b];
                const double D = dx * dx + dy * dy;
                term[b] = s2 / D;
                const double w = s2 / (D * D);
                gxs[b] = -4.0 * dx * w;
                gys[b] = -4.0 * dy * w;
            }
            // Then the sums, in the order of the second target. Each present
            // (t, i) owns its own entry pair, so summing its pairs locally
            // before adding to the gradient gives the same result.
            double gx = 0.0, gy = 0.0;
            for (std::size_t b = 0; b < a; ++b) {
                E += term[b];
                gx += gxs[b];
                gy += gys[b];
            }
            for (std::size_t b = a + 1; b < n; ++b) {
                E += term[b];
                gx += gxs[b];
                gy += gys[b];
            }
            if (gradient != nullptr) {
                const std::size_t p = static_cast<std::size_t>(ps[a]) - 1;
                gradient[p] += gx;
                gradient[p + 1] += gy;
            }
        }
    }
    return E;
}

BorderDistance minDistances(const double* area, double x, double y) {
    const double d0 = std::fabs(area[0] - x), d1 = std::fabs(area[1] - x);
    const double d2 = std::fabs(area[2] - y), d3 = std::fabs(area[3] - y);
    const BorderDistance bx = d1 > d0 ? BorderDistance{d0, 0} : BorderDistance{d1, 1};
    const BorderDistance by = d3 > d2 ? BorderDistance{d2, 2} : BorderDistance{d3, 3};
    return by.distance > bx.distance ? bx : by;
}

namespace {

// One persistence term at (x, y): adds phi to E and, with a gradient, gamma
// to the x or y entry of that frame (g points at the frame's x entry).
inline void edgeTerm(const double* area, double r, double x, double y, double& E, double* g) {
    const BorderDistance near = minDistances(area, x, y);
    const double q = std::exp(1.0 - near.distance * r);
    E += 1.0 / (q + 1.0);
    if (g == nullptr) return;
    // dd/d(coordinate): +1 on the side of the border line away from which the
    // coordinate grows, -1 on the other; a point on the line counts as inside.
    bool grows;
    switch (near.code) {
        case 0: grows = !(x < area[0]); break;
        case 1: grows = x > area[1]; break;
        case 2: grows = !(y < area[2]); break;
        default: grows = y > area[3]; break;
    }
    const double sigma = grows ? 1.0 : -1.0;
    const double gamma = sigma * r * q / ((q + 1.0) * (q + 1.0));
    g[near.code < 2 ? 0 : 1] += gamma;
}

}  // namespace

double edgeLife(const double* X, const double* Y, std::size_t F, std::size_t N, const double* area,
                double b, const double* spans, double* gradient) {
    const double r = 1.0 / b;
    double E = 0.0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t first = frameOf(spans[i]) - 1;  // 0-based
        const std::size_t last = frameOf(spans[N + i]) - 1;
        if (first >= 1) {
            const std::size_t e = first + i * F;
            edgeTerm(area, r, X[e], Y[e], E, gradient ? gradient + off : nullptr);
        }
        if (last + 1 < F) {
            const std::size_t e = last + i * F;
            edgeTerm(area, r, X[e], Y[e], E,
                     gradient ? gradient + off + 2 * (last - first) : nullptr);
        }
        off += 2 * (last - first + 1);
    }
    return E;
}

}  // namespace mttk
