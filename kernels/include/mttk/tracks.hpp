// Target-major track matrices, full or compressed-column, as the evaluation
// reads them: row i is target i, column t frame t. A target is present in a
// frame where its x is stored and not 0 (NaN counts as present); an entry
// that is not stored is 0, so absent.
#pragma once

#include <cstddef>

namespace mttk {

// A rows-by-cols matrix of doubles. Full: values holds rows*cols entries,
// column-major, and the index arrays are null. Compressed-column: the
// stored entries of column t are values[colStart[t] .. colStart[t+1]-1]
// with their rows in rowIndex, ascending; everything else is 0.
struct TrackMatrix {
    std::size_t rows = 0, cols = 0;
    const double* values = nullptr;
    const std::size_t* rowIndex = nullptr;
    const std::size_t* colStart = nullptr;  // cols + 1 entries
    bool compressed() const { return colStart != nullptr; }
};

// A target present in a frame, with its coordinates.
struct PresentTarget {
    std::size_t index;
    double x, y;
};

// The x and y coordinates of a set of tracks. y is read at the same linear
// position (i + t*rows of x) as x; it may be of another shape or kind, as
// long as it has that many elements.
struct TrackView {
    TrackMatrix x, y;
    std::size_t targets() const { return x.rows; }
    std::size_t frames() const { return x.cols; }

    // Frame t's present targets in ascending index order, written to out
    // (room for mostPresent() of them); returns their number. Costs
    // O(rows) for a full x, O(stored entries of the column) plus the y
    // look-ups for a compressed one.
    std::size_t present(std::size_t t, PresentTarget* out) const;

    // An upper bound on the present targets of any frame: rows for a full
    // x, the most entries stored in a column for a compressed one.
    std::size_t mostPresent() const;

    // The number of presences in frames 0 .. frames-1.
    std::size_t presences(std::size_t frames) const;
};

}  // namespace mttk
