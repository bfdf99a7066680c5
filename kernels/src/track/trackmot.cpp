// The whole tracker: detections to boxes (mttk/track.hpp states the model).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <numeric>

#include "engine.hpp"
#include "mttk/platform.hpp"
#include "mttk/seqinfo.hpp"
#include "mttk/track.hpp"

namespace mttk {

namespace {

// The mark of the option the table names `name`, for a message that each
// front end names in its own spelling.
std::string mark(const char* name) {
    return trackOptionMark(static_cast<std::size_t>(findTrackOption(name) - trackOptionTable()));
}

using track::Scene;
using track::Track;
using track::TrackSet;

double median(std::vector<double> v) {
    if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = v.size(), m = n / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
    const double hi = v[m];
    if (n % 2 == 1) return hi;
    const double lo = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m));
    return (lo + hi) / 2;
}

// Replaces each row's score by its place in the range of the file's finite
// scores, (score - lowest) / (highest - lowest) in [0, 1], so that scaling
// or shifting a file's scores (x50, [0.5, 1] onto [0, 1], a detector's 0-100
// or negative scores) gives the same tracks. Every row's score sets the
// range, boxes without height too: they are the detector's as much as the
// rest. A score that is not a number, +inf, or any score of a file whose
// scores are all equal counts as the highest (as a missing score does);
// -inf as the lowest. The place is rounded to a multiple of 2^-20, so that
// the rounding of (score - lowest) / range under a rescaling does not move a
// single box by its last bit.
void normaliseScores(std::vector<double>& score) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const double s : score)
        if (std::isfinite(s)) {
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
    // Halved, so that the range of scores near -1e308 and 1e308 stays
    // finite; halving is exact (but for subnormal scores), so the place is
    // the same bit for bit.
    const double range = hi / 2 - lo / 2;
    for (double& s : score) {
        if (std::isinf(s) && s < 0)
            s = 0.0;
        else if (!std::isfinite(s) || !(range > 0))
            s = 1.0;
        else
            s = std::round(std::min(std::max((s / 2 - lo / 2) / range, 0.0), 1.0) * 0x1p20) *
                0x1p-20;
    }
}

// The least-squares line s = c0 + c1 x through the points.
void fitLine(const std::vector<double>& x, const std::vector<double>& s, double& c0, double& c1) {
    const double n = static_cast<double>(x.size());
    double mx = 0.0, ms = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        mx += x[k];
        ms += s[k];
    }
    mx /= n;
    ms /= n;
    double sxx = 0.0, sxs = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        sxx += (x[k] - mx) * (x[k] - mx);
        sxs += (x[k] - mx) * (s[k] - ms);
    }
    c1 = sxx > 0 ? sxs / sxx : 0.0;
    c0 = ms - c1 * mx;
}

// The ground model h(y) = a y + b (a = 0: a constant height b), with the
// smallest height it gives (hmin), the median height (hmid) and the plane's
// offset, which puts the image two units clear of 0.
struct Ground {
    double a = 0, b = 1, hmin = 1, hmid = 1, ymin = 0, off[2] = {0, 0}, cx = 0;

    void toPlane(double x, double y, double& u, double& v) const {
        if (a > 0) {
            const double h = std::max(a * y + b, hmin);
            v = std::log(h) / a + std::min(y - ymin, 0.0) / hmin;
        } else {
            v = y / b;
        }
        u = (x - cx) / hmid + off[0];
        v = v + off[1];
    }
    void fromPlane(double u, double v, double& x, double& y) const {
        u = u - off[0];
        v = v - off[1];
        if (a > 0) {
            const double vmin = std::log(hmin) / a;
            y = v < vmin ? ymin + (v - vmin) * hmin : (std::exp(a * std::max(v, vmin)) - b) / a;
        } else {
            y = v * b;
        }
        x = u * hmid + cx;
    }
};

// h = a y + b fitted to the bottom edges y and heights h, twice, the second
// time without the boxes the first fit misses by more than 3 MADs. A trend
// that explains less than a third of the variance, or does not grow
// towards the camera, gives a constant height.
Ground groundModel(const std::vector<double>& y, const std::vector<double>& h) {
    Ground m;
    std::vector<double> h1 = h;
    h1.push_back(1.0);
    const double mid = median(h1);
    m.b = mid;
    if (y.size() >= 10) {
        std::vector<char> keep(y.size(), 1);
        std::vector<double> r(y.size());
        double c0 = 0, c1 = 0;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<double> ky, kh;
            for (std::size_t k = 0; k < y.size(); ++k)
                if (keep[k]) {
                    ky.push_back(y[k]);
                    kh.push_back(h[k]);
                }
            fitLine(ky, kh, c0, c1);
            for (std::size_t k = 0; k < y.size(); ++k) r[k] = h[k] - (c1 * y[k] + c0);
            const double mr = median(r);
            std::vector<double> dev(r.size());
            for (std::size_t k = 0; k < r.size(); ++k) dev[k] = std::fabs(r[k] - mr);
            const double limit = 3 * 1.4826 * median(dev) + std::numeric_limits<double>::epsilon();
            for (std::size_t k = 0; k < r.size(); ++k) keep[k] = std::fabs(r[k]) <= limit;
        }
        double rr = 0, mean = 0, n = 0;
        for (std::size_t k = 0; k < y.size(); ++k)
            if (keep[k]) {
                rr += r[k] * r[k];
                mean += h[k];
                n += 1;
            }
        mean /= n;
        double vv = 0;
        for (std::size_t k = 0; k < y.size(); ++k)
            if (keep[k]) vv += (h[k] - mean) * (h[k] - mean);
        const double explained = 1 - rr / std::max(vv, std::numeric_limits<double>::epsilon());
        if (c1 > 0 && explained > 1.0 / 3) {
            m.a = c1;
            m.b = c0;
        } else {
            m.b = median(h);
        }
    }
    m.hmin = std::max(0.25 * mid, 1.0);
    m.hmid = mid;
    if (m.a > 0) m.ymin = (m.hmin - m.b) / m.a;
    return m;
}

// The spread of the detections about a person's path (noise, in plane
// units) and of the path's own second differences (motion, the variance of
// a frame's change of velocity), from the starting tracks: over runs of
// detected frames, the second differences at lag L have variance
// 6 noise^2 + motion L^3, fitted over L = 1 to 4 with robust variances.
void scatter(const Scene& sc, const std::vector<track::Linked>& tracks, double& noise,
             double& motion) {
    std::vector<double> lags, spread;
    for (std::size_t L = 1; L <= 4; ++L) {
        std::vector<double> du, dv;
        for (const track::Linked& t : tracks) {
            // The track's detection at row r, by position in its ascending rows.
            auto at = [&](std::size_t r, std::size_t& d) {
                const auto it = std::lower_bound(t.rows.begin(), t.rows.end(), r);
                if (it == t.rows.end() || *it != r) return false;
                d = t.dets[static_cast<std::size_t>(it - t.rows.begin())];
                return true;
            };
            for (std::size_t j = 0; j < t.rows.size(); ++j) {
                const std::size_t r = t.rows[j];
                std::size_t a = 0, c = 0;
                if (r < L || r + L >= sc.rows || !at(r - L, a) || !at(r + L, c)) continue;
                const std::size_t b = t.dets[j];
                du.push_back(sc.u[c] - 2 * sc.u[b] + sc.u[a]);
                dv.push_back(sc.v[c] - 2 * sc.v[b] + sc.v[a]);
            }
        }
        if (du.size() < 10) continue;
        du.insert(du.end(), dv.begin(), dv.end());
        const double m = median(du);
        for (double& d : du) d = std::fabs(d - m);
        const double s = 1.4826 * median(du);
        lags.push_back(static_cast<double>(L * L * L));
        spread.push_back(s * s);
    }
    noise = 0.05;
    motion = 1e-4;
    if (lags.size() >= 2) {
        double c0 = 0, c1 = 0;
        fitLine(lags, spread, c0, c1);
        noise = std::sqrt(std::max(c0, 6 * 0.01 * 0.01) / 6);
        motion = std::max(c1, 1e-6);
    }
}

// A running mean over 5 values (fewer where there are fewer), as
// conv(v, ones(k, 1), 'same') ./ conv(ones(n, 1), ones(k, 1), 'same').
std::vector<double> smoothRun(const std::vector<double>& v) {
    const std::size_t n = v.size(), k = std::min<std::size_t>(5, n);
    const std::size_t back = (k + 1) / 2 - 1, ahead = k / 2;
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lo = i >= back ? i - back : 0, hi = std::min(n - 1, i + ahead);
        double sum = 0;
        for (std::size_t j = lo; j <= hi; ++j) sum += v[j];
        s[i] = sum / static_cast<double>(hi - lo + 1);
    }
    return s;
}

// Box sizes along a track: those of the detections it took, smoothed and
// interpolated linearly across its gaps.
void trackSizes(const Scene& sc, const Track& t, std::vector<double>& W, std::vector<double>& H) {
    std::vector<double> h, w;
    for (std::size_t d : t.dets) {
        h.push_back(sc.h[d]);
        w.push_back(sc.w[d]);
    }
    h = smoothRun(h);
    w = smoothRun(w);
    const std::size_t n = t.rows.size();
    W.assign(t.length(), 0.0);
    H.assign(t.length(), 0.0);
    for (std::size_t j = 0; j < t.length(); ++j) {
        if (n == 1) {
            H[j] = h[0];
            W[j] = w[0];
            continue;
        }
        const std::size_t r = t.first + j;
        // The segment that starts at the last detected row at or before r.
        std::size_t at = static_cast<std::size_t>(
            std::upper_bound(t.rows.begin(), t.rows.end(), r) - t.rows.begin());
        at = std::min(std::max<std::size_t>(at, 1), n - 1) - 1;
        const double f0 = static_cast<double>(t.rows[at]), f1 = static_cast<double>(t.rows[at + 1]);
        const double x = static_cast<double>(r) - f0;
        H[j] = (h[at + 1] - h[at]) / (f1 - f0) * x + h[at];
        W[j] = (w[at + 1] - w[at]) / (f1 - f0) * x + w[at];
    }
}

void report(const TrackProgressFn& progress, const char* stage, std::size_t round, double energy,
            std::size_t tracks, std::size_t moves) {
    if (progress) progress(TrackProgress{stage, round, energy, tracks, moves});
}

TrackResult trackTable(const MotTable& det, const TrackOptions& given,
                       const TrackProgressFn& progress) {
    TrackOptions o = given;
    TrackResult out;
    const std::size_t n = det.rows;
    if (o.frameRate == 0) o.frameRate = 25;
    if (o.maxGap * o.frameRate >= 1e6)
        throw TrackError("badOption", "options " + mark("MaxGap") + " and " + mark("FrameRate") +
                                          " are " + shortestNumber(o.maxGap) + " and " +
                                          shortestNumber(o.frameRate) + "; need " + mark("MaxGap") +
                                          " * " + mark("FrameRate") + " below 1e6 frames");
    if (o.imageSize[0] == 0) {
        double wmax = 1, hmax = 1;
        for (std::size_t r = 0; r < n; ++r) {
            wmax = std::max(wmax, det.field[4][r]);
            hmax = std::max(hmax, det.field[5][r]);
        }
        o.imageSize[0] = wmax * 4;
        o.imageSize[1] = hmax * 2;
        if (!std::isfinite(o.imageSize[0]) || !std::isfinite(o.imageSize[1]))
            throw TrackError("badOption", "option " + mark("ImageSize") +
                                              " is not given, and 4 times the widest box by 2 "
                                              "times the tallest is [" +
                                              shortestNumber(o.imageSize[0]) + " " +
                                              shortestNumber(o.imageSize[1]) + "]; give " +
                                              mark("ImageSize") + ", [width height] in pixels");
    }
    out.frameRate = o.frameRate;
    out.imageSize[0] = o.imageSize[0];
    out.imageSize[1] = o.imageSize[1];
    if (n == 0) {
        out.notes.push_back("no detections: 0 tracks");
        return out;
    }
    const std::size_t maxGap =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(o.maxGap * o.frameRate)));

    // Detections sorted by frame (file order within a frame), in rows: a run
    // of frames without detections longer than any gap a track may bridge
    // (maxGap + 1 frames) is one row, so that no track's span meets it and
    // the rows follow the detections; every gap is measured in frames.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::vector<double>& frame = det.field[0];
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return frame[a] < frame[b]; });
    Scene sc;
    sc.fps = o.frameRate;
    sc.maxGap = maxGap;
    const double bridged = static_cast<double>(maxGap + 1);
    double previous = 0;  // the frame before the first
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t r = order[j];
        const double f = frame[r];
        if (j == 0 || f != previous) {
            const double empty = f - previous - 1;
            for (double e = 1; e <= (empty > bridged ? 1 : empty); ++e) {
                sc.frameOfRow.push_back(previous + e);
                sc.rowStart.push_back(sc.px.size());
            }
            sc.frameOfRow.push_back(f);
            sc.rowStart.push_back(sc.px.size());
            previous = f;
        }
        const double left = det.field[2][r], top = det.field[3][r];
        const double width = det.field[4][r], height = det.field[5][r];
        const double score = det.fields >= 7 ? det.field[6][r] : 1.0;
        double x = left + width / 2;
        if (x == 0) x = std::numeric_limits<double>::min();
        sc.px.push_back(x);
        sc.py.push_back(top + height);
        sc.score.push_back(score);
        sc.h.push_back(height);
        sc.w.push_back(width);
        // A box without height, or so far out that its point overflows,
        // is no one: it takes no part in the tracking.
        sc.present.push_back(height > 0 && std::isfinite(x) && std::isfinite(top + height) ? 1 : 0);
    }
    sc.rows = sc.frameOfRow.size();
    sc.rowStart.push_back(sc.px.size());
    out.lastFrame = sc.frameOfRow.back();
    const std::size_t D = sc.px.size();

    // The plane of person heights.
    std::vector<double> ys, hs;
    for (std::size_t d = 0; d < D; ++d)
        if (sc.present[d]) {
            ys.push_back(sc.py[d]);
            hs.push_back(sc.h[d]);
        }
    Ground g = groundModel(ys, hs);
    g.cx = o.imageSize[0] / 2;
    {
        double u0, v0, u1, v1;
        g.toPlane(0, 0, u0, v0);
        g.toPlane(o.imageSize[0], o.imageSize[1], u1, v1);
        g.off[0] = 2 - u0;
        g.off[1] = 2 - v0;
        sc.area[0] = u0 + g.off[0];
        sc.area[1] = u1 + g.off[0];
        sc.area[2] = v0 + g.off[1];
        sc.area[3] = v1 + g.off[1];
    }
    sc.u.assign(D, 0.0);
    sc.v.assign(D, 0.0);
    sc.s.assign(D, 0.0);
    std::size_t outside = 0;
    for (std::size_t d = 0; d < D; ++d) {
        if (!sc.present[d]) continue;
        g.toPlane(sc.px[d], sc.py[d], sc.u[d], sc.v[d]);
        if (!std::isfinite(sc.u[d]) || !std::isfinite(sc.v[d])) {
            sc.present[d] = 0;
            sc.u[d] = sc.v[d] = 0;
            ++outside;
            continue;
        }
    }
    // MinScore and ScoreFloor apply to the scores' place in their range.
    normaliseScores(sc.score);
    for (std::size_t d = 0; d < D; ++d)
        if (sc.present[d])
            sc.s[d] = std::max((sc.score[d] - o.scoreFloor) / (1 - o.scoreFloor), 0.0);
    std::size_t absent = 0;
    for (std::size_t d = 0; d < D; ++d)
        if (!sc.present[d]) ++absent;
    if (absent > 0)
        out.notes.push_back(std::to_string(absent) + " of " + std::to_string(D) +
                            " detections have no height or lie too far out to map (" +
                            std::to_string(outside) + " beyond the plane): left out");

    // Starting tracks, and from them how much the detections scatter and the
    // people accelerate.
    std::vector<char> usable(D, 0);
    bool any = false;
    for (std::size_t d = 0; d < D; ++d) {
        usable[d] = sc.present[d] && std::isfinite(sc.h[d]) && sc.score[d] >= o.minScore;
        any = any || usable[d];
    }
    if (!any)
        out.notes.push_back("no detection with a box has a score of MinScore = " +
                            shortestNumber(o.minScore) + " or more: the linker starts no track");
    const std::vector<track::Linked> linked = track::linkDetections(
        sc, sc.px.data(), sc.py.data(), sc.h.data(), usable,
        {track::frameGate(o.frameRate), track::kHeightRatio, 0.5, maxGap, 1, o.startScore});
    scatter(sc, linked, out.noise, out.motion);
    track::Weights& w = sc.wt;
    w.detectionScale = o.detectionScale != 0 ? o.detectionScale : 2 * out.noise;
    w.occlusion = o.missCost;
    w.callback = o.occlusion;
    w.dynamic = (out.noise / w.detectionScale) * (out.noise / w.detectionScale) / out.motion;
    w.exclusion = 0.02;
    w.exclusionScale = 0.2;
    w.persistence = 0.2 * o.missCost * o.frameRate;
    w.borderScale = 0.5;
    w.trackCost = o.missCost * o.frameRate * o.trackCost;
    for (double v :
         {w.dynamic, w.persistence, w.trackCost, 1 / (w.detectionScale * w.detectionScale)})
        if (!std::isfinite(v))
            throw TrackError("badOption",
                             "options " + mark("MissCost") + " " + shortestNumber(o.missCost) +
                                 ", " + mark("TrackCost") + " " + shortestNumber(o.trackCost) +
                                 ", " + mark("FrameRate") + " " + shortestNumber(o.frameRate) +
                                 " and " + mark("DetectionScale") + " " +
                                 shortestNumber(w.detectionScale) +
                                 " give an energy weight that is not finite");
    out.detectionScale = w.detectionScale;
    out.dynamic = w.dynamic;

    TrackSet set;
    for (const track::Linked& l : linked)
        set.tracks.push_back(track::buildTrack(sc, l.rows, l.dets));
    set.rebuild(sc.rows);
    out.energyLinked = track::fullEnergy(sc, set.tracks, nullptr);
    out.energyFinal = out.energyLinked;
    report(progress, "linked", 0, out.energyLinked, set.tracks.size(), 0);
    if (o.optimise) {
        const auto rounds = static_cast<std::size_t>(o.rounds);
        track::LbfgsWork work;  // one for every round's minimisation
        for (std::size_t round = 1; round <= rounds; ++round) {
            std::size_t moves = track::applyMoves(sc, set);
            double e = track::fullEnergy(sc, set.tracks, nullptr);
            if (!std::isfinite(e)) {
                // Tracks on the very same point (two identical boxes) have
                // an infinite exclusion term: remove what pays, unscreened.
                moves += track::removeTracks(sc, set, false);
                e = track::fullEnergy(sc, set.tracks, nullptr);
            }
            report(progress, "moves", round, e, set.tracks.size(), moves);
            if (std::isfinite(e)) {
                track::minimiseTracks(sc, set.tracks, work);
                set.rebuild(sc.rows);
            } else {
                out.notes.push_back("round " + std::to_string(round) +
                                    ": the energy is not finite; positions not minimised");
            }
            out.energyFinal = track::fullEnergy(sc, set.tracks, nullptr);
            report(progress, "minimised", round, out.energyFinal, set.tracks.size(), 0);
        }
    }

    // Back to the image, tracks numbered by first frame, then last frame.
    std::vector<Track>& tracks = set.tracks;
    std::stable_sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) {
        return a.first < b.first || (a.first == b.first && a.last < b.last);
    });
    const std::size_t N = tracks.size();
    out.tracks = N;
    std::vector<std::vector<double>> X(N), Y(N), W(N), H(N);
    for (std::size_t i = 0; i < N; ++i) {
        const Track& t = tracks[i];
        X[i].resize(t.length());
        Y[i].resize(t.length());
        for (std::size_t j = 0; j < t.length(); ++j) g.fromPlane(t.x[j], t.y[j], X[i][j], Y[i][j]);
        trackSizes(sc, t, W[i], H[i]);
        out.spans.push_back(sc.frameOfRow[t.first]);
        out.spans.push_back(sc.frameOfRow[t.last]);
    }
    // A gap longer than GapFill seconds keeps the track's id but writes no
    // box: the person is taken as hidden there, not guessed at.
    std::vector<std::vector<char>> hidden(N);
    for (std::size_t i = 0; i < N; ++i) {
        const Track& t = tracks[i];
        hidden[i].assign(t.length(), 0);
        for (std::size_t k = 0; k + 1 < t.rows.size(); ++k)
            if (sc.frames(t.rows[k], t.rows[k + 1]) - 1 > o.gapFill * o.frameRate)
                for (std::size_t r = t.rows[k] + 1; r < t.rows[k + 1]; ++r)
                    hidden[i][r - t.first] = 1;
    }
    std::vector<std::vector<std::size_t>> atRow(sc.rows);
    std::size_t unwritable = 0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t r = tracks[i].first; r <= tracks[i].last; ++r) atRow[r].push_back(i);
    // Each track's next detected row, walked along as the rows go by.
    std::vector<std::size_t> next(N, 0);
    for (std::size_t r = 0; r < sc.rows; ++r)
        for (std::size_t i : atRow[r]) {
            const std::size_t j = r - tracks[i].first;
            const Track& t = tracks[i];
            double slot = 0;
            if (next[i] < t.rows.size() && t.rows[next[i]] == r) {
                slot = static_cast<double>(t.dets[next[i]] - sc.rowStart[r] + 1);
                ++next[i];
            }
            if (X[i][j] == 0 || hidden[i][j]) continue;
            if (!std::isfinite(X[i][j] - W[i][j] / 2) || !std::isfinite(Y[i][j] - H[i][j])) {
                ++unwritable;
                continue;
            }
            out.frame.push_back(sc.frameOfRow[r]);
            out.id.push_back(static_cast<double>(i + 1));
            out.left.push_back(X[i][j] - W[i][j] / 2);
            out.top.push_back(Y[i][j] - H[i][j]);
            out.width.push_back(W[i][j]);
            out.height.push_back(H[i][j]);
            out.conf.push_back(1.0);
            out.x.push_back(X[i][j]);
            out.y.push_back(Y[i][j]);
            out.taken.push_back(slot);
        }
    if (unwritable > 0)
        out.notes.push_back(std::to_string(unwritable) +
                            " boxes fall outside the numbers a file can hold: not written");
    report(progress, "done", 0, out.energyFinal, N, 0);
    return out;
}

}  // namespace

TrackResult trackDetections(const MotTable& det, const TrackOptions& o,
                            const TrackProgressFn& progress) {
    checkTrackOptions(o);
    try {
        return trackTable(det, o, progress);
    } catch (const std::bad_alloc&) {
        throw TrackError("noMemory",
                         "not enough memory to track " + std::to_string(det.rows) + " detections");
    }
}

std::string trackResultText(const TrackResult& r) {
    return writeMotResults(r.frame.size(), r.frame.data(), r.id.data(), r.left.data(), r.top.data(),
                           r.width.data(), r.height.data(), r.conf.data());
}

TrackResult trackFile(const std::string& detFile, const std::string& resultFile,
                      const TrackOptions& given, const TrackProgressFn& progress) {
    namespace fs = std::filesystem;
    checkTrackOptions(given);
    // Writing the result over the detections would lose them.
    std::error_code same;
    if (!resultFile.empty() && fs::equivalent(detFile, resultFile, same))
        throw TrackError("badOption", "the result file " + resultFile +
                                          " is the detection file; writing it would lose the "
                                          "detections");
    // The kernel's one reader: a regular file only (a folder, a FIFO or a
    // device is refused before it is opened), a byte-order mark skipped.
    MotTable table;
    MotReadError err;
    if (!readMotFile(detFile.c_str(), table, err)) {
        const char* reason = err.cannotRead ? "cannotRead" : err.line == 0 ? "noMemory" : "badLine";
        throw TrackError(reason, motReadMessage(detFile, err));
    }
    TrackOptions o = given;
    if (o.frameRate == 0 || o.imageSize[0] == 0) {
        // A seqinfo.ini beside the file or one folder up.
        std::error_code ec;
        const fs::path here = fs::path(detFile).parent_path();
        for (const fs::path& folder : {here, here.parent_path()}) {
            const fs::path ini = folder / "seqinfo.ini";
            if (!fs::is_regular_file(ini, ec)) continue;
            SeqInfo info{};
            SeqInfoError bad;
            if (!readSeqInfoFile(ini.string().c_str(), info, bad)) {
                if (bad.line == 0) throw TrackError("cannotRead", bad.why);
                throw TrackError(
                    "badLine", ini.string() + " line " + std::to_string(bad.line) + ": " + bad.why);
            }
            if (o.frameRate == 0 && std::isfinite(info.frameRate)) o.frameRate = info.frameRate;
            if (o.imageSize[0] == 0 && std::isfinite(info.imWidth) &&
                std::isfinite(info.imHeight)) {
                o.imageSize[0] = info.imWidth;
                o.imageSize[1] = info.imHeight;
            }
            break;
        }
    }
    TrackResult r = trackDetections(table, o, progress);
    if (!resultFile.empty()) writeTrackResult(r, resultFile);
    return r;
}

void writeTrackResult(const TrackResult& r, const std::string& file) {
    const std::string text = trackResultText(r);
    std::string why;
    if (!writeTextFile(file.c_str(), text.data(), text.size(), why))
        throw TrackError("cannotWrite", why);
}

}  // namespace mttk
