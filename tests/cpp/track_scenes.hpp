// Ground truth and tracking results for the evaluation tests: scenes held
// as full target-major matrices, their compressed-column copies, and random
// scenes that hit the corners.
#pragma once

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mttk/tracks.hpp"

namespace mttk::testing {

// Ground truth and result, target-major (row = target, column = frame).
struct Sequence {
    std::size_t Ng, Nr, F, Fg;
    std::vector<double> Xgt, Ygt, Xres, Yres;
    Sequence(std::size_t ng, std::size_t nr, std::size_t f)
        : Ng(ng), Nr(nr), F(f), Fg(f), Xgt(ng * f), Ygt(ng * f), Xres(nr * f), Yres(nr * f) {}
    void gt(std::size_t i, std::size_t t, double x, double y) {
        Xgt[i + t * Ng] = x;
        Ygt[i + t * Ng] = y;
    }
    void res(std::size_t j, std::size_t t, double x, double y) {
        Xres[j + t * Nr] = x;
        Yres[j + t * Nr] = y;
    }
};

inline mttk::TrackMatrix fullMatrix(const std::vector<double>& v, std::size_t rows,
                                    std::size_t cols) {
    mttk::TrackMatrix m;
    m.rows = rows;
    m.cols = cols;
    m.values = v.data();
    return m;
}

// The ground truth and the result of a scene as full tracks.
inline mttk::TrackView gtView(const Sequence& s) {
    return {fullMatrix(s.Xgt, s.Ng, s.Fg), fullMatrix(s.Ygt, s.Ng, s.Fg)};
}
inline mttk::TrackView resView(const Sequence& s) {
    return {fullMatrix(s.Xres, s.Nr, s.F), fullMatrix(s.Yres, s.Nr, s.F)};
}

// A full matrix in compressed columns: its entries that are not 0, and
// explicitly stored zeros where `storeZero` says so. With spacing > 1, row
// i becomes row i * spacing + 1 of a matrix of rows * spacing + 2 rows: a
// tall, mostly empty copy.
struct Compressed {
    std::vector<double> values;
    std::vector<std::size_t> rowIndex, colStart;
    mttk::TrackMatrix matrix;
    Compressed(const std::vector<double>& full, std::size_t rows, std::size_t cols,
               std::mt19937* storeZero = nullptr, std::size_t spacing = 1) {
        colStart.push_back(0);
        for (std::size_t t = 0; t < cols; ++t) {
            for (std::size_t i = 0; i < rows; ++i) {
                const double v = full[i + t * rows];
                if (v == 0.0 && (storeZero == nullptr || (*storeZero)() % 4 != 0)) continue;
                values.push_back(v);
                rowIndex.push_back(spacing == 1 ? i : i * spacing + 1);
            }
            colStart.push_back(values.size());
        }
        matrix.rows = spacing == 1 ? rows : rows * spacing + 2;
        matrix.cols = cols;
        matrix.values = values.data();
        matrix.rowIndex = rowIndex.data();
        matrix.colStart = colStart.data();
    }
};

// Random scenes built to hit the corners: coordinates on a coarse grid (so
// distances tie, also exactly at td), NaN and infinite coordinates, x = 0
// with y != 0, targets that vanish and return, results that swap. Crowded
// ones (up to 90 targets a frame) take the heap and grid of the greedy
// stage, with coordinates that fall in many cells, or far apart.
inline Sequence randomSequence(std::mt19937& rng, std::size_t maxTargets, double spread) {
    const std::size_t Ng = rng() % (maxTargets + 1), Nr = rng() % (maxTargets + 1);
    const std::size_t F = maxTargets > 10 ? 1 + rng() % 4 : rng() % 12;
    Sequence s(Ng, Nr, F);
    s.Fg = F + rng() % 2;
    s.Xgt.resize(Ng * s.Fg);
    s.Ygt.resize(Ng * s.Fg);
    const bool huge = rng() % 10 == 0;
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    const auto coord = [&] {
        const auto k = rng() % 40;
        if (k == 0) return kNaN;
        if (k == 1) return rng() % 2 ? kInf : -kInf;
        if (k == 2) return 0.0;  // absent when it is x
        const double v = std::floor(static_cast<double>(rng() % 1000) / 1000.0 * spread) -
                         std::floor(spread / 2);
        return (k == 3 ? v + 0.5 : v) * (huge ? 1e17 : 1.0);
    };
    for (double& v : s.Xgt) v = coord();
    for (double& v : s.Ygt) v = coord();
    for (double& v : s.Xres) v = coord();
    for (double& v : s.Yres) v = coord();
    return s;
}

}  // namespace mttk::testing
