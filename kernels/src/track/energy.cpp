// The tracker's energy over a set of tracks, whole or for the tracks a move
// touches, from the same kernels as the plug-ins: evidenceFit, smoothPath,
// crowdPush, edgeLife and the occlusion model. Each kernel is called on
// one track, or on one frame's tracks, so that memory follows the tracks'
// frames and never the product of frames and tracks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine.hpp"
#include "mttk/energy.hpp"
#include "mttk/evidence.hpp"
#include "mttk/platform.hpp"

namespace mttk::track {

std::size_t Scene::rowOf(std::size_t d) const {
    const auto it = std::upper_bound(rowStart.begin(), rowStart.end(), d);
    return static_cast<std::size_t>(it - rowStart.begin()) - 1;
}

// ---------------------------------------------------------------------------
// The set of tracks

namespace {

void addToRow(std::vector<std::size_t>& row, std::size_t i) {
    row.insert(std::lower_bound(row.begin(), row.end(), i), i);
}

void dropFromRow(std::vector<std::size_t>& row, std::size_t i) {
    const auto it = std::lower_bound(row.begin(), row.end(), i);
    if (it != row.end() && *it == i) row.erase(it);
}

}  // namespace

void TrackSet::rebuild(std::size_t rows) {
    atRow.assign(rows, {});
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        if (t.empty()) continue;
        for (std::size_t r = t.first; r <= t.last; ++r) atRow[r].push_back(i);
    }
}

void TrackSet::replace(std::size_t i, Track t) {
    const Track& old = tracks[i];
    if (!old.empty())
        for (std::size_t r = old.first; r <= old.last; ++r)
            if (t.empty() || r < t.first || r > t.last) dropFromRow(atRow[r], i);
    if (!t.empty())
        for (std::size_t r = t.first; r <= t.last; ++r)
            if (old.empty() || r < old.first || r > old.last) addToRow(atRow[r], i);
    tracks[i] = std::move(t);
}

void TrackSet::append(Track t) {
    const std::size_t i = tracks.size();
    if (!t.empty())
        for (std::size_t r = t.first; r <= t.last; ++r) atRow[r].push_back(i);
    tracks.push_back(std::move(t));
}

void TrackSet::compact(std::size_t rows) {
    tracks.erase(
        std::remove_if(tracks.begin(), tracks.end(), [](const Track& t) { return t.empty(); }),
        tracks.end());
    rebuild(rows);
}

// ---------------------------------------------------------------------------
// A track through its detections

Track buildTrack(const Scene& sc, const std::vector<std::size_t>& rows,
                 const std::vector<std::size_t>& dets) {
    Track t;
    t.rows = rows;
    t.dets = dets;
    t.first = rows.front();
    t.last = rows.back();
    const std::size_t n = t.last - t.first + 1;
    t.x.assign(n, 0.0);
    t.y.assign(n, 0.0);
    const double dyn = sc.wt.dynamic;
    if (n < 3 || dyn == 0.0) {
        // Linear between the detections.
        for (std::size_t j = 0; j < rows.size(); ++j) {
            t.x[rows[j] - t.first] = sc.u[dets[j]];
            t.y[rows[j] - t.first] = sc.v[dets[j]];
        }
        for (std::size_t j = 0; j + 1 < rows.size(); ++j) {
            const std::size_t a = rows[j] - t.first, b = rows[j + 1] - t.first;
            const double span = static_cast<double>(b - a);
            for (std::size_t m = a + 1; m < b; ++m) {
                const double f = static_cast<double>(m - a) / span;
                t.x[m] = t.x[a] + f * (t.x[b] - t.x[a]);
                t.y[m] = t.y[a] + f * (t.y[b] - t.y[a]);
            }
        }
        return t;
    }
    // A = dyn * D'D + diag(c) for the second differences D, a band of five
    // diagonals: main d0 (1, 5, 6, ..., 6, 5, 1), first off-diagonal d1
    // (-2, -4, ..., -4, -2), second off-diagonal 1; c = max(weight, 1e-3) /
    // s^2 on the rows with a detection. Solved by its banded Cholesky
    // factor L (diagonal l0, sub-diagonals l1, l2).
    std::vector<double> c(n, 0.0), bx(n, 0.0), by(n, 0.0);
    const double s2 = sc.wt.detectionScale * sc.wt.detectionScale;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const std::size_t r = rows[j] - t.first;
        c[r] = std::max(sc.s[dets[j]], 1e-3) / s2;
        bx[r] = c[r] * sc.u[dets[j]];
        by[r] = c[r] * sc.v[dets[j]];
    }
    std::vector<double> d0(n, 6.0), d1(n - 1, -4.0);
    d0[0] = d0[n - 1] = 1.0;
    d0[1] = d0[n - 2] = 5.0;
    d1[0] = d1[n - 2] = -2.0;
    std::vector<double> l0(n), l1(n, 0.0), l2(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double a0 = dyn * d0[i] + c[i];
        if (i >= 2) l2[i] = dyn / l0[i - 2];
        if (i >= 1) {
            const double a1 = dyn * d1[i - 1];
            l1[i] = (a1 - (i >= 2 ? l2[i] * l1[i - 1] : 0.0)) / l0[i - 1];
        }
        l0[i] = std::sqrt(a0 - l1[i] * l1[i] - l2[i] * l2[i]);
    }
    for (std::vector<double>* b : {&bx, &by}) {
        std::vector<double>& z = *b;
        for (std::size_t i = 0; i < n; ++i) {
            double v = z[i];
            if (i >= 1) v -= l1[i] * z[i - 1];
            if (i >= 2) v -= l2[i] * z[i - 2];
            z[i] = v / l0[i];
        }
        for (std::size_t k = n; k-- > 0;) {
            double v = z[k];
            if (k + 1 < n) v -= l1[k + 1] * z[k + 1];
            if (k + 2 < n) v -= l2[k + 2] * z[k + 2];
            z[k] = v / l0[k];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // A position of exactly 0 would read as absent.
        t.x[i] = bx[i] == 0.0 ? std::numeric_limits<double>::min() : bx[i];
        t.y[i] = by[i];
    }
    return t;
}

// ---------------------------------------------------------------------------
// The terms of one track or one frame

namespace {

// The detection term of one frame of a track at (x, y), with its gradient
// pair where g is not null: evidenceFit on a one-frame track and the row's
// detections. a1, a3, a4: the occlusion arrays' entries, or null.
double evidenceAt(const Scene& sc, std::size_t row, const double* x, const double* y,
                  const double* a1, const double* a3, const double* a4, double* g) {
    const std::size_t k = sc.rowStart[row];
    const Detections det{sc.u.data() + k, sc.v.data() + k, sc.s.data() + k, 1, sc.count(row)};
    const double span[2] = {1.0, 1.0};
    return evidenceFit(x, y, 1, 1, det, sc.wt.detectionScale, sc.wt.occlusion, span,
                       Occlusions{a1, a3, a4}, g);
}

// The persistence term of one track whose span [first, last] lies in rows
// 0 .. rows-1, at its first point (x0, y0) and last point (x1, y1): edgeLife
// on a window of the frames around them, as in the whole sequence. With a
// gradient, g0 and g1 receive the first and the last frame's pairs.
double edgeOf(const Scene& sc, std::size_t first, std::size_t last, double x0, double y0, double x1,
              double y1, double* g0, double* g1) {
    const std::size_t before = first > 0 ? 1 : 0, after = last + 1 < sc.rows ? 1 : 0;
    const std::size_t inside = first == last ? 1 : 2;
    const std::size_t F = before + inside + after;
    double X[4] = {1.0, 1.0, 1.0, 1.0}, Y[4] = {1.0, 1.0, 1.0, 1.0};
    X[before] = x0;
    Y[before] = y0;
    X[before + inside - 1] = x1;
    Y[before + inside - 1] = y1;
    const double span[2] = {static_cast<double>(before + 1), static_cast<double>(before + inside)};
    double g[4] = {0.0, 0.0, 0.0, 0.0};
    const double e =
        edgeLife(X, Y, F, 1, sc.area, sc.wt.borderScale, span, g0 != nullptr ? g : nullptr);
    if (g0 != nullptr) {
        if (inside == 1) {
            g0[0] += g[0];
            g0[1] += g[1];
        } else {
            g0[0] += g[0];
            g0[1] += g[1];
            g1[0] += g[2];
            g1[1] += g[3];
        }
    }
    return e;
}

// sum over the n points (xs, ys) of s^2 / d^2 from (x, y): the exclusion
// term's pairs of one target with others, one way round.
double pushFrom(double x, double y, const double* xs, const double* ys, std::size_t n, double s2) {
    double e = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = x - xs[k], dy = y - ys[k];
        e += s2 / (dx * dx + dy * dy);
    }
    return e;
}

}  // namespace

WholeEnergy::WholeEnergy(const Scene& sc, const std::vector<Track>& tracks)
    : sc_(sc), at_(tracks.size() + 1, 0), first_(tracks.size()), rowStart_(sc.rows + 1, 0) {
    const std::size_t N = tracks.size();
    for (std::size_t i = 0; i < N; ++i) {
        at_[i + 1] = at_[i] + tracks[i].length();
        first_[i] = tracks[i].first;
        longest_ = std::max(longest_, tracks[i].length());
        if (!tracks[i].empty()) ++used_;
    }
    const std::size_t P = at_[N];
    for (std::size_t i = 0; i < N; ++i)
        if (!tracks[i].empty())
            for (std::size_t r = tracks[i].first; r <= tracks[i].last; ++r) ++rowStart_[r + 1];
    for (std::size_t r = 0; r < sc.rows; ++r) rowStart_[r + 1] += rowStart_[r];
    entry_.resize(P);
    std::vector<std::size_t> fill(rowStart_.begin(), rowStart_.end() - 1);
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < tracks[i].length(); ++j)
            entry_[fill[tracks[i].first + j]++] = at_[i] + j;
    for (std::size_t r = 0; r < sc.rows; ++r)
        most_ = std::max(most_, rowStart_[r + 1] - rowStart_[r]);
    for (std::vector<double>* v : {&xs_, &ys_, &ev_}) v->resize(P);
    for (std::vector<double>* v : {&rx_, &ry_, &rp_, &re_, &rgx_, &rgy_}) v->resize(most_);
    for (std::vector<double>* v : {&tm_, &tp_}) v->resize(2 * longest_);
    if (sc.wt.callback)
        for (std::vector<double>* v : {&rv_, &rdx_, &rdy_}) v->resize(most_);
    if (sc.wt.exclusion != 0.0) scratch_.resize(crowdPushScratch(most_));
}

std::vector<double> WholeEnergy::state(const std::vector<Track>& tracks) const {
    std::vector<double> s(2 * at_.back());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        for (std::size_t j = 0; j < tracks[i].length(); ++j) {
            s[2 * (at_[i] + j)] = tracks[i].x[j];
            s[2 * (at_[i] + j) + 1] = tracks[i].y[j];
        }
    return s;
}

void WholeEnergy::positions(const double* state, std::vector<Track>& tracks) const {
    for (std::size_t i = 0; i < tracks.size(); ++i)
        for (std::size_t j = 0; j < tracks[i].length(); ++j) {
            tracks[i].x[j] = state[2 * (at_[i] + j)];
            tracks[i].y[j] = state[2 * (at_[i] + j) + 1];
        }
}

double WholeEnergy::operator()(const double* state, double* gradient) {
    const Scene& sc = sc_;
    const Weights& w = sc.wt;
    const std::size_t N = first_.size(), P = at_[N];
    for (std::size_t e = 0; e < P; ++e) {
        xs_[e] = state[2 * e];
        ys_[e] = state[2 * e + 1];
    }
    if (gradient != nullptr && w.exclusion != 0.0) gx_.assign(2 * P, 0.0);
    // Row by row: the occlusion model on the row's positions, the detection
    // term of each (its gradient pair written in place) and the exclusion
    // term, summed row by row.
    double Ex = 0.0;
    for (std::size_t r = 0; r < sc.rows; ++r) {
        const std::size_t n = rowStart_[r + 1] - rowStart_[r];
        if (n == 0) continue;
        const std::size_t* entry = &entry_[rowStart_[r]];
        for (std::size_t k = 0; k < n; ++k) {
            rx_[k] = xs_[entry[k]];
            ry_[k] = ys_[entry[k]];
        }
        Occlusions occ{nullptr, nullptr, nullptr};
        if (w.callback) {
            for (std::vector<double>* v : {&rv_, &rdx_, &rdy_})
                std::fill(v->begin(), v->begin() + static_cast<std::ptrdiff_t>(n), 0.0);
            // The visibilities and the derivatives of their sum, which the
            // energy reads; no occluders, nor each one's own derivatives.
            const OcclusionResults res{rv_.data(),  nullptr, rdx_.data(),
                                       rdy_.data(), nullptr, nullptr};
            if (occlusionModel(rx_.data(), ry_.data(), 1, n, sc.model, res, occ_) != Status::kOk)
                throw std::bad_alloc();
            occ = Occlusions{rv_.data(), rdx_.data(), rdy_.data()};
        }
        const std::size_t d = sc.rowStart[r];
        evidenceFrame(rx_.data(), ry_.data(), n, sc.u.data() + d, sc.v.data() + d, sc.s.data() + d,
                      sc.count(r), 1, w.detectionScale, w.occlusion, occ, re_.data(),
                      gradient != nullptr ? rgx_.data() : nullptr, rgy_.data());
        for (std::size_t k = 0; k < n; ++k) ev_[entry[k]] = re_[k];
        if (gradient != nullptr)
            for (std::size_t k = 0; k < n; ++k) {
                gradient[2 * entry[k]] = rgx_[k];
                gradient[2 * entry[k] + 1] = rgy_[k];
            }
        if (w.exclusion != 0.0 && n >= 2) {
            for (std::size_t k = 0; k < n; ++k) rp_[k] = static_cast<double>(2 * entry[k] + 1);
            Ex += crowdPush(rx_.data(), ry_.data(), 1, n, w.exclusionScale, rp_.data(),
                            gradient != nullptr ? gx_.data() : nullptr, scratch_.data());
        }
    }
    // Track by track: the detection term's sum, the dynamic and persistence
    // terms, and the gradient's terms added in the energy's order.
    double Ed = 0.0, Em = 0.0, Ep = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t a = at_[i], n = at_[i + 1] - a;
        for (std::size_t e = a; e < a + n; ++e) Ed += ev_[e];
        if (n == 0) continue;
        double* gm = gradient != nullptr ? tm_.data() : nullptr;
        double* gp = gradient != nullptr ? tp_.data() : nullptr;
        if (gradient != nullptr) {
            std::fill(tm_.begin(), tm_.begin() + static_cast<std::ptrdiff_t>(2 * n), 0.0);
            std::fill(tp_.begin(), tp_.begin() + static_cast<std::ptrdiff_t>(2 * n), 0.0);
        }
        if (w.dynamic != 0.0) {
            const double span[2] = {1.0, static_cast<double>(n)};
            Em += smoothPath(&xs_[a], &ys_[a], n, 1, span, 1.0, gm, 2 * n);
        }
        if (w.persistence != 0.0) {
            const std::size_t b = a + n - 1;
            Ep += edgeOf(sc, first_[i], first_[i] + n - 1, xs_[a], ys_[a], xs_[b], ys_[b], gp,
                         gp != nullptr ? gp + 2 * (n - 1) : nullptr);
        }
        if (gradient != nullptr) {
            double* g = gradient + 2 * a;
            const double* gx = w.exclusion != 0.0 ? &gx_[2 * a] : nullptr;
            for (std::size_t k = 0; k < 2 * n; ++k) {
                double v = g[k];
                if (w.dynamic != 0.0) v = v + w.dynamic * gm[k];
                if (gx != nullptr) v = v + w.exclusion * gx[k];
                if (w.persistence != 0.0) v = v + w.persistence * gp[k];
                g[k] = v;
            }
        }
    }
    return Ed + w.dynamic * Em + w.exclusion * Ex + w.persistence * Ep +
           w.trackCost * static_cast<double>(used_);
}

double fullEnergy(const Scene& sc, const std::vector<Track>& tracks, double* gradient) {
    WholeEnergy energy(sc, tracks);
    const std::vector<double> s = energy.state(tracks);
    return energy(s.data(), gradient);
}

double localEnergy(const Scene& sc, const std::vector<const Track*>& cands, const TrackSet& set,
                   std::size_t skip1, std::size_t skip2) {
    const Weights& w = sc.wt;
    std::size_t lo = static_cast<std::size_t>(-1), hi = 0;
    for (const Track* c : cands)
        if (!c->empty()) {
            lo = std::min(lo, c->first);
            hi = std::max(hi, c->last);
        }
    if (lo > hi) return 0.0;
    const bool crowd = w.exclusion != 0.0;
    const double s2 = w.exclusionScale * w.exclusionScale;
    // The candidates' own detection terms, and with the occlusion model the
    // change of every other track's visibility in the frames they cover.
    LocalWork& wk = sc.work;
    std::vector<double>& visible = wk.visible;  // the candidates' visibilities, frame by frame
    std::vector<std::size_t>& visibleAt = wk.visibleAt;
    visibleAt.assign(cands.size(), 0);
    double e = 0.0, occOthers = 0.0, push = 0.0;
    if (w.callback || crowd) {
        std::size_t total = 0;
        for (std::size_t c = 0; c < cands.size(); ++c) {
            visibleAt[c] = total;
            total += cands[c]->length();
        }
        if (w.callback) visible.assign(total, 1.0);
        std::vector<double>&rx = wk.rx, &ry = wk.ry, &ox = wk.ox, &oy = wk.oy, &v0 = wk.v0,
        &v1 = wk.v1;
        const double near = 2 * occlusionReach(sc.model) * (1 + 1e-9) + 1e-300;
        std::vector<std::size_t>& here = wk.here;
        for (std::size_t r = lo; r <= hi; ++r) {
            here.clear();
            for (std::size_t c = 0; c < cands.size(); ++c)
                if (!cands[c]->empty() && cands[c]->first <= r && r <= cands[c]->last)
                    here.push_back(c);
            if (here.empty()) continue;
            rx.clear();
            ry.clear();
            for (std::size_t c : here) {
                rx.push_back(cands[c]->x[r - cands[c]->first]);
                ry.push_back(cands[c]->y[r - cands[c]->first]);
            }
            for (std::size_t i : set.atRow[r]) {
                if (i == skip1 || i == skip2) continue;
                const Track& o = set.tracks[i];
                rx.push_back(o.x[r - o.first]);
                ry.push_back(o.y[r - o.first]);
            }
            const std::size_t m = here.size(), n = rx.size();
            if (crowd) {
                // Each pair with a candidate, both ways round.
                for (std::size_t a = 0; a < m; ++a) {
                    push += 2.0 * pushFrom(rx[a], ry[a], rx.data() + m, ry.data() + m, n - m, s2);
                    push +=
                        pushFrom(rx[a], ry[a], rx.data(), ry.data(), a, s2) +
                        pushFrom(rx[a], ry[a], rx.data() + a + 1, ry.data() + a + 1, m - a - 1, s2);
                }
            }
            if (w.callback) {
                // The model's visibilities on the candidates and the others
                // within twice its reach of one: the others it can change and
                // all they depend on. Farther ones keep their visibility bit
                // for bit (occlusionReach), so their change is exactly 0.
                ox.assign(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(m));
                oy.assign(ry.begin(), ry.begin() + static_cast<std::ptrdiff_t>(m));
                for (std::size_t k = m; k < n; ++k)
                    for (std::size_t a = 0; a < m; ++a)
                        if (std::fabs(rx[k] - rx[a]) <= near) {
                            ox.push_back(rx[k]);
                            oy.push_back(ry[k]);
                            break;
                        }
                // With the candidates (v0), and the others without them (v1).
                const std::size_t q = ox.size();
                v0.resize(q);
                v1.resize(q - m);
                if (occlusionVisibilities(ox.data(), oy.data(), q, m, sc.model, v0.data(),
                                          v1.data(), wk.occ) != Status::kOk)
                    throw std::bad_alloc();
                for (std::size_t a = 0; a < m; ++a)
                    visible[visibleAt[here[a]] + (r - cands[here[a]]->first)] = v0[a];
                if (q > m) {
                    for (std::size_t k = 0; k < q - m; ++k)
                        occOthers += w.occlusion * v0[m + k] - w.occlusion * v1[k];
                }
            }
        }
    }
    for (std::size_t c = 0; c < cands.size(); ++c) {
        const Track& t = *cands[c];
        for (std::size_t j = 0; j < t.length(); ++j) {
            const double* a1 = w.callback ? &visible[visibleAt[c] + j] : nullptr;
            e += evidenceAt(sc, t.first + j, &t.x[j], &t.y[j], a1, nullptr, nullptr, nullptr);
        }
    }
    e += occOthers;
    if (crowd) e += w.exclusion * push;
    if (w.dynamic != 0.0) {
        double m = 0.0;
        for (const Track* c : cands) {
            const std::size_t n = c->length();
            if (n == 0) continue;
            const double span[2] = {1.0, static_cast<double>(n)};
            m += smoothPath(c->x.data(), c->y.data(), n, 1, span, 1.0, nullptr, 0);
        }
        e += w.dynamic * m;
    }
    if (w.persistence != 0.0) {
        double p = 0.0;
        for (const Track* c : cands)
            if (!c->empty())
                p += edgeOf(sc, c->first, c->last, c->x.front(), c->y.front(), c->x.back(),
                            c->y.back(), nullptr, nullptr);
        e += w.persistence * p;
    }
    std::size_t n = 0;
    for (const Track* c : cands)
        if (!c->empty()) ++n;
    return e + w.trackCost * static_cast<double>(n);
}

}  // namespace mttk::track
