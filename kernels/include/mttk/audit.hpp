// The CLEAR MOT evaluation of a tracking result against ground truth.
//
// Tracks are target-major (see tracks.hpp): the ground truth is Ng-by-Fg,
// the result Nr-by-F, F <= Fg, full or compressed-column in any mix. A
// target is present in a frame where its x is not 0 (NaN counts as
// present); y is never tested.
#pragma once

#include <cstddef>

#include "mttk/status.hpp"
#include "mttk/tracks.hpp"

namespace mttk {

struct AuditInput {
    TrackView gt;   // Ng-by-Fg
    TrackView res;  // Nr-by-F: F frames are walked
    double td;      // distance threshold
};

// A per-frame result matrix (rows-by-F), written only where the caller
// asks for it: full (column-major, zero-filled on entry) or compressed
// columns (rowIndex and values with room for capacity entries, colStart
// for F + 1; only entries that are not 0 are stored). With neither, it is
// not made at all.
struct FrameMatrix {
    double* full = nullptr;
    std::size_t* rowIndex = nullptr;
    double* values = nullptr;
    std::size_t* colStart = nullptr;
    std::size_t capacity = 0;
};

// The results of trackaudit.
struct AuditResult {
    double MOTA, MOTP, missRate, falsePositiveRate, mismatchRate, mismatchesPerTargetFrame;
    double misses, falsePositives, mismatches;
    double mostlyTracked, partiallyTracked, mostlyLost;
    double recall, precision, falseAlarmsPerFrame, MOTAL;
    // Ng-by-F: the 1-based partner of target i in frame t, 0 for none.
    FrameMatrix correspondences;
    // Nr-by-F: column t lists frame t's false positives, 1-based,
    // ascending, from the first row down.
    FrameMatrix falsePositiveIds;
    // Ng-by-F: column t lists frame t's match distances by ground-truth
    // index, from the first row down.
    FrameMatrix matchDistances;
};

// Walks the frames in order, matching ground truth and result greedily
// within td, and fills every result:
//
// Frame t: the carry-over keeps each pair of frame t-1 whose two targets
// are present and within |td| (DistanceLimit, distance.hpp); then, when
// td > 0, the remaining present targets are paired greedily, closest pair
// first (by dx^2 + dy^2, ties to the lower ground-truth, then result index),
// taking only pairs within td.
// Present results left unpaired are false positives, unpaired present
// ground truth are misses. From frame 2 (0-based) on, a matched target that
// was present in frame t-1 counts an identity switch when its partner
// differs from its last partner before t. A target is mostly tracked when
// matched in more than 80 % of its present frames, mostly lost below 20 %,
// partially tracked in between (both inclusive).
//
// The walk costs O(F + presences) on compressed tracks (times log of the
// targets that appear when they are far fewer than the rows),
// O(F * (Ng + Nr)) on full ones, plus the greedy pairing; its working
// memory is linear in the presences, or in Ng + Nr where that is not much
// more, plus the targets of one frame. The greedy
// pairing of a crowded frame follows chains of nearest free partners,
// found in grids of cells about td wide, and pairs two targets when each is
// the other's nearest. Working memory comes from the heap and is released before
// returning; kNoMemory reports that it could not be had (the results are
// then incomplete).
Status auditTracks(const AuditInput& in, AuditResult& out);

}  // namespace mttk
