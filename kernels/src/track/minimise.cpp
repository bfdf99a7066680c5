// L-BFGS with a weak Wolfe line search, and the minimisation of every track
// position with it.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>

#include "engine.hpp"
#include "mttk/platform.hpp"

namespace mttk::track {

namespace {

using Vec = std::vector<double>;
using Fn = LbfgsFn;
using Pair = LbfgsWork::Pair;

// Every sum below runs in index order, one accumulator a sum, so that a
// step's rounding does not depend on how the loops are fused.
double dot(const Vec& a, const Vec& b) {
    double s = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
    return s;
}

double norm(const Vec& a) { return std::sqrt(dot(a, a)); }

// The largest |a_k| (NaN entries skipped, 0 for none): a maximum, the same
// in any order, so four running maxima let the loop run without waiting on
// one.
double largest(const Vec& a) {
    double m[4] = {0.0, 0.0, 0.0, 0.0};
    const std::size_t n = a.size(), n4 = n - n % 4;
    for (std::size_t k = 0; k < n4; k += 4)
        for (std::size_t j = 0; j < 4; ++j) m[j] = std::max(m[j], std::fabs(a[k + j]));
    for (std::size_t k = n4; k < n; ++k) m[0] = std::max(m[0], std::fabs(a[k]));
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// v resized to n for contents about to be written: when it must grow, its
// old contents are not copied, and it takes a quarter more room, so that the
// next minimisation (whose tracks have changed a little) fits in it.
void sized(Vec& v, std::size_t n) {
    if (v.capacity() < n) {
        Vec().swap(v);
        v.reserve(n + n / 4);
    }
    v.resize(n);
}

// d = -H g by the two-loop recursion for the L-BFGS inverse Hessian H,
// scaled by the latest pair; returns g'd. Each pass updates q and sums the
// product the next pass needs, the same operations in the same order as
// updating q and then summing over it. alpha has room for the pairs.
double direction(const Vec& g, const std::deque<Pair>& pairs, Vec& q, Vec& alpha, Vec& d) {
    const std::size_t k = pairs.size(), n = g.size();
    q = g;
    if (k > 0) {
        double a = pairs[k - 1].rho * dot(pairs[k - 1].s, q);
        for (std::size_t m = k; m-- > 0;) {
            alpha[m] = a;
            const double* y = pairs[m].y.data();
            if (m > 0) {
                const double* s = pairs[m - 1].s.data();
                double sum = 0.0;
                for (std::size_t e = 0; e < n; ++e) {
                    q[e] = q[e] - alpha[m] * y[e];
                    sum += s[e] * q[e];
                }
                a = pairs[m - 1].rho * sum;
            } else {
                // The last update, the scaling by the latest pair and the
                // first product of the second loop.
                const double scale = pairs[k - 1].sy / pairs[k - 1].yy;
                const double* y0 = pairs[0].y.data();
                double sum = 0.0;
                for (std::size_t e = 0; e < n; ++e) {
                    q[e] = q[e] - alpha[0] * y[e];
                    q[e] = q[e] * scale;
                    sum += y0[e] * q[e];
                }
                a = pairs[0].rho * sum;
            }
        }
        for (std::size_t m = 0; m + 1 < k; ++m) {
            const double beta = a;
            const double* s = pairs[m].s.data();
            const double* y = pairs[m + 1].y.data();
            double sum = 0.0;
            for (std::size_t e = 0; e < n; ++e) {
                q[e] = q[e] + s[e] * (alpha[m] - beta);
                sum += y[e] * q[e];
            }
            a = pairs[m + 1].rho * sum;
        }
        const double beta = a;
        const double* s = pairs[k - 1].s.data();
        double slope = 0.0;
        for (std::size_t e = 0; e < n; ++e) {
            q[e] = q[e] + s[e] * (alpha[k - 1] - beta);
            d[e] = -q[e];
            slope += g[e] * d[e];
        }
        return slope;
    }
    double slope = 0.0;
    for (std::size_t e = 0; e < n; ++e) {
        d[e] = -q[e];
        slope += g[e] * d[e];
    }
    return slope;
}

// A step along d that meets the weak Wolfe conditions (sufficient decrease
// 1e-4, curvature 0.9), doubling until one is bracketed and then bisecting;
// else the step with the lowest value that meets sufficient decrease; 0
// when none does. NaN and Inf values count as too large. fbest and gbest
// receive the value and gradient at the step; xa and ga are working room
// of x's length.
double wolfe(const Fn& fun, const Vec& x, double f, double slope, const Vec& d, double& fbest,
             Vec& gbest, Vec& xa, Vec& ga) {
    const double c1 = 1e-4, c2 = 0.9;
    double lo = 0.0, hi = std::numeric_limits<double>::infinity(), a = 1.0, step = 0.0;
    fbest = f;
    const double dmax = largest(d);
    const double xmin = std::numeric_limits<double>::epsilon() * std::max(1.0, largest(x));
    for (int n = 0; n < 50; ++n) {
        for (std::size_t e = 0; e < x.size(); ++e) xa[e] = x[e] + a * d[e];
        const double fa = fun(xa, ga);
        if (!(fa <= f + c1 * a * slope)) {
            hi = a;
        } else {
            // The gradient at the best step so far is kept by trading
            // vectors: ga's old contents are overwritten by the next call.
            if (fa < fbest || step == 0.0) {
                step = a;
                fbest = fa;
                gbest.swap(ga);
                if (!(dot(gbest, d) < c2 * slope)) return step;
                lo = a;
            } else if (dot(ga, d) < c2 * slope) {
                lo = a;
            } else {
                step = a;
                fbest = fa;
                gbest.swap(ga);
                return step;
            }
        }
        a = std::isinf(hi) ? 2.0 * a : (lo + hi) / 2.0;
        if (a * dmax <= xmin) break;  // the step no longer moves x
    }
    return step;
}

}  // namespace

double lbfgs(const Fn& fun, Vec& x, const LbfgsOptions& o, LbfgsWork& work) {
    const std::size_t n = x.size();
    std::deque<Pair>& pairs = work.pairs;
    std::vector<Pair>& spare = work.spare;  // pairs whose vectors are free
    for (; !pairs.empty(); pairs.pop_front()) spare.push_back(std::move(pairs.front()));
    Vec &g = work.g, &d = work.d, &q = work.q, &gn = work.gn, &xa = work.xa, &ga = work.ga;
    for (Vec* v : {&g, &d, &q, &gn, &xa, &ga}) sized(*v, n);
    work.alpha.resize(o.memory + 1);
    double f = fun(x, g);
    if (!std::isfinite(f)) return f;
    const double eps = std::numeric_limits<double>::epsilon();
    for (std::size_t it = 0; it < o.maxIterations; ++it) {
        if (largest(g) <= o.gradientTolerance) break;
        double slope = direction(g, pairs, q, work.alpha, d);
        if (!(slope < 0)) {  // rounding in the recursion: restart
            for (; !pairs.empty(); pairs.pop_front()) spare.push_back(std::move(pairs.front()));
            const double scale = std::max(1.0, norm(g));
            for (std::size_t e = 0; e < n; ++e) d[e] = -g[e] / scale;
            slope = dot(g, d);
        }
        if (pairs.empty()) {  // the first step at most one unit long
            const double scale = std::max(1.0, norm(d));
            for (double& v : d) v = v / scale;
            slope = dot(g, d);
        }
        double fn = f;
        const double step = wolfe(fun, x, f, slope, d, fn, gn, xa, ga);
        if (step == 0.0) break;
        Pair p{Vec(), Vec(), 0.0, 0.0, 0.0};
        if (!spare.empty()) {
            p = std::move(spare.back());
            spare.pop_back();
        }
        sized(p.s, n);
        sized(p.y, n);
        double sy = 0.0, yy = 0.0, ss = 0.0;
        for (std::size_t e = 0; e < n; ++e) {
            p.s[e] = step * d[e];
            p.y[e] = gn[e] - g[e];
            x[e] = x[e] + p.s[e];
            sy += p.s[e] * p.y[e];
            yy += p.y[e] * p.y[e];
            ss += p.s[e] * p.s[e];
        }
        p.sy = sy;
        p.yy = yy;
        if (p.sy > eps * std::sqrt(ss) * std::sqrt(p.yy)) {
            p.rho = 1.0 / p.sy;
            pairs.push_back(std::move(p));
            if (pairs.size() > o.memory) {
                spare.push_back(std::move(pairs.front()));
                pairs.pop_front();
            }
        } else {
            spare.push_back(std::move(p));
        }
        const double change = std::fabs(f - fn);
        f = fn;
        g.swap(gn);
        if (change <= o.functionTolerance * std::max(1.0, std::fabs(f))) break;
    }
    return f;
}

double lbfgs(const Fn& fun, Vec& x, const LbfgsOptions& o) {
    LbfgsWork work;
    return lbfgs(fun, x, o, work);
}

void minimiseTracks(const Scene& sc, std::vector<Track>& tracks, LbfgsWork& work) {
    if (tracks.empty()) return;
    WholeEnergy energy(sc, tracks);
    Vec state = energy.state(tracks);
    LbfgsOptions o;
    o.maxIterations = 15;
    o.functionTolerance = 1e-7;
    lbfgs([&](const Vec& s, Vec& g) { return energy(s.data(), g.data()); }, state, o, work);
    energy.positions(state.data(), tracks);
}

void minimiseTracks(const Scene& sc, std::vector<Track>& tracks) {
    LbfgsWork work;
    minimiseTracks(sc, tracks, work);
}

}  // namespace mttk::track
