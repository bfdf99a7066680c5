// A grid of square cells over one frame's present targets, for finding the
// targets near a point. Private to the evaluation kernels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
// within a finite distance of them, so callers handle them apart. Cells are
// found through a hash of their numbers, so building costs O(points) and
// finding a cell O(1), however the points spread.
class CellGrid {
public:
    // Files the finite points pts[which[k]] in square cells at least twice
    // as wide as the reach of a query (see near), so that a query looks into
    // at most 2-by-2 cells, and wide enough to hold about one point each
    // where the points are sparse, up to 8 times the reach: the spread that
    // sets this width may come from one point far from the rest, and cells
    // as wide as that would hold all the others. The reach is a little over
    // td, so that rounding cannot hide a pair, and at least 2^-500 (a td
    // whose square underflows); the cells are at least extent * 2^-40 wide,
    // so that cell numbers stay exact. With td infinite, or its square
    // overflowing, every point shares one cell.
    void build(const PresentTarget* pts, const std::size_t* which, std::size_t n, double td,
               double extent) {
        double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL, count = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const PresentTarget& p = pts[which[k]];
            if (!finitePoint(p)) continue;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
            count += 1.0;
        }
        const double perPoint = count > 0.0 ? std::sqrt((x1 - x0) * (y1 - y0) / count) : 0.0;
        reach_ = std::max(td * (1.0 + 0x1p-30), 0x1p-500);
        width_ = std::max({2.0 * reach_, extent * 0x1p-40,
                           std::isfinite(perPoint) ? std::min(perPoint, 8.0 * reach_) : 0.0});
        single_ = !(td * td < HUGE_VAL);
        std::size_t buckets = 16;
        while (buckets < 2 * n) buckets *= 2;
        mask_ = buckets - 1;
        start_.assign(buckets + 1, 0);
        placed_.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const PresentTarget& p = pts[which[k]];
            if (!finitePoint(p)) continue;
            const Member m{cell(p.x), cell(p.y), which[k]};
            placed_.push_back(m);
            ++start_[bucket(m.cx, m.cy) + 1];
        }
        for (std::size_t b = 0; b < buckets; ++b) start_[b + 1] += start_[b];
        end_.assign(start_.begin(), start_.end() - 1);
        members_.resize(placed_.size());
        for (const Member& m : placed_) members_[end_[bucket(m.cx, m.cy)]++] = m;
    }

    // Calls visit(position) for every member in the cells that can hold a
    // point within td of (x, y), which must be finite; a member for which
    // visit returns false leaves the grid.
    template <class Visit>
    void near(double x, double y, Visit visit) {
        // Every point within reach of (x, y) lies in a cell between those of
        // (x, y) - reach and (x, y) + reach: rounding is monotone.
        const std::int64_t x0 = cell(x - reach_), x1 = cell(x + reach_);
        const std::int64_t y0 = cell(y - reach_), y1 = cell(y + reach_);
        for (std::int64_t cx = x0; cx <= x1; ++cx)
            for (std::int64_t cy = y0; cy <= y1; ++cy) {
                const std::size_t b = bucket(cx, cy);
                for (std::size_t k = start_[b]; k < end_[b];) {
                    const Member& m = members_[k];
                    if (m.cx != cx || m.cy != cy || visit(m.position))
                        ++k;
                    else
                        members_[k] = members_[--end_[b]];
                }
            }
    }

private:
    struct Member {
        std::int64_t cx, cy;
        std::size_t position;
    };

    // floor(v / width), within +-2^41 here.
    std::int64_t cell(double v) const {
        if (single_) return 0;
        const double q = v / width_;
        const auto k = static_cast<std::int64_t>(q);  // toward zero
        return static_cast<double>(k) > q ? k - 1 : k;
    }
    std::size_t bucket(std::int64_t cx, std::int64_t cy) const {
        std::uint64_t k = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
        k ^= k >> 31;
        return static_cast<std::size_t>(k) & mask_;
    }

    double reach_ = 1.0, width_ = 2.0;
    bool single_ = false;
    std::size_t mask_ = 0;
    std::vector<Member> members_, placed_;
    std::vector<std::size_t> start_, end_;  // bucket b: members_[start_[b], end_[b])
};

}  // namespace mttk::detail
