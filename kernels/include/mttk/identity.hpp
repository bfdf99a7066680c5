// Identity metrics of a tracking result against ground truth: how well one
// fixed assignment of result tracks to ground-truth tracks explains every
// frame.
//
// Tracks are target-major (see tracks.hpp): the ground truth is Ng-by-Fg,
// the result Nr-by-F, F <= Fg, full or compressed-column in any mix; frames
// 0 .. F-1 count.
#pragma once

#include <cstddef>

#include "mttk/status.hpp"
#include "mttk/tracks.hpp"

namespace mttk {

struct IdentityInput {
    TrackView gt;   // Ng-by-Fg
    TrackView res;  // Nr-by-F
    double td;      // distance threshold, >= 0 (Inf allowed)
};

struct IdentityResult {
    double IDF1, IDP, IDR, IDTP, IDFN, IDFP;
    // Ng entries or null: the 1-based result target assigned to each
    // ground-truth target, 0 for none.
    double* match;
};

// With m(i, j) the number of frames in which ground-truth target i and
// result target j are both present and within td (DistanceLimit,
// distance.hpp), IDTP is the
// largest sum of m over a one-to-one assignment of ground-truth to result
// targets, found exactly on the sparse graph of pairs with m > 0. Then
//   IDFN = ground-truth presences - IDTP,   IDFP = result presences - IDTP,
//   IDP = IDTP/(IDTP + IDFP),   IDR = IDTP/(IDTP + IDFN),
//   IDF1 = 2 IDTP/(2 IDTP + IDFP + IDFN),
// in IEEE arithmetic (no presences at all give NaN). Pairs with m = 0 are
// never assigned. Working memory grows with the presences (or Ng + Nr where
// that is not much more), the targets of a frame and the pairs that ever
// come within td; kNoMemory reports that it could not be had.
Status identityAudit(const IdentityInput& in, IdentityResult& out);

}  // namespace mttk
