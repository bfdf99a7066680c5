// The trajectory state layout shared by the trajectory plug-ins.
//
// X and Y are F-by-N column-major TrackMatrices (rows frames, columns
// targets). The StateIndexMatrix holds, at element e = (t-1) + (i-1)*F, the
// 1-based StateVector position p of x(t, i); y(t, i) is at p + 1, and 0 marks
// an absent target. Index entries are truncated toward zero, so any entry in
// (-1, 1) means absent.
#pragma once

#include <cstddef>

namespace mttk {

// Returned by the validators when every entry is usable.
inline constexpr std::size_t kAllValid = static_cast<std::size_t>(-1);

// The first linear position e < count whose entry index[e] is neither absent
// (-1 < v < 1) nor a position whose x and y both lie in a state of
// stateLength elements (1 <= trunc(v) <= stateLength - 1). NaN is never
// valid. Returns kAllValid when every entry is usable.
std::size_t findBadStateIndex(const double* index, std::size_t count, std::size_t stateLength);

// For every e < count with p = trunc(index[e]) != 0:
//   X[e] = state[p - 1], Y[e] = state[p]     (p is 1-based)
// Entries with p = 0 are left as they are (the caller passes zero-filled
// results). Y may be null when the caller does not want it. The index must
// have passed findBadStateIndex for the same state length.
void unpackState(const double* state, const double* index, std::size_t count, double* X, double* Y);

// TrackSpans: an N-by-2 column-major matrix; row i holds first_i and last_i,
// the 1-based first and last frame of target i, truncated toward zero. The
// StateVector holds 2*(last_i - first_i + 1) entries for target i, targets
// in column order.

// The first row i < N whose span is not 1 <= trunc(first) <= trunc(last) <= F
// (NaN never valid), or kAllValid. When every row is valid, stateLength
// receives the StateVector length sum_i 2*(last_i - first_i + 1).
std::size_t findBadSpan(const double* spans, std::size_t N, std::size_t F,
                        std::size_t& stateLength);

// The first linear position e < count where the target is present
// (X[e] != 0, NaN counts as present) and index[e] is not a position p with
// 1 <= trunc(p) <= gradientLength - 1, or kAllValid.
std::size_t findBadPresentIndex(const double* X, const double* index, std::size_t count,
                                std::size_t gradientLength);

}  // namespace mttk
