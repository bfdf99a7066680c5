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
using Fn = std::function<double(const Vec&, Vec&)>;

double dot(const Vec& a, const Vec& b) {
    double s = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
    return s;
}

double norm(const Vec& a) { return std::sqrt(dot(a, a)); }

double largest(const Vec& a) {
    double m = 0.0;
    for (double v : a) m = std::max(m, std::fabs(v));
    return m;
}

struct Pair {
    Vec s, y;
    double sy, yy, rho;  // s'y, y'y and 1 / (s'y), summed once
};

// The two-loop recursion: H g for the L-BFGS inverse Hessian H, scaled by
// the latest pair.
Vec direction(const Vec& g, const std::deque<Pair>& pairs) {
    Vec q = g;
    const std::size_t k = pairs.size();
    std::vector<double> alpha(k);
    for (std::size_t m = k; m-- > 0;) {
        alpha[m] = pairs[m].rho * dot(pairs[m].s, q);
        for (std::size_t e = 0; e < q.size(); ++e) q[e] = q[e] - alpha[m] * pairs[m].y[e];
    }
    if (k > 0) {
        const double scale = pairs[k - 1].sy / pairs[k - 1].yy;
        for (double& v : q) v = v * scale;
    }
    for (std::size_t m = 0; m < k; ++m) {
        const double beta = pairs[m].rho * dot(pairs[m].y, q);
        for (std::size_t e = 0; e < q.size(); ++e) q[e] = q[e] + pairs[m].s[e] * (alpha[m] - beta);
    }
    return q;
}

// A step along d that meets the weak Wolfe conditions (sufficient decrease
// 1e-4, curvature 0.9), doubling until one is bracketed and then bisecting;
// else the step with the lowest value that meets sufficient decrease; 0
// when none does. NaN and Inf values count as too large.
double wolfe(const Fn& fun, const Vec& x, double f, double slope, const Vec& d, double& fbest,
             Vec& gbest) {
    const double c1 = 1e-4, c2 = 0.9;
    double lo = 0.0, hi = std::numeric_limits<double>::infinity(), a = 1.0, step = 0.0;
    fbest = f;
    const double dmax = largest(d);
    const double xmin = std::numeric_limits<double>::epsilon() * std::max(1.0, largest(x));
    Vec xa(x.size()), ga(x.size());
    for (int n = 0; n < 50; ++n) {
        for (std::size_t e = 0; e < x.size(); ++e) xa[e] = x[e] + a * d[e];
        std::fill(ga.begin(), ga.end(), 0.0);
        const double fa = fun(xa, ga);
        if (!(fa <= f + c1 * a * slope)) {
            hi = a;
        } else {
            if (fa < fbest || step == 0.0) {
                step = a;
                fbest = fa;
                gbest = ga;
            }
            if (dot(ga, d) < c2 * slope) {
                lo = a;
            } else {
                step = a;
                fbest = fa;
                gbest = ga;
                return step;
            }
        }
        a = std::isinf(hi) ? 2.0 * a : (lo + hi) / 2.0;
        if (a * dmax <= xmin) break;  // the step no longer moves x
    }
    return step;
}

}  // namespace

double lbfgs(const Fn& fun, Vec& x, const LbfgsOptions& o) {
    Vec g(x.size(), 0.0);
    double f = fun(x, g);
    if (!std::isfinite(f)) return f;
    std::deque<Pair> pairs;
    Pair spare{Vec(), Vec(), 0.0, 0.0, 0.0};
    const double eps = std::numeric_limits<double>::epsilon();
    for (std::size_t it = 0; it < o.maxIterations; ++it) {
        if (largest(g) <= o.gradientTolerance) break;
        Vec d = direction(g, pairs);
        for (double& v : d) v = -v;
        double slope = dot(g, d);
        if (!(slope < 0)) {  // rounding in the recursion: restart
            pairs.clear();
            const double scale = std::max(1.0, norm(g));
            for (std::size_t e = 0; e < d.size(); ++e) d[e] = -g[e] / scale;
            slope = dot(g, d);
        }
        if (pairs.empty()) {  // the first step at most one unit long
            const double scale = std::max(1.0, norm(d));
            for (double& v : d) v = v / scale;
            slope = dot(g, d);
        }
        double fn = f;
        Vec gn;
        const double step = wolfe(fun, x, f, slope, d, fn, gn);
        if (step == 0.0) break;
        Pair p = std::move(spare);  // the vectors of the pair dropped last, if any
        p.s.resize(x.size());
        p.y.resize(x.size());
        for (std::size_t e = 0; e < x.size(); ++e) {
            p.s[e] = step * d[e];
            p.y[e] = gn[e] - g[e];
        }
        for (std::size_t e = 0; e < x.size(); ++e) x[e] = x[e] + p.s[e];
        p.sy = dot(p.s, p.y);
        p.yy = dot(p.y, p.y);
        if (p.sy > eps * norm(p.s) * std::sqrt(p.yy)) {
            p.rho = 1.0 / p.sy;
            pairs.push_back(std::move(p));
            if (pairs.size() > o.memory) {
                spare = std::move(pairs.front());
                pairs.pop_front();
            }
        } else {
            spare = std::move(p);
        }
        const double change = std::fabs(f - fn);
        f = fn;
        g = std::move(gn);
        if (change <= o.functionTolerance * std::max(1.0, std::fabs(f))) break;
    }
    return f;
}

void minimiseTracks(const Scene& sc, std::vector<Track>& tracks) {
    if (tracks.empty()) return;
    WholeEnergy energy(sc, tracks);
    Vec state = energy.state(tracks);
    LbfgsOptions o;
    o.maxIterations = 30;
    o.functionTolerance = 1e-7;
    lbfgs([&](const Vec& s, Vec& g) { return energy(s.data(), g.data()); }, state, o);
    energy.positions(state.data(), tracks);
}

}  // namespace mttk::track
