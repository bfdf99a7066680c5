// The tracker: a MOT detection file to a MOT result file of boxes, by
// minimising the tracker's energy over the set of tracks and their paths.
//
// The energy lives in a plane measured in person heights: a ground model
// h(y) = a y + b is fitted to the boxes (height against the bottom edge y; a
// constant height when no such trend holds), a bottom point (x, y) maps to
// v = log(h(y)) / a (v = y / b for a constant height) and u = (x - cx) / the
// median height. There
//
//   E = detection + dynamic * smoothPath + exclusion * crowdPush
//       + persistence * edgeLife + trackCost * (number of tracks)
//
// with the kernels of mttk/energy.hpp and mttk/evidence.hpp (and the
// occlusion model of mttk/occlusion.hpp with the Occlusion option):
//   detection    evidenceFit with s = DetectionScale and lambda = MissCost;
//   dynamic      (noise / s)^2 / motion, noise and motion fitted to the
//                second differences of the starting tracks at lags 1 to 4
//                (their variance is 6 noise^2 + motion L^3);
//   exclusion    0.02, scale 0.2 heights;
//   persistence  0.2 MissCost FrameRate, over the image's extent, border
//                0.5 heights;
//   trackCost    MissCost FrameRate TrackCost.
// Scores count by their place in the file's range, (score - lowest) /
// (highest - lowest), so a file's scores scaled or shifted give the same
// tracks; MinScore and ScoreFloor are fractions of that range.
// Starting tracks come from a frame-to-frame linker (gated in box heights,
// 0.5 at 25 frames a second and more, widening as the square root of the time
// between frames below it, and on their ratio, paired exactly by
// assignSparse); then rounds of moves on
// the set of tracks (split, extend, merge, shrink, remove, add), each kept
// when it lowers the energy, its change computed from the tracks it touches,
// alternate with L-BFGS on every position. Box sizes come from the
// detections each track took, smoothed along it and filled across its gaps;
// across a gap longer than GapFill seconds the track keeps its id but writes
// no box.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mttk/motfile.hpp"

namespace mttk {

// The tracker's options. A value of 0 for frameRate, imageSize or
// detectionScale means "not given": the frame rate is then 25, the image
// size the boxes' extent (four times the widest box by twice the tallest),
// and the detection scale twice the detections' scatter.
struct TrackOptions {
    double frameRate = 0.0;
    double imageSize[2] = {0.0, 0.0};
    double minScore = 0.0;
    double startScore = 0.8;
    double scoreFloor = -0.25;
    bool optimise = true;
    bool occlusion = false;
    double missCost = 0.15;
    double trackCost = 1.0;
    double detectionScale = 0.0;
    double maxGap = 1.0;
    double gapFill = 0.8;
    double rounds = 2.0;
};

// One entry of the option table: the name as MATLAB spells it (FrameRate),
// the same in snake_case (frame_rate), how many numbers it takes (ImageSize
// two, the others one), whether 0 or an empty value stands for "not given",
// the default as text, the rule a value must meet, and its help line. Every
// front end reads its options, checks and help from this table.
struct TrackOptionInfo {
    const char* name;
    const char* snakeName;
    std::size_t count;
    bool optional;
    const char* defaultText;
    const char* rule;
    const char* help;
};

// The table, in the order of TrackOptions' fields, and its length.
const TrackOptionInfo* trackOptionTable();
std::size_t trackOptionCount();

// The entry whose name or snake name equals `name` ignoring case, or null.
const TrackOptionInfo* findTrackOption(const std::string& name);

// How a front end names the table's option k in its messages (as its user
// spells it: FrameRate, frame_rate, --frame-rate).
using TrackOptionNamer = std::function<std::string(std::size_t)>;

// The mark that stands for option k's name in a TrackError's text, so that
// each front end can name it its own way (message()).
std::string trackOptionMark(std::size_t k);

// `text` with each option's mark replaced by name(k).
std::string nameTrackOptions(const std::string& text, const TrackOptionNamer& name);

// Why the tracker refused or failed: reason is one of badOption, cannotRead,
// badLine, cannotWrite, noMemory; the message names the option and its
// value, or the file and the line. Options are named by marks
// (trackOptionMark): what() names them as the table does (FrameRate), option
// `typedOption` as `typedName`, the caller's own spelling; message(name) as
// a front end's user spells them.
class TrackError : public std::runtime_error {
public:
    TrackError(std::string reason, const std::string& text, std::size_t typedOption = npos,
               const std::string& typedName = std::string())
        : std::runtime_error(nameTrackOptions(text, defaultNamer(typedOption, typedName))),
          reason_(std::move(reason)), text_(text) {}
    const std::string& reason() const { return reason_; }
    std::string message(const TrackOptionNamer& name) const {
        return nameTrackOptions(text_, name);
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    static TrackOptionNamer defaultNamer(std::size_t typedOption, const std::string& typedName);
    std::string reason_;
    std::string text_;
};

// Sets the option `name` (either spelling, any case) to the `count` numbers
// in `values`; count 0 is the empty value, allowed where the option is
// optional (it restores "not given"). Throws TrackError badOption naming the
// option and the value when the name is unknown or the value breaks its rule.
void setTrackOption(TrackOptions& o, const std::string& name, const double* values,
                    std::size_t count);

// The value in `o` of the table's option k, as numbers into v (room for
// two); returns how many, 0 where the option is "not given".
std::size_t trackOptionValue(const TrackOptions& o, std::size_t k, double* v);

// Checks every field of `o` against the table's rules (for callers who fill
// TrackOptions directly); throws TrackError badOption on the first bad one.
void checkTrackOptions(const TrackOptions& o);

// The engine's linker on its own, over detection tables as the toolkit
// holds them: F-by-D, column-major, row t frame t + 1, one detection a
// column, x == 0 an empty slot. A detection takes part when x is not 0, x
// and y are finite, its score is minScore or more and, with heights, its
// height is finite and above 0. Frame by frame the live tracks predict
// their positions at constant velocity and take the detections by exact
// assignment within the gate (with heights, distances are measured in the
// mean height of the pair, and heights differing by more than heightRatio
// are not linked); a detection left over starts a track and a track that
// misses more than maxGap frames ends. Tracks with fewer than minLength
// detections are dropped; the rest are numbered from 1 as they started.
struct FrameLinkOptions {
    double gate = 1.0;
    double maxGap = 3.0;
    double minLength = 3.0;
    double minScore = 0.0;
    double smoothing = 0.5;
    double heightRatio = std::numeric_limits<double>::infinity();
};
// What each kept track took: frame (from 1), slot (column, from 1) and
// track number, one entry per linked detection, track by track and frame
// by frame within a track.
struct FrameLinks {
    std::vector<double> frame, slot, track;
    std::size_t tracks = 0;
};
// Throws TrackError badOption when an option breaks its rule: gate finite
// and above 0, maxGap and minLength whole numbers of 0 or more (Inf: a track
// never ends, or none is kept), minScore not NaN, smoothing from 0 to 1,
// heightRatio 1 or more (Inf allowed).
FrameLinks linkFrames(std::size_t F, std::size_t D, const double* x, const double* y,
                      const double* score, const double* heights, const FrameLinkOptions& o);

// Progress as the engine works: the stage ("linked", "moves", "minimised",
// "done"), the round (0 outside the rounds), the energy after the stage, the
// number of tracks and of moves accepted in the stage.
struct TrackProgress {
    const char* stage;
    std::size_t round;
    double energy;
    std::size_t tracks;
    std::size_t moves;
};
using TrackProgressFn = std::function<void(const TrackProgress&)>;

// The tracks, as boxes in the image. rows are the result file's lines,
// frame by frame and track by track within a frame; ids run from 1 to
// `tracks`, numbered by first frame, then last frame. spans holds each
// track's first and last frame (2 * tracks numbers, first then last per
// track). notes says what the engine decided without failing (an empty file,
// no detection above MinScore). x and y hold each row's bottom centre
// (left + width / 2, top + height as the engine computed them before
// rounding), taken the detection the track took in that frame: its place
// among the frame's detections in file order, from 1, or 0 for none.
// frameRate and imageSize are the values used, defaults filled in;
// lastFrame the detections' last frame (0 without detections).
struct TrackResult {
    std::size_t tracks = 0;
    std::vector<double> frame, id, left, top, width, height, conf;
    std::vector<double> x, y, taken;
    std::vector<double> spans;
    double frameRate = 0.0, imageSize[2] = {0.0, 0.0}, lastFrame = 0.0;
    double energyLinked = 0.0, energyFinal = 0.0;
    double noise = 0.0, motion = 0.0, detectionScale = 0.0, dynamic = 0.0;
    std::vector<std::string> notes;
};

// Tracks the detections of a MOT table (frame, id, left, top, width, height,
// conf per row; conf 1 where a row has none). Memory follows the detections:
// frames are numbered compactly, a run of frames without detections longer
// than any gap a track may bridge taking one row (so a frame number of 1e8
// costs what frame 100 does). Throws TrackError (badOption,
// noMemory when memory runs out, with everything taken given back).
TrackResult trackDetections(const MotTable& det, const TrackOptions& o,
                            const TrackProgressFn& progress = TrackProgressFn());

// The whole run on files: reads `detFile` (MOT text), takes the frame rate
// and image size not given from a seqinfo.ini beside it or one folder up
// (mttk/seqinfo.hpp), tracks, and writes `resultFile` unless it is empty.
// Throws TrackError (cannotRead naming the file, badLine naming file and
// line, of the detections or the seqinfo.ini, badOption, cannotWrite,
// noMemory).
TrackResult trackFile(const std::string& detFile, const std::string& resultFile,
                      const TrackOptions& o, const TrackProgressFn& progress = TrackProgressFn());

// The result file's text for a TrackResult (writeMotResults).
std::string trackResultText(const TrackResult& r);

// Writes that text to `file`; throws TrackError cannotWrite naming it.
void writeTrackResult(const TrackResult& r, const std::string& file);

}  // namespace mttk
