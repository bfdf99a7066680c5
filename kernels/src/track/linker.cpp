// Starting tracks from detections alone, linked frame to frame.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine.hpp"
#include "mttk/assign.hpp"
#include "mttk/platform.hpp"
#include "mttk/track.hpp"

namespace mttk::track {

// Row by row (only rows with a usable detection change anything), every live
// track predicts its position at constant velocity from its last detection,
// and the row's usable detections are assigned to the predictions exactly:
// the sum of the distances over the linked pairs is least, where a pair
// farther apart than the gate cannot be linked and a track or detection left
// over costs the gate. With heights, a distance is measured in the mean
// height of the track's last detection and the candidate, and sizes that
// differ by more than the ratio are not linked. A detection left over starts
// a track; a track that misses more than maxGap frames in a row ends. Tracks
// with fewer than minLength detections are dropped; the rest come in the
// order they started. Candidates are found among the row's detections
// sorted along x, so that a crowded row costs what its near pairs cost.
std::vector<Linked> linkDetections(const Scene& sc, const double* x, const double* y,
                                   const double* heights, const std::vector<char>& usable,
                                   const LinkOptions& o) {
    struct Live {
        std::size_t track;
        double px, py, vx, vy, seen, tall;
    };
    std::vector<Linked> started;
    std::vector<Live> live;
    const double reach = static_cast<double>(o.maxGap + 1);
    // The row's usable detections, and the same sorted along x.
    std::vector<std::size_t> k, byX;
    std::vector<std::size_t> colStart, rowIndex, linkedTo;
    std::vector<double> cost;
    struct Entry {
        std::size_t col, row;
        double d;
    };
    std::vector<Entry> entries;
    std::vector<std::size_t> rowToCol, colToRow;
    std::vector<std::size_t> weak;
    std::vector<char> fresh;
    // Links the detections in k to the live tracks not yet linked in this
    // row; marks in fresh the detections left over.
    auto associate = [&](std::size_t t, double now) {
        fresh.assign(k.size(), 1);
        std::vector<std::size_t> open;
        for (std::size_t r = 0; r < live.size(); ++r)
            if (live[r].seen != now) open.push_back(r);
        if (open.empty() || k.empty()) return;
        byX = std::vector<std::size_t>(k.size());
        for (std::size_t j = 0; j < k.size(); ++j) byX[j] = j;
        std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) {
            return x[k[a]] < x[k[b]] || (x[k[a]] == x[k[b]] && a < b);
        });
        entries.clear();
        for (std::size_t r = 0; r < open.size(); ++r) {
            const Live& l = live[open[r]];
            const double px = l.px + l.vx * (now - l.seen);
            const double py = l.py + l.vy * (now - l.seen);
            // No candidate lies farther along x than this.
            const double far = heights != nullptr
                                   ? o.gate * 0.5 * (l.tall + l.tall * o.ratio) * (1 + 1e-9)
                                   : o.gate * (1 + 1e-9);
            auto it = std::lower_bound(byX.begin(), byX.end(), px - far,
                                       [&](std::size_t j, double v) { return x[k[j]] < v; });
            for (; it != byX.end() && x[k[*it]] <= px + far; ++it) {
                const std::size_t j = *it, dj = k[j];
                const double dx = px - x[dj], dy = py - y[dj];
                double d = std::sqrt(dx * dx + dy * dy);
                // Far apart, dx * dx overflows; hypot does not (and costs more).
                if (!std::isfinite(d)) d = std::hypot(dx, dy);
                if (heights != nullptr) {
                    const double H = heights[dj];
                    // The mean of two heights near the top of the range
                    // overflows when summed first; halved first it equals
                    // 0.5 * (tall + H) bit for bit everywhere else.
                    d = d / (0.5 * l.tall + 0.5 * H);
                    if (std::max(l.tall / H, H / l.tall) > o.ratio) continue;
                }
                if (d > o.gate) continue;
                entries.push_back({j, r, d});
            }
        }
        if (entries.empty()) return;
        // Compressed columns (detections), rows (open tracks) ascending.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.col < b.col || (a.col == b.col && a.row < b.row);
        });
        colStart.assign(k.size() + 1, 0);
        rowIndex.resize(entries.size());
        cost.resize(entries.size());
        for (std::size_t e = 0; e < entries.size(); ++e) {
            ++colStart[entries[e].col + 1];
            rowIndex[e] = entries[e].row;
            cost[e] = entries[e].d;
        }
        for (std::size_t j = 0; j < k.size(); ++j) colStart[j + 1] += colStart[j];
        rowToCol.assign(open.size(), kUnassigned);
        colToRow.assign(k.size(), kUnassigned);
        double total = 0.0;
        const CostMatrix m{open.size(), k.size(), cost.data(), colStart.data(), rowIndex.data()};
        if (assignMatrix(m, o.gate, Goal::kMin, rowToCol.data(), colToRow.data(), total) !=
            Status::kOk)
            throw std::bad_alloc();
        for (std::size_t j = 0; j < k.size(); ++j) {
            const std::size_t r = colToRow[j];
            if (r == kUnassigned) continue;
            Live& l = live[open[r]];
            const std::size_t dj = k[j];
            started[l.track].rows.push_back(t);
            started[l.track].dets.push_back(dj);
            const double gap = now - l.seen;
            const double sx = (x[dj] - l.px) / gap, sy = (y[dj] - l.py) / gap;
            l.vx = o.smoothing * sx + (1 - o.smoothing) * l.vx;
            l.vy = o.smoothing * sy + (1 - o.smoothing) * l.vy;
            l.px = x[dj];
            l.py = y[dj];
            l.seen = now;
            l.tall = heights != nullptr ? heights[dj] : 1.0;
            fresh[j] = 0;
        }
    };
    for (std::size_t t = 0; t < sc.rows; ++t) {
        k.clear();
        weak.clear();
        for (std::size_t d = sc.rowStart[t]; d < sc.rowStart[t + 1]; ++d)
            if (usable[d]) (sc.score[d] >= o.confident ? k : weak).push_back(d);
        if (k.empty() && weak.empty()) continue;
        const double now = sc.frameOfRow[t];
        live.erase(std::remove_if(live.begin(), live.end(),
                                  [&](const Live& l) { return !(now - l.seen <= reach); }),
                   live.end());
        // Confident detections first; the tracks they leave may then take
        // the row's less confident ones, which start no track.
        associate(t, now);
        const std::vector<char> leftover = fresh;
        const std::vector<std::size_t> sure = k;
        k = weak;
        associate(t, now);
        for (std::size_t j = 0; j < sure.size(); ++j) {
            if (!leftover[j]) continue;
            const std::size_t dj = sure[j];
            live.push_back({started.size(), x[dj], y[dj], 0.0, 0.0, now,
                            heights != nullptr ? heights[dj] : 1.0});
            started.push_back(Linked{{t}, {dj}});
        }
    }
    std::vector<Linked> kept;
    for (Linked& l : started)
        if (l.rows.size() >= o.minLength) kept.push_back(std::move(l));
    return kept;
}

}  // namespace mttk::track

namespace mttk {

namespace {

bool wholeOrInf(double v) { return v >= 0 && (std::isinf(v) || v == std::floor(v)); }

// A count option as a size_t, Inf and anything beyond `most` as `most`.
std::size_t capped(double v, std::size_t most) {
    return v >= static_cast<double>(most) ? most : static_cast<std::size_t>(v);
}

}  // namespace

FrameLinks linkFrames(std::size_t F, std::size_t D, const double* x, const double* y,
                      const double* score, const double* heights, const FrameLinkOptions& o) {
    const struct {
        const char* name;
        double value;
        bool ok;
        const char* rule;
    } rules[] = {
        {"Gate", o.gate, std::isfinite(o.gate) && o.gate > 0, "a finite number > 0"},
        {"MaxGap", o.maxGap, wholeOrInf(o.maxGap), "a whole number >= 0"},
        {"MinLength", o.minLength, wholeOrInf(o.minLength), "a whole number >= 0"},
        {"MinScore", o.minScore, !std::isnan(o.minScore), "a number"},
        {"Smoothing", o.smoothing, o.smoothing >= 0 && o.smoothing <= 1, "a number from 0 to 1"},
        {"HeightRatio", o.heightRatio, o.heightRatio >= 1, "a number >= 1"},
    };
    for (const auto& r : rules)
        if (!r.ok)
            throw TrackError("badOption", std::string("option ") + r.name + " is " +
                                              shortestNumber(r.value) + "; need " + r.rule);
    // The usable detections, frame by frame, as the linker's scene.
    track::Scene sc;
    std::vector<double> px, py, h;
    std::vector<std::size_t> frameOf, slotOf;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t before = px.size();
        for (std::size_t j = 0; j < D; ++j) {
            const std::size_t at = t + j * F;
            const bool sized =
                heights == nullptr || (std::isfinite(heights[at]) && heights[at] > 0);
            if (x[at] == 0 || !std::isfinite(x[at]) || !std::isfinite(y[at]) ||
                !(score[at] >= o.minScore) || !sized)
                continue;
            px.push_back(x[at]);
            py.push_back(y[at]);
            if (heights != nullptr) h.push_back(heights[at]);
            frameOf.push_back(t + 1);
            slotOf.push_back(j + 1);
        }
        if (px.size() == before) continue;
        sc.rowStart.push_back(before);
        sc.frameOfRow.push_back(static_cast<double>(t + 1));
    }
    sc.rows = sc.frameOfRow.size();
    sc.rowStart.push_back(px.size());
    sc.score.assign(px.size(), 0.0);
    const std::vector<char> usable(px.size(), 1);
    // Every detection may start a track: the toolkit's linker has no
    // notion of a confident score beyond MinScore.
    const track::LinkOptions lo{
        o.gate,
        heights != nullptr ? o.heightRatio : std::numeric_limits<double>::infinity(),
        o.smoothing,
        capped(o.maxGap, F + 1),
        capped(o.minLength, F + 1),
        -std::numeric_limits<double>::infinity()};
    const std::vector<track::Linked> linked = track::linkDetections(
        sc, px.data(), py.data(), heights != nullptr ? h.data() : nullptr, usable, lo);
    FrameLinks out;
    out.tracks = linked.size();
    for (std::size_t i = 0; i < linked.size(); ++i)
        for (std::size_t d : linked[i].dets) {
            out.frame.push_back(static_cast<double>(frameOf[d]));
            out.slot.push_back(static_cast<double>(slotOf[d]));
            out.track.push_back(static_cast<double>(i + 1));
        }
    return out;
}

}  // namespace mttk
