// Starting tracks from detections alone, linked frame to frame.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine.hpp"
#include "mttk/assign.hpp"
#include "mttk/platform.hpp"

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
                if (heights != nullptr) {
                    const double H = heights[dj];
                    d = d / (0.5 * (l.tall + H));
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
