// Points as the per-frame similarity of similarity.hpp: a ground-truth point
// and a result point d apart have similarity S = 1 - d / (2 td), listed
// where it is above 0, that is for d < 2 td.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "mttk/similarity.hpp"
#include "mttk/status.hpp"
#include "mttk/tracks.hpp"

namespace mttk {

namespace detail {
class CellGrid;
}

// A listed pair of one frame: positions into that frame's ground-truth and
// result points, and their similarity in (0, 1].
struct PointPair {
    std::size_t gt, res;
    double sim;
};

struct SimilarityStore;

// Finds one frame's pairs, reusing its working memory from frame to frame.
// S = 1 - d / (2 td) with d the Euclidean distance, computed without
// overflow or underflow; a pair is listed where S > 0. Coincident points
// have S = 1 (also with td = 0); with td infinite every pair of finite
// points has S = 1; a point with a coordinate that is not finite is near
// nothing.
class PointPairFinder {
public:
    explicit PointPairFinder(double td);
    ~PointPairFinder();
    PointPairFinder(const PointPairFinder&) = delete;
    PointPairFinder& operator=(const PointPairFinder&) = delete;

    // Appends the listed pairs of gt[0..ng) x res[0..nr) to out, ordered by
    // gt position, then res position. Throws std::bad_alloc.
    void find(const PresentTarget* gt, std::size_t ng, const PresentTarget* res, std::size_t nr,
              std::vector<PointPair>& out);
    // The number of pairs find would append.
    std::size_t count(const PresentTarget* gt, std::size_t ng, const PresentTarget* res,
                      std::size_t nr);
    // Appends the pairs find would append to out's pair arrays, the
    // positions offset by g0 and r0.
    void append(const PresentTarget* gt, std::size_t ng, const PresentTarget* res, std::size_t nr,
                std::size_t g0, std::size_t r0, SimilarityStore& out);

private:
    // Calls emit(a, b, s) for each listed pair, in find's order where
    // ordered is set, else in any order.
    template <class Emit>
    void each(const PresentTarget* gt, std::size_t ng, const PresentTarget* res, std::size_t nr,
              bool ordered, Emit emit);

    double td_;
    std::unique_ptr<detail::CellGrid> grid_;
    std::vector<std::size_t> all_;
    std::vector<PointPair> row_;  // one ground-truth point's pairs, to be ordered
};

// Owns the arrays behind a SimilarityFrames.
struct SimilarityStore {
    std::size_t frames = 0, gtIds = 0, resIds = 0;
    std::vector<std::size_t> gtStart, gtId, resStart, resId, pairStart, pairGt, pairRes;
    std::vector<double> pairSim;
    SimilarityFrames view() const;
};

// The similarity of point tracks (target-major, see tracks.hpp) over frames
// 0 .. res.frames()-1, which gt must cover: track ids are target rows.
// kNoMemory: the store could not be had.
Status pointSimilarity(const TrackView& gt, const TrackView& res, double td, SimilarityStore& out);

}  // namespace mttk
