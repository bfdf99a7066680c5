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

double fullEnergy(const Scene& sc, const std::vector<Track>& tracks, double* gradient) {
    const Weights& w = sc.wt;
    const std::size_t N = tracks.size();
    // Each track's place in the StateVector (pairs) and in the flat arrays
    // of positions (one entry a frame).
    std::vector<std::size_t> at(N + 1, 0);
    std::size_t used = 0;
    for (std::size_t i = 0; i < N; ++i) {
        at[i + 1] = at[i] + tracks[i].length();
        if (!tracks[i].empty()) ++used;
    }
    const std::size_t P = at[N];  // frames of all tracks
    // The tracks present in each row, in track order, as (track, entry).
    std::vector<std::size_t> rowStart(sc.rows + 1, 0), entry(P);
    for (std::size_t i = 0; i < N; ++i)
        if (!tracks[i].empty())
            for (std::size_t r = tracks[i].first; r <= tracks[i].last; ++r) ++rowStart[r + 1];
    for (std::size_t r = 0; r < sc.rows; ++r) rowStart[r + 1] += rowStart[r];
    {
        std::vector<std::size_t> fill(rowStart.begin(), rowStart.end() - 1);
        for (std::size_t i = 0; i < N; ++i)
            for (std::size_t j = 0; j < tracks[i].length(); ++j)
                entry[fill[tracks[i].first + j]++] = at[i] + j;
    }
    std::vector<double> xs(P), ys(P);
    for (std::size_t i = 0; i < N; ++i) {
        std::copy(tracks[i].x.begin(), tracks[i].x.end(), xs.begin() + static_cast<long>(at[i]));
        std::copy(tracks[i].y.begin(), tracks[i].y.end(), ys.begin() + static_cast<long>(at[i]));
    }
    std::size_t most = 0;
    for (std::size_t r = 0; r < sc.rows; ++r) most = std::max(most, rowStart[r + 1] - rowStart[r]);
    std::vector<double> rx(most), ry(most), rp(most);

    // The occlusion model, frame by frame, for every track-frame.
    std::vector<double> V, dEdx, dEdy;
    if (w.callback) {
        V.assign(P, 1.0);
        dEdx.assign(P, 0.0);
        dEdy.assign(P, 0.0);
        std::vector<double> rv(most), ro(most), rdx(most), rdy(most), rvx(most), rvy(most);
        for (std::size_t r = 0; r < sc.rows; ++r) {
            const std::size_t n = rowStart[r + 1] - rowStart[r];
            if (n == 0) continue;
            for (std::size_t k = 0; k < n; ++k) {
                rx[k] = xs[entry[rowStart[r] + k]];
                ry[k] = ys[entry[rowStart[r] + k]];
            }
            std::fill(rv.begin(), rv.begin() + static_cast<long>(n), 0.0);
            std::fill(ro.begin(), ro.begin() + static_cast<long>(n), 0.0);
            std::fill(rdx.begin(), rdx.begin() + static_cast<long>(n), 0.0);
            std::fill(rdy.begin(), rdy.begin() + static_cast<long>(n), 0.0);
            std::fill(rvx.begin(), rvx.begin() + static_cast<long>(n), 0.0);
            std::fill(rvy.begin(), rvy.begin() + static_cast<long>(n), 0.0);
            const OcclusionResults res{rv.data(),  ro.data(),  rdx.data(),
                                       rdy.data(), rvx.data(), rvy.data()};
            if (occlusionModel(rx.data(), ry.data(), 1, n, sc.model, res) != Status::kOk)
                throw std::bad_alloc();
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t e = entry[rowStart[r] + k];
                V[e] = rv[k];
                dEdx[e] = rdx[k];
                dEdy[e] = rdy[k];
            }
        }
    }

    const std::size_t L = 2 * P;
    std::vector<double> gm, gx, gp;
    if (gradient != nullptr) {
        gm.assign(L, 0.0);
        gx.assign(L, 0.0);
        gp.assign(L, 0.0);
    }
    // Detection term, track by track, frame by frame.
    double Ed = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        const Track& t = tracks[i];
        for (std::size_t j = 0; j < t.length(); ++j) {
            const std::size_t e = at[i] + j;
            const bool occ = w.callback;
            Ed += evidenceAt(sc, t.first + j, &xs[e], &ys[e], occ ? &V[e] : nullptr,
                             occ ? &dEdx[e] : nullptr, occ ? &dEdy[e] : nullptr,
                             gradient != nullptr ? gradient + 2 * e : nullptr);
        }
    }
    double Em = 0.0, Ex = 0.0, Ep = 0.0;
    if (w.dynamic != 0.0)
        for (std::size_t i = 0; i < N; ++i) {
            const std::size_t n = tracks[i].length();
            if (n == 0) continue;
            const double span[2] = {1.0, static_cast<double>(n)};
            Em += smoothPath(&xs[at[i]], &ys[at[i]], n, 1, span, 1.0,
                             gradient != nullptr ? &gm[2 * at[i]] : nullptr, 2 * n);
        }
    if (w.exclusion != 0.0) {
        std::vector<double> scratch(crowdPushScratch(most));
        for (std::size_t r = 0; r < sc.rows; ++r) {
            const std::size_t n = rowStart[r + 1] - rowStart[r];
            if (n < 2) continue;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t e = entry[rowStart[r] + k];
                rx[k] = xs[e];
                ry[k] = ys[e];
                rp[k] = static_cast<double>(2 * e + 1);
            }
            Ex += crowdPush(rx.data(), ry.data(), 1, n, w.exclusionScale, rp.data(),
                            gradient != nullptr ? gx.data() : nullptr, scratch.data());
        }
    }
    if (w.persistence != 0.0)
        for (std::size_t i = 0; i < N; ++i) {
            const Track& t = tracks[i];
            if (t.empty()) continue;
            const std::size_t a = at[i], b = at[i] + t.length() - 1;
            Ep += edgeOf(sc, t.first, t.last, xs[a], ys[a], xs[b], ys[b],
                         gradient != nullptr ? &gp[2 * a] : nullptr,
                         gradient != nullptr ? &gp[2 * b] : nullptr);
        }
    if (gradient != nullptr)
        for (std::size_t k = 0; k < L; ++k) {
            double g = gradient[k];
            if (w.dynamic != 0.0) g = g + w.dynamic * gm[k];
            if (w.exclusion != 0.0) g = g + w.exclusion * gx[k];
            if (w.persistence != 0.0) g = g + w.persistence * gp[k];
            gradient[k] = g;
        }
    return Ed + w.dynamic * Em + w.exclusion * Ex + w.persistence * Ep +
           w.trackCost * static_cast<double>(used);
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
    std::vector<double> visible;  // the candidates' visibilities, frame by frame
    std::vector<std::size_t> visibleAt(cands.size(), 0);
    double e = 0.0, occOthers = 0.0, push = 0.0;
    if (w.callback || crowd) {
        std::size_t total = 0;
        for (std::size_t c = 0; c < cands.size(); ++c) {
            visibleAt[c] = total;
            total += cands[c]->length();
        }
        if (w.callback) visible.assign(total, 1.0);
        std::vector<double> rx, ry, r1, r2, r3, r4, r5, r6, v0;
        std::vector<std::size_t> here;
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
                for (auto* a : {&r1, &r2, &r3, &r4, &r5, &r6}) a->assign(n, 0.0);
                if (occlusionModel(rx.data(), ry.data(), 1, n, sc.model,
                                   {r1.data(), r2.data(), r3.data(), r4.data(), r5.data(),
                                    r6.data()}) != Status::kOk)
                    throw std::bad_alloc();
                for (std::size_t a = 0; a < m; ++a)
                    visible[visibleAt[here[a]] + (r - cands[here[a]]->first)] = r1[a];
                if (n > m) {
                    v0 = r1;  // with the candidates
                    for (auto* a : {&r1, &r2, &r3, &r4, &r5, &r6}) a->assign(n - m, 0.0);
                    if (occlusionModel(rx.data() + m, ry.data() + m, 1, n - m, sc.model,
                                       {r1.data(), r2.data(), r3.data(), r4.data(), r5.data(),
                                        r6.data()}) != Status::kOk)
                        throw std::bad_alloc();
                    for (std::size_t k = 0; k < n - m; ++k)
                        occOthers += w.occlusion * v0[m + k] - w.occlusion * r1[k];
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
