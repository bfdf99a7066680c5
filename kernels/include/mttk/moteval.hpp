// Evaluation of a tracking result against ground truth the way the MOT
// benchmarks score their 2-D boxes: per sequence, preprocess the rows by the
// benchmark's rules, turn each frame into one similarity (box overlap, or a
// point distance), and count CLEAR MOT, identity and HOTA from it. The
// counts of several sequences add up; the metrics of a set of sequences come
// from their summed counts.
#pragma once

#include <cstddef>
#include <string>

#include "mttk/hota.hpp"
#include "mttk/similarity.hpp"
#include "mttk/status.hpp"

namespace mttk {

// The rows of one sequence, field by field (n rows; each pointer addresses n
// values). cls may be null: a file without classes.
struct MotRows {
    std::size_t n = 0;
    const double* frame = nullptr;  // whole numbers >= 1
    const double* id = nullptr;     // finite; one row per id and frame
    const double* left = nullptr;
    const double* top = nullptr;
    const double* width = nullptr;   // >= 0
    const double* height = nullptr;  // >= 0
    const double* conf = nullptr;    // may be null: every row conf 1
    const double* cls = nullptr;     // may be null: no classes
};

// How ground-truth boxes and result boxes are compared.
enum class MotSimilarity {
    kIoU,          // intersection over union of the boxes
    kBottomPoint,  // S = max(0, 1 - d/(2 td)), d between the bottom centres
    kCentrePoint,  // the same between the box centres
};

struct MotRules {
    MotSimilarity similarity = MotSimilarity::kIoU;
    // The match threshold: the least IoU for kIoU (in (0, 1]); the largest
    // distance td (> 0, finite) for the points, which is similarity 0.5.
    double threshold = 0.5;
    bool zeroMarked = true;        // ground-truth rows with conf 0 are not targets
    bool pedestriansOnly = false;  // only ground truth of class 1 are targets (needs cls)
    bool distractors = false;      // result rows matched to distractor classes go (needs cls)
};

// The classes whose matched result rows are removed under `distractors`:
// person on vehicle (2), static person (7), distractor (8), reflection (12).
bool isDistractorClass(double cls);

// Why `threshold` cannot be the match threshold of `similarity`, or "" when
// it can: for IoU an overlap in (0, 1]; for points a finite distance of at
// least one pixel. The boxes of MOT files are in pixels, so a smaller
// distance cannot be meant (and 0.5, an overlap given for points, would
// match only boxes within half a pixel). Every front end checks with this.
std::string motThresholdProblem(MotSimilarity similarity, double threshold);

// Counts of one sequence, or of several added up (addMotCounts). Every
// metric of a set of sequences follows from the sum of their counts (HOTA
// from their HotaCounts).
struct MotCounts {
    std::size_t sequences = 0;
    std::size_t frames = 0;   // the highest frame number in either file
    std::size_t gtDets = 0;   // ground-truth rows scored
    std::size_t resDets = 0;  // result rows scored
    std::size_t gtTracks = 0, resTracks = 0;
    // CLEAR MOT
    std::size_t tp = 0, fn = 0, fp = 0, idsw = 0, frag = 0;
    std::size_t mostlyTracked = 0, partiallyTracked = 0, mostlyLost = 0;
    double similaritySum = 0.0;  // over the CLEAR matches: MOTP = similaritySum / tp
    // identity
    std::size_t idtp = 0, idfn = 0, idfp = 0;
    // preprocessing
    std::size_t removedZeroMarked = 0, removedNotPedestrian = 0, removedDistractorMatches = 0;
};

void addMotCounts(MotCounts& into, const MotCounts& c);

// Which row broke an input rule, when evaluateMotSequence returns kBadInput.
struct MotInputError {
    bool inResult = false;  // false: the ground truth
    std::size_t row = 0;    // 0-based
    const char* why = "";   // a static string
};

// Evaluates one sequence. Preprocessing: under `distractors`, each frame's
// result rows are matched one to one with all its ground-truth rows
// (maximum total similarity over the pairs at or above the threshold) and
// those matched to a distractor class are removed; then ground-truth rows
// with conf 0 (zeroMarked) and, under pedestriansOnly, of a class other
// than 1 are removed. Then, frame by frame, with S the similarity and only
// pairs with S >= threshold (less a rounding allowance of 2^-52) matchable:
//  - CLEAR: a frame in which the ground truth or the result is empty
//    counts its rows as FN or FP and is passed over; every other frame is
//    a step: a one-to-one matching maximising sum(1000*[the pair was matched
//    in the step before] + S), TP the matches, FN and FP the rest. IDSW
//    when a ground-truth track is matched to another result id than at its
//    previous match; Frag when it is matched after a step in which it was
//    not (absent or unmatched), having been matched before; a track is
//    mostly tracked when matched in more than 80 % of its rows, mostly lost
//    below 20 %, else partially;
//  - identity: IDTP is the largest sum, over a one-to-one assignment of
//    ground-truth ids to result ids, of the frames in which the pair's S
//    reaches the threshold; IDFN = gtDets - IDTP, IDFP = resDets - IDTP;
//  - HOTA (when hota is not null): hotaCount over every pair with S > 0.
// Rows may come in any order. kBadInput (with err filled, when not null) for
// a frame that is not a whole number in 1 .. 2^31-1, an id, box or conf
// that is not finite, a negative width or height, or an id twice in one
// frame; kNoMemory when working memory could not be had.
Status evaluateMotSequence(const MotRows& gt, const MotRows& res, const MotRules& rules,
                           MotCounts& counts, HotaCounts* hota, MotInputError* err);

// The metrics of summed counts.
struct MotMetrics {
    double MOTA, MOTP, MODA, recall, precision;
    double IDF1, IDP, IDR;
    double HOTA, DetA, AssA, DetRe, DetPr, AssRe, AssPr, LocA;  // NaN without HOTA counts
    HotaCurve perAlpha;  // the curves against alpha (hotaAlpha); NaN without HOTA counts
};

// MotMetrics by name, in the order every table shows them: the one list
// that each host's results are named from.
struct MotMetricField {
    const char* name;
    double MotMetrics::*value;
};
inline constexpr MotMetricField kMotMetricFields[] = {{"MOTA", &MotMetrics::MOTA},
                                                      {"MOTP", &MotMetrics::MOTP},
                                                      {"MODA", &MotMetrics::MODA},
                                                      {"recall", &MotMetrics::recall},
                                                      {"precision", &MotMetrics::precision},
                                                      {"IDF1", &MotMetrics::IDF1},
                                                      {"IDP", &MotMetrics::IDP},
                                                      {"IDR", &MotMetrics::IDR},
                                                      {"HOTA", &MotMetrics::HOTA},
                                                      {"DetA", &MotMetrics::DetA},
                                                      {"AssA", &MotMetrics::AssA},
                                                      {"DetRe", &MotMetrics::DetRe},
                                                      {"DetPr", &MotMetrics::DetPr},
                                                      {"AssRe", &MotMetrics::AssRe},
                                                      {"AssPr", &MotMetrics::AssPr},
                                                      {"LocA", &MotMetrics::LocA}};

// MOTA = (TP - FP - IDSW) / max(1, TP + FN), MOTP = similaritySum / max(1, TP),
// MODA = (TP - FP) / max(1, TP + FN), recall TP / max(1, TP + FN), precision
// TP / max(1, TP + FP), IDF1 = IDTP / max(1, IDTP + (IDFN + IDFP)/2), IDP and
// IDR likewise; HOTA and its parts from the n sequences' HotaCounts (hota
// may be null: NaN).
MotMetrics motMetrics(const MotCounts& summed, const HotaCounts* hota, std::size_t n);

}  // namespace mttk
