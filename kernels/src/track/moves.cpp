// Moves on the set of tracks, each kept when it lowers the energy: split,
// extend, merge, shrink, remove and add. A move's change of energy is the
// local energy (engine.hpp) of the tracks it makes minus that of the tracks
// it replaces, among the same others, which is the change of the whole
// energy.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine.hpp"
#include "mttk/platform.hpp"

namespace mttk::track {

namespace {

// The gate of every move: a detection or track start lies within
// frameGate + speed * gap / fps plane units of the position extrapolated
// over a gap of `gap` frames, and box heights differ by at most a factor
// of kHeightRatio.
double reach(const Scene& sc, double gap) { return frameGate(sc.fps) + sc.speed * gap / sc.fps; }
bool withinReach(const Scene& sc, double distance, double gap) {
    return distance <= reach(sc, gap);
}
bool heightsMatch(double a, double b) { return std::max(a / b, b / a) <= kHeightRatio; }

// A track's position and velocity (per row) at its end (atEnd) or start,
// from its last (first) few detected rows, and the height of the box it
// took there.
struct End {
    std::size_t row;
    double px, py, vx, vy, h;
};
End trackEnd(const Scene& sc, const Track& t, bool atEnd) {
    const std::size_t n = t.rows.size();
    const std::size_t m = std::min<std::size_t>(n, 6);
    const std::size_t jb = atEnd ? n - 1 : 0, ja = atEnd ? n - m : m - 1;
    const std::size_t b = t.rows[jb], a = t.rows[ja];
    End e{b, t.x[b - t.first], t.y[b - t.first], 0.0, 0.0, sc.h[t.dets[jb]]};
    if (m > 1) {
        const double span = static_cast<double>(b) - static_cast<double>(a);
        e.vx = (e.px - t.x[a - t.first]) / span;
        e.vy = (e.py - t.y[a - t.first]) / span;
    }
    return e;
}

double energyOf(const Scene& sc, const TrackSet& set, const Track& t, std::size_t skip1,
                std::size_t skip2 = kNoTrack) {
    return localEnergy(sc, {&t}, set, skip1, skip2);
}

// The change of energy when track i runs through the detections (rows,
// dets) instead; `before` is track i's energy when known (NaN otherwise)
// and is updated to its energy once the caller acts on the change (the new
// track's when the change is negative).
double retrack(const Scene& sc, const TrackSet& set, std::size_t i,
               const std::vector<std::size_t>& rows, const std::vector<std::size_t>& dets,
               double& before, Track& built) {
    built = buildTrack(sc, rows, dets);
    const double after = energyOf(sc, set, built, i);
    if (std::isnan(before)) before = energyOf(sc, set, set.tracks[i], i);
    const double d = after - before;
    if (d < 0) before = after;
    return d;
}

// Each track is cut at most once a pass, where a link leaves the gate (a
// jump from the prediction of its last two detections) or bridges more than
// a second without a detection, with two detections at least on either
// side; the cut is kept when it lowers the energy.
std::size_t splits(const Scene& sc, TrackSet& set) {
    std::size_t moves = 0;
    const std::size_t N = set.tracks.size();
    for (std::size_t i = 0; i < N; ++i) {
        const std::vector<std::size_t> f = set.tracks[i].rows, k = set.tracks[i].dets;
        const std::size_t n = f.size();
        if (n < 4) continue;
        double worst = 0.0;
        std::size_t cut = 0;
        double sx = 0.0, sy = 0.0;  // velocity into the link's start
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const double gap = sc.frames(f[j], f[j + 1]);
            if (j >= 1) {
                const double g0 = sc.frames(f[j - 1], f[j]);
                sx = (sc.u[k[j]] - sc.u[k[j - 1]]) / g0;
                sy = (sc.v[k[j]] - sc.v[k[j - 1]]) / g0;
            }
            const double jump = std::hypot(sc.u[k[j + 1]] - sc.u[k[j]] - sx * gap,
                                           sc.v[k[j + 1]] - sc.v[k[j]] - sy * gap);
            double bad = std::max(jump - reach(sc, gap), 0.0) + (gap > sc.fps ? gap / sc.fps : 0.0);
            if (j == 0 || j + 2 == n) bad = 0.0;
            if (bad > worst) {
                worst = bad;
                cut = j;
            }
        }
        if (!(worst > 0)) continue;
        const auto c = static_cast<std::ptrdiff_t>(cut + 1);
        const std::vector<std::size_t> f1(f.begin(), f.begin() + c), k1(k.begin(), k.begin() + c);
        const std::vector<std::size_t> f2(f.begin() + c, f.end()), k2(k.begin() + c, k.end());
        Track t1 = buildTrack(sc, f1, k1), t2 = buildTrack(sc, f2, k2);
        const double d = localEnergy(sc, {&t1, &t2}, set, i) - energyOf(sc, set, set.tracks[i], i);
        if (d < 0) {
            set.replace(i, std::move(t1));
            set.append(std::move(t2));
            ++moves;
        }
    }
    return moves;
}

// The first unused detection beyond track t's end (or before its start)
// inside the gate, searched row by row up to maxGap frames away; kNoTrack
// when there is none.
std::size_t nextDetection(const Scene& sc, const Track& t, bool atEnd,
                          const std::vector<char>& used) {
    const End e = trackEnd(sc, t, atEnd);
    const std::size_t last = e.row;
    const double most = static_cast<double>(sc.maxGap);
    for (std::size_t step = 1; atEnd ? last + step < sc.rows : step <= last; ++step) {
        const std::size_t r = atEnd ? last + step : last - step;
        const double gap = sc.frames(last, r);  // negative before the start
        if (!(std::fabs(gap) <= most)) break;
        const double qx = e.px + e.vx * gap, qy = e.py + e.vy * gap;
        double best = std::numeric_limits<double>::infinity();
        std::size_t pick = kNoTrack;
        for (std::size_t d = sc.rowStart[r]; d < sc.rowStart[r + 1]; ++d) {
            if (!sc.present[d] || used[d] || !heightsMatch(sc.h[d], e.h)) continue;
            const double dist = std::hypot(sc.u[d] - qx, sc.v[d] - qy);
            if (dist < best) {
                best = dist;
                pick = d;
            }
        }
        if (pick != kNoTrack && withinReach(sc, best, std::fabs(gap))) return pick;
    }
    return kNoTrack;
}

// Reworks each track at its end, then at its start, one detection at a
// time while that lowers the energy. propose(t, atEnd, rows, dets, added)
// gives the detections of the changed track t (and the detection it adds,
// or kNoTrack), or false when there is nothing to try; added detections
// of the changes kept are marked in `used`.
template <class Propose>
std::size_t reworkEnds(const Scene& sc, TrackSet& set, std::vector<char>& used, Propose propose) {
    std::size_t moves = 0;
    const std::size_t N = set.tracks.size();
    for (std::size_t i = 0; i < N; ++i) {
        double mine = std::numeric_limits<double>::quiet_NaN();
        for (const bool atEnd : {true, false}) {
            for (;;) {
                std::vector<std::size_t> f, k;
                std::size_t added = kNoTrack;
                if (!propose(set.tracks[i], atEnd, f, k, added)) break;
                Track built;
                if (!(retrack(sc, set, i, f, k, mine, built) < 0)) break;
                set.replace(i, std::move(built));
                if (added != kNoTrack) used[added] = 1;
                ++moves;
            }
        }
    }
    return moves;
}

// Extends a track onto the first unused detection in the gate beyond its
// end or before its start.
std::size_t extends(const Scene& sc, TrackSet& set) {
    std::vector<char> used(sc.u.size(), 0);
    for (const Track& t : set.tracks)
        for (std::size_t d : t.dets) used[d] = 1;
    return reworkEnds(sc, set, used,
                      [&](const Track& t, bool atEnd, std::vector<std::size_t>& f,
                          std::vector<std::size_t>& k, std::size_t& added) {
                          const std::size_t d = nextDetection(sc, t, atEnd, used);
                          if (d == kNoTrack) return false;
                          f = t.rows;
                          k = t.dets;
                          const std::size_t r = sc.rowOf(d);
                          f.insert(atEnd ? f.end() : f.begin(), r);
                          k.insert(atEnd ? k.end() : k.begin(), d);
                          added = d;
                          return true;
                      });
}

// Drops a track's end (or first) detection; an end on a detection that
// pays for its frame and lies on the path is not tried.
std::size_t shrinks(const Scene& sc, TrackSet& set) {
    std::vector<char> used;
    return reworkEnds(
        sc, set, used,
        [&](const Track& t, bool atEnd, std::vector<std::size_t>& f, std::vector<std::size_t>& k,
            std::size_t&) {
            const std::size_t n = t.rows.size();
            if (n < 2) return false;
            const std::size_t j = atEnd ? n - 1 : 0;
            const std::size_t at = t.dets[j], r = t.rows[j] - t.first;
            if (sc.s[at] > 2 * sc.wt.occlusion &&
                std::hypot(t.x[r] - sc.u[at], t.y[r] - sc.v[at]) < sc.wt.detectionScale)
                return false;
            f = t.rows;
            k = t.dets;
            f.erase(f.begin() + static_cast<std::ptrdiff_t>(j));
            k.erase(k.begin() + static_cast<std::ptrdiff_t>(j));
            return true;
        });
}

// Candidates (a track that ends, one that starts within maxGap + 1 frames
// after it, inside the gate from its end) are judged all at once a pass,
// and the best taken in turn, each judged again on the tracks as they are
// by then; passes go on while one merges.
std::size_t merges(const Scene& sc, TrackSet& set) {
    std::size_t moves = 0;
    for (;;) {
        const std::size_t N = set.tracks.size();
        std::vector<std::vector<std::size_t>> endingAt(sc.rows);
        for (std::size_t i = 0; i < N; ++i) endingAt[set.tracks[i].last].push_back(i);
        std::vector<End> tail(N), head(N);
        for (std::size_t i = 0; i < N; ++i) {
            tail[i] = trackEnd(sc, set.tracks[i], true);
            head[i] = trackEnd(sc, set.tracks[i], false);
        }
        struct Candidate {
            std::size_t a, b;
            double d;
        };
        std::vector<Candidate> cand;
        std::vector<double> own(N, std::numeric_limits<double>::quiet_NaN());
        std::vector<std::size_t> as;
        for (std::size_t b = 0; b < N; ++b) {
            const std::size_t start = set.tracks[b].first;
            as.clear();
            const double reach = static_cast<double>(sc.maxGap + 1);
            for (std::size_t r = start; r-- > 0 && sc.frames(r, start) <= reach;)
                for (std::size_t a : endingAt[r]) as.push_back(a);
            std::sort(as.begin(), as.end());
            for (std::size_t a : as) {
                const double g = sc.frames(set.tracks[a].last, start);
                const double qx = tail[a].px + tail[a].vx * g, qy = tail[a].py + tail[a].vy * g;
                if (!(withinReach(sc, std::hypot(head[b].px - qx, head[b].py - qy), g) &&
                      heightsMatch(tail[a].h, head[b].h)))
                    continue;
                for (std::size_t i : {a, b})
                    if (std::isnan(own[i])) own[i] = energyOf(sc, set, set.tracks[i], i);
                const Track& A = set.tracks[a];
                const Track& B = set.tracks[b];
                std::vector<std::size_t> f = A.rows, k = A.dets;
                f.insert(f.end(), B.rows.begin(), B.rows.end());
                k.insert(k.end(), B.dets.begin(), B.dets.end());
                const Track m = buildTrack(sc, f, k);
                cand.push_back({a, b, energyOf(sc, set, m, a, b) - (own[a] + own[b])});
            }
        }
        std::stable_sort(cand.begin(), cand.end(),
                         [](const Candidate& x, const Candidate& y) { return x.d < y.d; });
        while (!cand.empty() && !(cand.back().d < 0)) cand.pop_back();
        if (cand.empty()) return moves;
        std::vector<std::size_t> into(N);
        std::iota(into.begin(), into.end(), std::size_t{0});
        bool done = false;
        for (const Candidate& c : cand) {
            const std::size_t A = into[c.a], B = c.b;
            if (into[B] != B || A == B || set.tracks[A].last >= set.tracks[B].first) continue;
            const Track& ta = set.tracks[A];
            const Track& tb = set.tracks[B];
            std::vector<std::size_t> f = ta.rows, k = ta.dets;
            f.insert(f.end(), tb.rows.begin(), tb.rows.end());
            k.insert(k.end(), tb.dets.begin(), tb.dets.end());
            Track m = buildTrack(sc, f, k);
            const double d = energyOf(sc, set, m, A, B) - localEnergy(sc, {&ta, &tb}, set, A, B);
            if (!(d < 0)) continue;
            set.replace(A, std::move(m));
            set.replace(B, Track());
            for (std::size_t& v : into)
                if (v == B) v = A;
            done = true;
            ++moves;
        }
        set.compact(sc.rows);
        if (!done) return moves;
    }
}

}  // namespace

// Removal, worst first, each judged again among the tracks that stay. With
// `screen`, a track whose detections pay its frames, its cost and both
// ends' persistence twice over is not tried (its terms beyond these are
// small for a path smoothed through its detections).
std::size_t removeTracks(const Scene& sc, TrackSet& set, bool screen) {
    const Weights& w = sc.wt;
    const std::size_t N = set.tracks.size();
    std::vector<double> e(N, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < N; ++i) {
        const Track& t = set.tracks[i];
        double paid = 0.0;
        for (std::size_t d : t.dets) paid += sc.s[d];
        const double cost =
            w.occlusion * static_cast<double>(t.length()) + w.trackCost + 2 * w.persistence;
        if (!screen || paid < 2 * cost) e[i] = energyOf(sc, set, t, i);
    }
    std::vector<std::size_t> order(N);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Worst first; a NaN energy sorts first, as MATLAB's descending sort
    // puts it, and is never tried.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return (std::isnan(e[a]) && !std::isnan(e[b])) || e[a] > e[b];
    });
    std::size_t moves = 0;
    for (std::size_t i : order) {
        if (!(e[i] > 0)) continue;
        const double d = -energyOf(sc, set, set.tracks[i], i);
        if (d < 0) {
            set.replace(i, Track());
            ++moves;
        }
    }
    set.compact(sc.rows);
    return moves;
}

namespace {

std::size_t adds(const Scene& sc, TrackSet& set) {
    std::vector<char> free(sc.present.begin(), sc.present.end());
    for (const Track& t : set.tracks)
        for (std::size_t d : t.dets) free[d] = 0;
    const LinkOptions lo{0.5, std::numeric_limits<double>::infinity(), 0.5, sc.maxGap,
                         2,   -std::numeric_limits<double>::infinity()};
    const std::vector<Linked> linked =
        linkDetections(sc, sc.u.data(), sc.v.data(), nullptr, free, lo);
    std::size_t moves = 0;
    for (const Linked& l : linked) {
        Track t = buildTrack(sc, l.rows, l.dets);
        if (localEnergy(sc, {&t}, set) < 0) {
            set.append(std::move(t));
            ++moves;
        }
    }
    return moves;
}

}  // namespace

std::size_t applyMoves(const Scene& sc, TrackSet& set) {
    std::size_t moves = splits(sc, set);
    moves += extends(sc, set);
    moves += merges(sc, set);
    moves += shrinks(sc, set);
    moves += removeTracks(sc, set, true);
    moves += adds(sc, set);
    return moves;
}

}  // namespace mttk::track
