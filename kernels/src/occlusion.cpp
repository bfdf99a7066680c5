#include "mttk/occlusion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace mttk {

namespace {

// One pair of present targets of a frame, a left of b along x.
struct Pair {
    std::size_t a, b;  // elements of the F-by-N arrays
    double d;          // x_a - x_b
    double gab;        // how far b stands in front of a, in (0, 1)
    double oab, oba;   // the share of a that b hides, and of b that a hides
};

// The distance along x beyond which no target hides more than 2^-54.
double cutOff(const OcclusionParams& p) {
    const double l = std::log(std::fabs(p.strength) * 0x1p54);
    return p.sigma * std::sqrt(2.0 * std::max(0.0, l));
}

// Keeps the share o cast by target j (1-based) on a target whose largest
// share so far is best, cast by occluder (0: none yet), when it beats it:
// larger, or as large and cast by a lower target.
void strongest(double o, double j, double& best, double& occluder) {
    if (o > best || (o == best && occluder != 0.0 && j < occluder)) {
        best = o;
        occluder = j;
    }
}

}  // namespace

bool occlusionModel(const double* X, const double* Y, std::size_t F, std::size_t N,
                    const OcclusionParams& p, const OcclusionResults& r) {
    std::fill(r.V, r.V + F * N, 1.0);
    std::fill(r.occluder, r.occluder + F * N, 0.0);
    std::fill(r.dEdx, r.dEdx + F * N, 0.0);
    std::fill(r.dEdy, r.dEdy + F * N, 0.0);
    std::fill(r.dVdx, r.dVdx + F * N, 0.0);
    std::fill(r.dVdy, r.dVdy + F * N, 0.0);
    const double cut = cutOff(p), s2 = 2.0 * p.sigma * p.sigma, sig2 = p.sigma * p.sigma;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    try {
        std::vector<std::size_t> present;  // elements of the frame's present targets
        std::vector<double> best;          // per target: the largest share on it so far
        std::vector<Pair> pairs;
        present.reserve(N);
        best.resize(N);
        for (std::size_t t = 0; t < F; ++t) {
            present.clear();
            bool finite = true;
            for (std::size_t i = 0; i < N; ++i) {
                const std::size_t e = t + i * F;
                if (X[e] == 0.0) continue;
                present.push_back(e);
                finite = finite && std::isfinite(X[e]) && std::isfinite(Y[e]);
            }
            if (!finite) {
                for (std::size_t e : present)
                    r.V[e] = r.dEdx[e] = r.dEdy[e] = r.dVdx[e] = r.dVdy[e] = nan;
                continue;
            }
            // Sorted along x, a pair is in reach only while the gap is below
            // the cut-off; elements of one frame grow with the target index.
            std::sort(present.begin(), present.end(), [X](std::size_t u, std::size_t v) {
                return X[u] < X[v] || (X[u] == X[v] && u < v);
            });
            pairs.clear();
            for (std::size_t m = 0; m < present.size(); ++m) {
                const std::size_t a = present[m];
                for (std::size_t k = m + 1; k < present.size(); ++k) {
                    const std::size_t b = present[k];
                    if (!(X[b] - X[a] < cut)) break;
                    Pair q;
                    q.a = a;
                    q.b = b;
                    q.d = X[a] - X[b];
                    const double w = p.strength * std::exp(-(q.d * q.d) / s2);
                    q.gab = 1.0 / (1.0 + std::exp((Y[a] - Y[b]) / p.tau));
                    q.oab = w * q.gab;
                    q.oba = w - q.oab;
                    r.V[a] *= 1.0 - q.oab;
                    r.V[b] *= 1.0 - q.oba;
                    pairs.push_back(q);
                }
            }
            // Shares above 1 % name an occluder.
            for (std::size_t e : present) best[e / F] = 0.01;
            // With ta = V_a o_ab / (1 - o_ab): dV_a/dx_b = -(x_a - x_b) / sigma^2 ta,
            // dV_a/dy_b = -(1 - g_ab) / tau ta, and a's own derivatives are
            // minus their sums over its partners. The derivatives of the
            // frame's total visibility in a and in b are opposite.
            for (const Pair& q : pairs) {
                const std::size_t ia = q.a / F, ib = q.b / F;  // target indices
                strongest(q.oab, static_cast<double>(ib + 1), best[ia], r.occluder[q.a]);
                strongest(q.oba, static_cast<double>(ia + 1), best[ib], r.occluder[q.b]);
                const double ta = r.V[q.a] * q.oab / (1.0 - q.oab);
                const double tb = r.V[q.b] * q.oba / (1.0 - q.oba);
                const double px = q.d * ta, qx = q.d * tb;
                const double py = (1.0 - q.gab) * ta, qy = q.gab * tb;
                r.dVdx[q.a] += px;
                r.dVdx[q.b] -= qx;
                r.dVdy[q.a] += py;
                r.dVdy[q.b] += qy;
                r.dEdx[q.a] += px + qx;
                r.dEdx[q.b] -= px + qx;
                r.dEdy[q.a] += py - qy;
                r.dEdy[q.b] -= py - qy;
            }
            for (std::size_t e : present) {
                r.dVdx[e] /= sig2;
                r.dEdx[e] /= sig2;
                r.dVdy[e] /= p.tau;
                r.dEdy[e] /= p.tau;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace mttk
