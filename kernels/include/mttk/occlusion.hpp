// The occlusion model: how much of every target the targets in front of it
// hide, and how that changes as they move.
#pragma once

#include <cstddef>
#include <memory>

#include "mttk/status.hpp"

namespace mttk {

// The model's parameters, in the units of X and Y: the footprint half-width
// sigma along x (> 0), the width tau over which "in front" switches over
// along y (> 0), and the largest share one target can hide, strength
// (0 <= strength < 1, so that every visibility stays positive).
struct OcclusionParams {
    double sigma, tau, strength;
};

// The six F-by-N column-major results. They must arrive zero-filled; V is
// set to 1 and the present targets' elements are written. All but V may be
// null together: then only the visibilities are worked out (the same
// values), which spares the derivatives' work. With dEdx and dEdy given,
// occluder and the pair dVdx, dVdy may each be null, and are then not
// worked out.
struct OcclusionResults {
    double* V;         // visibility
    double* occluder;  // 1-based target that hides most, 0 for none above 1 %
    double* dEdx;      // d(sum_i V(t,i)) / dX(t,j), the sum over present i
    double* dEdy;      // likewise in Y(t,j)
    double* dVdx;      // dV(t,i) / dX(t,i)
    double* dVdy;      // dV(t,i) / dY(t,i)
};

// Target i is present in frame t when X(t,i) != 0. Target j hides the share
//   o_ij = strength exp(-(x_i - x_j)^2 / (2 sigma^2)) / (1 + exp((y_i - y_j) / tau))
// of target i, and V(t,i) = prod over present j != i of (1 - o_ij); absent
// targets get V = 1, no occluder and zero derivatives. A frame in which a
// present target has a non-finite x or y gets NaN in V and the derivatives
// of all its present targets, and no occluders. Pairs further apart along x
// than sigma sqrt(2 ln(strength 2^54)) are skipped: their o_ij is below
// 2^-54, so 1 - o_ij rounds to 1. Among equal largest shares the lowest
// target index is the occluder. Returns kNoMemory, with the results
// incomplete, when working memory could not be had.
Status occlusionModel(const double* X, const double* Y, std::size_t F, std::size_t N,
                      const OcclusionParams& p, const OcclusionResults& r);

// The model's working memory, kept by a caller that runs it many times so
// that each run need not take its own.
class OcclusionWork {
public:
    OcclusionWork();
    ~OcclusionWork();
    OcclusionWork(OcclusionWork&&) noexcept;
    OcclusionWork& operator=(OcclusionWork&&) noexcept;
    // What it holds, defined (and used) by the model's source alone.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The same, with that working memory.
Status occlusionModel(const double* X, const double* Y, std::size_t F, std::size_t N,
                      const OcclusionParams& p, const OcclusionResults& r, OcclusionWork& work);

// Two runs of the model on one frame in one: V receives the visibilities
// of the n targets at (x, y), and V0 those of targets m .. n-1 without the
// first m, each equal bit for bit to occlusionModel's on those targets;
// each pair of targets from m on has its shares worked out once for both.
// Returns kNoMemory when working memory could not be had.
Status occlusionVisibilities(const double* x, const double* y, std::size_t n, std::size_t m,
                             const OcclusionParams& p, double* V, double* V0, OcclusionWork& work);

// The model's reach along x, sigma sqrt(2 ln(strength 2^54)): the model
// skips every pair at least this far apart, so a target's results depend
// only on the targets nearer than this, and are the same, bit for bit,
// whichever farther targets are present.
double occlusionReach(const OcclusionParams& p);

}  // namespace mttk
