// The tracking engine's shared pieces: the scene (detections in compact
// rows, in the plane of person heights), the set of tracks, the energy of
// all or some of them, the linker, the moves and the minimiser. Private to
// the kernels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "mttk/occlusion.hpp"

namespace mttk::track {

// The energy's weights (mttk/track.hpp states how each is set).
struct Weights {
    double detectionScale, occlusion, dynamic, exclusion, exclusionScale, persistence, borderScale,
        trackCost;
    bool callback;
};

// The gate from one frame to the next, in person heights, of the linker and
// of every move: 0.5 at 25 frames a second or more, widening as the square
// root of the time between frames below that, as the error of a
// constant-velocity prediction grows with the time it bridges (PETS09-S2L1's
// 7 frames a second: 0.94). Across a gap the moves add the distance a person
// walks at the scene's speed.
inline double frameGate(double fps) { return 0.5 * std::sqrt(std::max(1.0, 25 / fps)); }
// Boxes whose heights differ by more than this factor are not one person
// from one frame to another (people at different depths), in the linker and
// in every move.
constexpr double kHeightRatio = 1.4;

// localEnergy's working memory, kept with the scene so that the many calls
// the moves make do not each take their own (a scene is worked on by one
// thread at a time).
struct LocalWork {
    std::vector<double> visible, rx, ry, ox, oy, v0, v1;
    std::vector<std::size_t> visibleAt, here;
    OcclusionWork occ;
};

// The detections, row by row. Rows are frames, numbered compactly: a run
// of frames without detections that no track can bridge (longer than
// maxGap + 1 frames) is one row, and frameOfRow gives each row's frame, so
// that every gap is measured in frames (frames()). Row t's detections are
// the indices rowStart[t] .. rowStart[t+1]-1, in the order of the file. Per detection: its bottom
// centre in pixels (px, py), in the plane (u, v; both 0 where the box has no
// height, which the detection term reads as an empty slot), its weight s in
// the energy, its raw score, and its box's height and width in pixels.
struct Scene {
    std::size_t rows = 0;
    std::vector<std::size_t> rowStart;
    std::vector<double> frameOfRow;
    std::vector<double> px, py, u, v, s, score, h, w;
    std::vector<char> present;
    double area[4] = {0, 0, 0, 0};
    Weights wt{};
    OcclusionParams model{0.25, 0.2, 0.9};
    double fps = 25.0;
    double speed = 1.5;  // plane units a second that the gates allow
    std::size_t maxGap = 1;
    mutable LocalWork work;

    std::size_t count(std::size_t t) const { return rowStart[t + 1] - rowStart[t]; }
    // The frames from row a to row b (negative when b comes first).
    double frames(std::size_t a, std::size_t b) const { return frameOfRow[b] - frameOfRow[a]; }
    std::size_t rowOf(std::size_t d) const;
};

// A track: its span of rows [first, last] (empty when first > last), its
// positions on every row of the span, and the detections it took (rows
// ascending, with their detection indices).
struct Track {
    std::size_t first = 1, last = 0;
    std::vector<double> x, y;
    std::vector<std::size_t> rows, dets;
    bool empty() const { return first > last; }
    std::size_t length() const { return empty() ? 0 : last - first + 1; }
};

// The tracks in order, and for each row the tracks whose span covers it.
struct TrackSet {
    std::vector<Track> tracks;
    std::vector<std::vector<std::size_t>> atRow;

    void rebuild(std::size_t rows);
    // Replaces track i by t, keeping atRow up to date.
    void replace(std::size_t i, Track t);
    void append(Track t);
    // Drops the empty tracks, keeping the others' order.
    void compact(std::size_t rows);
};

// The path through the detections `dets` (rows ascending) that minimises
// the quadratic approximation of its own detection and dynamic terms around
// them: a banded linear system; rows between detections are carried by the
// dynamic term alone (filled linearly when the path is shorter than three
// rows or the dynamic weight is 0).
Track buildTrack(const Scene& sc, const std::vector<std::size_t>& rows,
                 const std::vector<std::size_t>& dets);

// The whole energy of tracks on fixed spans (empty ones skipped), for many
// positions, as L-BFGS asks for it: the StateVector's layout (track by
// track, frame by frame, x then y) and each row's tracks are worked out
// once, and the working arrays kept. Throws std::bad_alloc when memory runs
// out.
class WholeEnergy {
public:
    WholeEnergy(const Scene& sc, const std::vector<Track>& tracks);
    // The tracks' positions as a StateVector, and back.
    std::vector<double> state(const std::vector<Track>& tracks) const;
    void positions(const double* state, std::vector<Track>& tracks) const;
    // The energy at `state`, with its gradient where `gradient` is not null
    // (the state's length; every entry is written).
    double operator()(const double* state, double* gradient);

private:
    const Scene& sc_;
    std::vector<std::size_t> at_, first_, rowStart_, entry_;
    std::size_t used_ = 0, most_ = 0, longest_ = 0;
    // Per position: the coordinates and the detection term. Per row (room
    // for the most crowded): positions, gradient indices, the detection
    // term's values and gradient pairs, the occlusion model's results. Per
    // track (room for the longest): the dynamic and persistence gradients.
    // The exclusion gradient over the whole state.
    std::vector<double> xs_, ys_, ev_, rx_, ry_, rp_, re_, rgx_, rgy_, rv_, rdx_, rdy_, tm_, tp_,
        gx_, scratch_;
    OcclusionWork occ_;
};

// The whole energy of the tracks, once, with its gradient when `gradient`
// is not null.
double fullEnergy(const Scene& sc, const std::vector<Track>& tracks, double* gradient);

// The energy of the candidate tracks among the set's others (every
// non-empty track but those of index skip1 and skip2): their own terms and
// the change they bring to the exclusion and occlusion terms of the frames
// they cover, so that the difference of two calls is the change of the
// whole energy.
constexpr std::size_t kNoTrack = static_cast<std::size_t>(-1);
double localEnergy(const Scene& sc, const std::vector<const Track*>& cands, const TrackSet& set,
                   std::size_t skip1 = kNoTrack, std::size_t skip2 = kNoTrack);

// Links detections frame to frame (see linkDetections in track/linker.cpp):
// usable marks the detections it may take, x and y their positions, heights
// (or null) their sizes for a gate measured in heights with a height ratio.
struct LinkOptions {
    double gate, ratio, smoothing;
    std::size_t maxGap, minLength;
    // Scores (as placed in their range) below this extend tracks but start
    // none.
    double confident;
};
struct Linked {
    std::vector<std::size_t> rows, dets;
};
std::vector<Linked> linkDetections(const Scene& sc, const double* x, const double* y,
                                   const double* heights, const std::vector<char>& usable,
                                   const LinkOptions& o);

// Removes tracks whose removal lowers the energy, worst first; with
// `screen`, only those whose detections do not plainly pay for them.
std::size_t removeTracks(const Scene& sc, TrackSet& set, bool screen);

// One round of moves, in the order split, extend, merge, shrink, remove,
// add; returns the number accepted.
std::size_t applyMoves(const Scene& sc, TrackSet& set);

// L-BFGS with a weak Wolfe line search: minimises f from x (in place) and
// returns the value reached. f(x, gradient) returns the value and writes
// every entry of the gradient (it gets x's length, with any contents).
struct LbfgsOptions {
    std::size_t maxIterations = 200, memory = 7;
    double functionTolerance = 1e-9, gradientTolerance = 1e-6;
};
// L-BFGS's working memory, kept from one minimisation to the next so that
// its vectors (the remembered steps above all) are not taken afresh, and
// their pages faulted in again, each time.
struct LbfgsWork {
    struct Pair {
        std::vector<double> s, y;
        double sy, yy, rho;  // s'y, y'y and 1 / (s'y), summed once
    };
    std::deque<Pair> pairs;
    std::vector<Pair> spare;
    std::vector<double> g, d, q, gn, xa, ga, alpha;
};
using LbfgsFn = std::function<double(const std::vector<double>&, std::vector<double>&)>;
double lbfgs(const LbfgsFn& f, std::vector<double>& x, const LbfgsOptions& o, LbfgsWork& work);
double lbfgs(const LbfgsFn& f, std::vector<double>& x, const LbfgsOptions& o);

// L-BFGS over every position of the tracks (15 iterations at most).
void minimiseTracks(const Scene& sc, std::vector<Track>& tracks, LbfgsWork& work);
void minimiseTracks(const Scene& sc, std::vector<Track>& tracks);

}  // namespace mttk::track
