#include "mttk/occlusion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace mttk {

namespace {

// A present target of the frame: its position, its element of the F-by-N
// arrays and its index, and its results while the frame is worked on.
struct Target {
    double x, y;
    std::size_t e, i;
    double V, best, occluder, dEdx, dEdy, dVdx, dVdy;
};

// A present target's sort key: its x, then its index.
struct Key {
    double x;
    std::size_t i;
};

// One pair of present targets of a frame, a left of b along x.
struct Pair {
    std::size_t a, b;  // positions in the frame's sorted targets
    double d;          // x_a - x_b
    double gab;        // how far b stands in front of a, in (0, 1)
    double oab, oba;   // the share of a that b hides, and of b that a hides
};

// The shares of pair (a, b), a left of b along x, at positions m and k of
// the frame's sorted targets.
Pair shares(const Target& a, const Target& b, std::size_t m, std::size_t k,
            const OcclusionParams& p, double twoSig2, double toLogistic) {
    Pair q;
    q.a = m;
    q.b = k;
    q.d = a.x - b.x;
    const double w = p.strength * std::exp(-(q.d * q.d) / twoSig2);
    q.gab = 1.0 / (1.0 + std::exp((a.y - b.y) * toLogistic));
    q.oab = w * q.gab;
    q.oba = w - q.oab;
    return q;
}

// Visits the pairs of the frame's targets (sorted along x) in reach, each
// target with those to its right in turn, as the model does: multiplies
// each one's V by what the other leaves of it, then calls each(a, b, q).
template <class Each>
void pairsInReach(std::vector<Target>& present, double cut, const OcclusionParams& p,
                  double twoSig2, double toLogistic, Each each) {
    for (std::size_t m = 0; m < present.size(); ++m) {
        Target& a = present[m];
        for (std::size_t k = m + 1; k < present.size(); ++k) {
            Target& b = present[k];
            if (!(b.x - a.x < cut)) break;
            const Pair q = shares(a, b, m, k, p, twoSig2, toLogistic);
            a.V *= 1.0 - q.oab;
            b.V *= 1.0 - q.oba;
            each(a, b, q);
        }
    }
}

// The order of the frame's present targets along x: by x, then by index.
void sortAlongX(std::vector<Key>& keys) {
    std::sort(keys.begin(), keys.end(),
              [](const Key& u, const Key& v) { return u.x < v.x || (u.x == v.x && u.i < v.i); });
}

// Keeps the share o cast by target j (1-based) on target a when it beats
// the largest so far: larger, or as large and cast by a lower target.
void strongest(double o, double j, Target& a) {
    if (o > a.best || (o == a.best && a.occluder != 0.0 && j < a.occluder)) {
        a.best = o;
        a.occluder = j;
    }
}

}  // namespace

struct OcclusionWork::Impl {
    std::vector<Target> present;  // the frame's present targets, along x
    std::vector<Key> keys;        // what they are sorted by
    std::vector<Pair> pairs;
};

OcclusionWork::OcclusionWork() : impl_(new Impl) {}
OcclusionWork::~OcclusionWork() = default;
OcclusionWork::OcclusionWork(OcclusionWork&&) noexcept = default;
OcclusionWork& OcclusionWork::operator=(OcclusionWork&&) noexcept = default;

// The distance along x beyond which no target hides more than 2^-54.
double occlusionReach(const OcclusionParams& p) {
    const double l = std::log(std::fabs(p.strength) * 0x1p54);
    return p.sigma * std::sqrt(2.0 * std::max(0.0, l));
}

Status occlusionModel(const double* X, const double* Y, std::size_t F, std::size_t N,
                      const OcclusionParams& p, const OcclusionResults& r) {
    try {
        OcclusionWork work;
        return occlusionModel(X, Y, F, N, p, r, work);
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    }
}

Status occlusionModel(const double* X, const double* Y, std::size_t F, std::size_t N,
                      const OcclusionParams& p, const OcclusionResults& r, OcclusionWork& work) {
    std::fill(r.V, r.V + F * N, 1.0);
    const bool derivatives = r.dEdx != nullptr;
    const bool own = derivatives && r.dVdx != nullptr, named = derivatives && r.occluder != nullptr;
    const double cut = occlusionReach(p), sig2 = p.sigma * p.sigma;
    // The Gaussian divides by 2 sigma^2 rather than multiplying by its
    // reciprocal, which overflows when sigma^2 is tiny.
    const double twoSig2 = 2.0 * sig2, toLogistic = 1.0 / p.tau;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    try {
        std::vector<Target>& present = work.impl().present;
        std::vector<Key>& keys = work.impl().keys;
        std::vector<Pair>& pairs = work.impl().pairs;
        present.reserve(N);
        keys.reserve(N);
        for (std::size_t t = 0; t < F; ++t) {
            keys.clear();
            bool finite = true;
            for (std::size_t i = 0; i < N; ++i) {
                const std::size_t e = t + i * F;
                if (X[e] == 0.0) continue;
                keys.push_back(Key{X[e], i});
                finite = finite && std::isfinite(X[e]) && std::isfinite(Y[e]);
            }
            if (!finite) {
                for (const Key& k : keys) {
                    const std::size_t e = t + k.i * F;
                    r.V[e] = nan;
                    if (derivatives) r.dEdx[e] = r.dEdy[e] = nan;
                    if (own) r.dVdx[e] = r.dVdy[e] = nan;
                }
                continue;
            }
            // Sorted along x, a pair is in reach only while the gap is below
            // the cut-off. Shares above 1 % name an occluder.
            sortAlongX(keys);
            present.clear();
            for (const Key& k : keys) {
                const std::size_t e = t + k.i * F;
                present.push_back(Target{k.x, Y[e], e, k.i, 1.0, 0.01, 0.0, 0.0, 0.0, 0.0, 0.0});
            }
            pairs.clear();
            pairsInReach(present, cut, p, twoSig2, toLogistic,
                         [&](Target&, Target&, const Pair& q) {
                             if (derivatives) pairs.push_back(q);
                         });
            if (!derivatives) {
                for (const Target& a : present) r.V[a.e] = a.V;
                continue;
            }
            // With ta = V_a o_ab / (1 - o_ab): dV_a/dx_b = -(x_a - x_b) / sigma^2 ta,
            // dV_a/dy_b = -(1 - g_ab) / tau ta, and a's own derivatives are
            // minus their sums over its partners. The derivatives of the
            // frame's total visibility in a and in b are opposite.
            for (const Pair& q : pairs) {
                Target& a = present[q.a];
                Target& b = present[q.b];
                if (named) {
                    strongest(q.oab, static_cast<double>(b.i + 1), a);
                    strongest(q.oba, static_cast<double>(a.i + 1), b);
                }
                const double ta = a.V * q.oab / (1.0 - q.oab);
                const double tb = b.V * q.oba / (1.0 - q.oba);
                const double px = q.d * ta, qx = q.d * tb;
                const double py = (1.0 - q.gab) * ta, qy = q.gab * tb;
                if (own) {
                    a.dVdx += px;
                    b.dVdx -= qx;
                    a.dVdy += py;
                    b.dVdy += qy;
                }
                a.dEdx += px + qx;
                b.dEdx -= px + qx;
                a.dEdy += py - qy;
                b.dEdy -= py - qy;
            }
            for (const Target& a : present) {
                r.V[a.e] = a.V;
                if (named) r.occluder[a.e] = a.occluder;
                if (own) {
                    r.dVdx[a.e] = a.dVdx / sig2;
                    r.dVdy[a.e] = a.dVdy * toLogistic;
                }
                r.dEdx[a.e] = a.dEdx / sig2;
                r.dEdy[a.e] = a.dEdy * toLogistic;
            }
        }
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    }
    return Status::kOk;
}

Status occlusionVisibilities(const double* x, const double* y, std::size_t n, std::size_t m,
                             const OcclusionParams& p, double* V, double* V0, OcclusionWork& work) {
    try {
        std::vector<Key>& keys = work.impl().keys;
        keys.clear();
        bool finite = true;
        for (std::size_t i = 0; i < n; ++i) {
            if (x[i] == 0.0) continue;
            keys.push_back(Key{x[i], i});
            finite = finite && std::isfinite(x[i]) && std::isfinite(y[i]);
        }
        if (!finite) {  // NaN for some or all: the model itself on each set
            for (const auto& [v, first] :
                 {std::make_pair(V, std::size_t{0}), std::make_pair(V0, m)}) {
                std::fill(v, v + (n - first), 0.0);
                const OcclusionResults r{v, nullptr, nullptr, nullptr, nullptr, nullptr};
                const Status st = occlusionModel(x + first, y + first, 1, n - first, p, r, work);
                if (st != Status::kOk) return st;
            }
            return Status::kOk;
        }
        std::fill(V, V + n, 1.0);
        std::fill(V0, V0 + (n - m), 1.0);
        const double cut = occlusionReach(p), twoSig2 = 2.0 * (p.sigma * p.sigma);
        const double toLogistic = 1.0 / p.tau;
        sortAlongX(keys);
        std::vector<Target>& present = work.impl().present;
        present.clear();
        // V0 is kept in best while the frame is worked on.
        for (const Key& k : keys)
            present.push_back(Target{k.x, y[k.i], k.i, k.i, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
        // The pairs in the order the model visits them; those of two targets
        // from m on come in the order it visits them on those alone.
        pairsInReach(present, cut, p, twoSig2, toLogistic,
                     [&](Target& a, Target& b, const Pair& q) {
                         if (a.i >= m && b.i >= m) {
                             a.best *= 1.0 - q.oab;
                             b.best *= 1.0 - q.oba;
                         }
                     });
        for (const Target& a : present) {
            V[a.i] = a.V;
            if (a.i >= m) V0[a.i - m] = a.best;
        }
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    }
    return Status::kOk;
}

}  // namespace mttk
