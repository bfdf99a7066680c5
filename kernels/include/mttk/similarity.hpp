// One per-frame similarity between ground truth and result, which every
// evaluation metric (CLEAR MOT, identity, HOTA) thresholds in its own way.
// Points (a distance turned into a similarity) and boxes (overlap) both
// become this one form, so each metric is written once.
#pragma once

#include <cstddef>

namespace mttk {

// F frames. Frame t holds the ground-truth detections gtStart[t] ..
// gtStart[t+1]-1 and the result detections resStart[t] .. resStart[t+1]-1;
// gtId[k] (< gtIds) and resId[k] (< resIds) are the 0-based track ids of
// those detections, each id at most once in a frame. The candidate pairs of
// frame t are pairStart[t] .. pairStart[t+1]-1: pairGt[p] and pairRes[p] are
// detection positions (global, into gtId and resId, inside frame t) and
// pairSim[p] in (0, 1] their similarity. A pair that is not listed has
// similarity 0.
struct SimilarityFrames {
    std::size_t frames = 0;
    std::size_t gtIds = 0, resIds = 0;
    const std::size_t* gtStart = nullptr;  // frames + 1 entries
    const std::size_t* gtId = nullptr;
    const std::size_t* resStart = nullptr;  // frames + 1 entries
    const std::size_t* resId = nullptr;
    const std::size_t* pairStart = nullptr;  // frames + 1 entries
    const std::size_t* pairGt = nullptr;
    const std::size_t* pairRes = nullptr;
    const double* pairSim = nullptr;
};

}  // namespace mttk
