#include "mttk/tracks.hpp"

#include <algorithm>

namespace mttk {

namespace {

// Element k (column-major) of a compressed matrix: a binary search in its
// column.
double storedAt(const TrackMatrix& m, std::size_t k) {
    const std::size_t col = k / m.rows, row = k % m.rows;
    const std::size_t* first = m.rowIndex + m.colStart[col];
    const std::size_t* last = m.rowIndex + m.colStart[col + 1];
    const std::size_t* p = std::lower_bound(first, last, row);
    return p != last && *p == row ? m.values[p - m.rowIndex] : 0.0;
}

}  // namespace

namespace {

// y of target i in frame t, for the present targets in ascending order:
// a direct read when y is full, a walk along its column when it is
// compressed with the rows of x, a search otherwise.
struct FullY {
    const double* column;
    double operator()(std::size_t i) { return column[i]; }
};
struct ColumnY {
    const TrackMatrix& y;
    std::size_t p, end;
    double operator()(std::size_t i) {
        while (p < end && y.rowIndex[p] < i) ++p;
        return p < end && y.rowIndex[p] == i ? y.values[p] : 0.0;
    }
};
struct SearchedY {
    const TrackMatrix& y;
    std::size_t base;
    double operator()(std::size_t i) { return storedAt(y, base + i); }
};

template <class YOf>
std::size_t collect(const TrackMatrix& x, std::size_t t, YOf yOf, PresentTarget* out) {
    std::size_t n = 0;
    if (x.compressed()) {
        for (std::size_t p = x.colStart[t]; p < x.colStart[t + 1]; ++p)
            if (x.values[p] != 0.0) {
                const std::size_t i = x.rowIndex[p];
                out[n++] = {i, x.values[p], yOf(i)};
            }
    } else {
        const double* column = x.values + t * x.rows;
        for (std::size_t i = 0; i < x.rows; ++i)
            if (column[i] != 0.0) out[n++] = {i, column[i], yOf(i)};
    }
    return n;
}

}  // namespace

std::size_t TrackView::present(std::size_t t, PresentTarget* out) const {
    if (x.rows == 0) return 0;  // then y may have no columns at all
    const std::size_t base = t * x.rows;
    if (!y.compressed()) return collect(x, t, FullY{y.values + base}, out);
    if (y.rows == x.rows) return collect(x, t, ColumnY{y, y.colStart[t], y.colStart[t + 1]}, out);
    return collect(x, t, SearchedY{y, base}, out);
}

std::size_t TrackView::mostPresent() const {
    if (!x.compressed()) return x.rows;
    std::size_t most = 0;
    for (std::size_t t = 0; t < x.cols; ++t)
        most = std::max(most, x.colStart[t + 1] - x.colStart[t]);
    return most;
}

std::size_t TrackView::presences(std::size_t frames) const {
    std::size_t count = 0;
    if (x.compressed()) {
        for (std::size_t p = 0; p < x.colStart[frames]; ++p) count += x.values[p] != 0.0;
    } else {
        for (std::size_t k = 0; k < x.rows * frames; ++k) count += x.values[k] != 0.0;
    }
    return count;
}

}  // namespace mttk
