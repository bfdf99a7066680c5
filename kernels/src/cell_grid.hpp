// A grid of square cells over one frame's present targets, for finding the
// targets near a point. Private to the evaluation kernels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "mttk/tracks.hpp"

namespace mttk::detail {

inline bool finitePoint(const PresentTarget& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The largest |coordinate| of the finite points among pts[which[k]].
inline double finiteExtent(const PresentTarget* pts, const std::size_t* which, std::size_t n,
                           double extent = 0.0) {
    for (std::size_t k = 0; k < n; ++k) {
        const PresentTarget& p = pts[which[k]];
        if (finitePoint(p)) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    }
    return extent;
}

// Points whose coordinates are not finite never enter the grid: nothing is
// within a finite distance of them, so callers handle them apart.
class CellGrid {
public:
    // Files the finite points pts[which[k]] in cells of width h, wide enough
    // that every point within reach of a query (see near) lies in the 3-by-3
    // cells around it: a little over td, so that rounding cannot hide a
    // pair, at least 2^-500 (a td whose square underflows) and at least
    // extent * 2^-40, so that cell numbers stay exact. With reach infinite
    // (td infinite, or its square overflowing) every point shares one cell.
    void build(const PresentTarget* pts, const std::size_t* which, std::size_t n, double td,
               double extent) {
        h_ = std::max({td * (1.0 + 0x1p-30), 0x1p-500, extent * 0x1p-40});
        single_ = !(td * td < HUGE_VAL);
        members_.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const PresentTarget& p = pts[which[k]];
            if (finitePoint(p)) members_.push_back({cell(p.x), cell(p.y), which[k]});
        }
        std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) {
            return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy;
        });
        cells_.clear();
        for (std::size_t k = 0; k < members_.size(); ++k) {
            if (cells_.empty() || cells_.back().cx != members_[k].cx ||
                cells_.back().cy != members_[k].cy)
                cells_.push_back({members_[k].cx, members_[k].cy, k, k});
            cells_.back().end = k + 1;
        }
    }

    // Calls visit(position) for every member in the cells that can hold a
    // point within td of (x, y), which must be finite; a member for which
    // visit returns false leaves the grid.
    template <class Visit>
    void near(double x, double y, Visit visit) {
        // Every point within h of (x, y) lies in a cell between those of
        // (x, y) - h and (x, y) + h: rounding is monotone.
        const std::int64_t x0 = cell(x - h_), x1 = cell(x + h_);
        const std::int64_t y0 = cell(y - h_), y1 = cell(y + h_);
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            auto c = std::lower_bound(
                cells_.begin(), cells_.end(), std::make_pair(cx, y0),
                [](const Cell& p, const std::pair<std::int64_t, std::int64_t>& key) {
                    return p.cx != key.first ? p.cx < key.first : p.cy < key.second;
                });
            for (; c != cells_.end() && c->cx == cx && c->cy <= y1; ++c)
                for (std::size_t k = c->begin; k < c->end;) {
                    if (visit(members_[k].position))
                        ++k;
                    else
                        members_[k] = members_[--c->end];
                }
        }
    }

private:
    struct Member {
        std::int64_t cx, cy;
        std::size_t position;
    };
    struct Cell {
        std::int64_t cx, cy;
        std::size_t begin, end;  // live members in members_[begin, end)
    };

    std::int64_t cell(double v) const {
        return single_ ? 0 : static_cast<std::int64_t>(std::floor(v / h_));
    }

    double h_ = 1.0;
    bool single_ = false;
    std::vector<Member> members_;
    std::vector<Cell> cells_;
};

}  // namespace mttk::detail
