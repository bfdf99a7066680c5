// The detection term of the tracker's energy.
#pragma once

#include <cstddef>

#include "mttk/state.hpp"

namespace mttk {

// TrackSpans as the detection term walks them: a target with last < first
// takes no positions; every other target needs 1 <= first, last <= F and
// last <= R (the rows of the detection tables). Entries are truncated toward
// zero and must be finite and fit in 32 bits. Returns the first bad row, or
// kAllValid; then walkLength receives 2 * sum (last - first + 1) over the
// targets with last >= first.
std::size_t findBadDetectionSpan(const double* spans, std::size_t N, std::size_t F, std::size_t R,
                                 std::size_t& walkLength);

// The detection tables: R-by-D, row t is frame t, column k slot k. A slot is
// present where DX != 0 (NaN counts as present); DY and DS are read only
// there, at the same linear position.
struct Detections {
    const double* DX;
    const double* DY;
    const double* DS;
    std::size_t R, D;
};

// The occlusion arrays that the term reads, F-by-N column-major: A1 is added
// to the energy and A3, A4 to the x and y gradient components, each scaled by
// lambda. A null A1 stands for all ones and a null A3 or A4 for all zeros,
// the default arrays, with the same arithmetic (lambda * 1.0, lambda * 0.0).
struct Occlusions {
    const double* A1;
    const double* A3;
    const double* A4;
};

// E = sum over targets i with last >= first, frames t = first..last of
//       (S(t, i) + lambda A1(t, i)),
//     S(t, i) = -sum over present slots k of DS(t,k) s^2 / W,
//     W = (DX(t,k) - X(t,i))^2 + (DY(t,k) - Y(t,i))^2 + s^2,
// accumulated slot by slot into S, then frame by frame, target by target.
// gradient (or null), walked pair by pair over the same frames, gets
//   -sum_k 2 s^2 DS(t,k) dx / W^2 + lambda A3(t,i)   (x; y alike with dy, A4)
// with the detection addends in slot order and the occlusion addend last.
// The gradient must hold the walk and arrive zero-filled.
double evidenceFit(const double* X, const double* Y, std::size_t F, std::size_t N,
                   const Detections& det, double s, double lambda, const double* spans,
                   const Occlusions& occ, double* gradient);

// The same term for n targets in one frame at (x_j, y_j), against that
// frame's D slots, slot k at DX[k * stride] (DY, DS alike): value[j] =
// S_j + lambda A1[j] and, where gx is not null, gx[j] and gy[j] the
// gradient pair, each summed slot by slot as evidenceFit sums them, so
// that the results equal evidenceFit's bit for bit. occ is indexed by j.
// The targets are independent, so the work on them runs side by side.
void evidenceFrame(const double* x, const double* y, std::size_t n, const double* DX,
                   const double* DY, const double* DS, std::size_t D, std::size_t stride, double s,
                   double lambda, const Occlusions& occ, double* value, double* gx, double* gy);

}  // namespace mttk
