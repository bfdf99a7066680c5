// Dense numbers for the targets that appear in a set of tracks, so that the
// evaluation kernels keep per-target state for those targets only, not for
// every row of a mostly empty (sparse) matrix. Private to the evaluation
// kernels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "mttk/tracks.hpp"

namespace mttk::detail {

class TargetIds {
public:
    // Numbers the targets of v present in frames 0 .. frames-1. Where the
    // rows are few next to the entries stored in those frames (always, for
    // a full matrix with frames), row i keeps number i (no memory);
    // otherwise the present rows, ascending, are numbered 0, 1, ... (memory
    // and time linear in the entries, a binary search per look-up).
    void build(const TrackView& v, std::size_t frames) {
        const TrackMatrix& x = v.x;
        rows_.clear();
        direct_ = true;
        count_ = frames == 0 ? 0 : x.rows;
        if (!x.compressed() || x.rows <= 2 * x.colStart[frames] + kDirectRows) return;
        direct_ = false;
        rows_.reserve(x.colStart[frames]);
        for (std::size_t p = 0; p < x.colStart[frames]; ++p)
            if (x.values[p] != 0.0) rows_.push_back(x.rowIndex[p]);
        std::sort(rows_.begin(), rows_.end());
        rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
        count_ = rows_.size();
    }

    // How many numbers there are.
    std::size_t count() const { return count_; }

    // The number of row i, which must be present in some frame counted.
    std::size_t of(std::size_t i) const {
        return direct_ ? i
                       : static_cast<std::size_t>(std::lower_bound(rows_.begin(), rows_.end(), i) -
                                                  rows_.begin());
    }

    // The row numbered k.
    std::size_t row(std::size_t k) const { return direct_ ? k : rows_[k]; }

private:
    // Compressed matrices of up to this many rows beyond twice their stored
    // entries are numbered directly.
    static constexpr std::size_t kDirectRows = 1024;

    bool direct_ = true;
    std::size_t count_ = 0;
    std::vector<std::size_t> rows_;
};

}  // namespace mttk::detail
