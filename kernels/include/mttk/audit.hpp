// The CLEAR MOT evaluation of a tracking result against ground truth.
//
// Coordinates are target-major: Xgt and Ygt are Ng-by-Fg (row i is
// ground-truth target i, column t frame t), Xres and Yres Nr-by-F, all
// column-major. A target is present in a frame where its x is not 0 (NaN
// counts as present); y is never tested.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mttk {

// ---------------------------------------------------------------------------
// Index lists: 0-based target or frame indices with a separate count. A
// routine that fills a list sets its count to 0 and appends in the order in
// which it scans its first input; it never touches entries beyond the count.
// Output buffers must have room for the longest list the routine can make.

using Index = std::int32_t;
inline constexpr Index kInvalidIndex = -1;  // "no partner"

// a*a + b*b, and its square root.
double norm2dSqr(double a, double b);
double norm2d(double a, double b);

// The number of present values (not equal to 0; NaN is present).
Index countNonZero(Index n, const double* values);

// Every k in 0..n-1, ascending, with values[k] != key. out may equal values.
void find(Index n, const Index* values, Index& count, Index* out, Index key);

// Every k, ascending, with values[k] present.
void findD(Index n, const double* values, Index& count, Index* out);

// Every k, ascending, with m[k] == kInvalidIndex and x[k] present.
void findNotMbutXgt(const double* x, const Index* m, Index n, Index* out, Index& count);

// The sum of the values in ascending order, starting from 0.0.
double sum(const Index* values, Index n);
double sumD(const double* values, Index n);

// Every element of a, in a's order and with a's repetitions, that equals no
// element of b (setDiff) or at least one element of b (intersect).
void setDiff(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count);
void intersect(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count);

// Every k in 0..n-1, ascending, with x[k] present and k equal to no entry
// of list (kInvalidIndex entries are ignored; the others lie in 0..n-1).
// flags is scratch of n bytes.
void setDiffFind(const double* x, Index n, const Index* list, Index len, Index* out, Index& count,
                 unsigned char* flags);

// ---------------------------------------------------------------------------
// The evaluation.

struct AuditInput {
    const double* Xgt;
    const double* Ygt;
    std::size_t Ng, Fg;
    const double* Xres;
    const double* Yres;
    std::size_t Nr, F;  // F <= Fg frames are walked
    double td;          // distance threshold
};

// The twenty results of trackaudit. The three matrices are caller-owned,
// zero-filled on entry: correspondences and matchDistances Ng-by-F,
// falsePositiveIds Nr-by-F.
struct AuditResult {
    double MOTA, MOTP, missRate, falsePositiveRate, mismatchRate, mismatchesPerTargetFrame;
    double misses, falsePositives, mismatches;
    double* correspondences;   // 1-based partner of target i in frame t, 0 for none
    double* falsePositiveIds;  // column t: frame t's false positives, 1-based, ascending
    double mostlyTracked, partiallyTracked, mostlyLost;
    double recall, precision, falseAlarmsPerFrame, reserved, MOTAL;
    double* matchDistances;    // column t: frame t's match distances by target
};

enum class AuditStatus { kOk, kNoMemory };

// The totals of a frame walk: ground-truth presences G, matches C, misses
// FN, false positives FP, identity switches IDSW, the sum S of the match
// distances, and the sizes that results 6 and 17 divide by.
struct AuditTotals {
    double G, C, FN, FP, IDSW, S;
    double Ng, Fg, td;
};

// Results 1 to 9 and 15 to 19 from the totals, IEEE arithmetic throughout
// (a zero denominator gives an infinity or NaN).
void auditMetrics(const AuditTotals& totals, AuditResult& out);

// Adds one ground-truth target, matched in `tracked` of its `present`
// frames, to mostlyTracked (ratio above 0.8), partiallyTracked (0.2 to 0.8,
// inclusive) or mostlyLost (below 0.2); a target never present (ratio NaN)
// to none.
void classifyTarget(double tracked, double present, AuditResult& out);

// Walks the frames in order, matching ground truth and result greedily
// within td, and fills every result:
//
// Frame t: the carry-over keeps each pair of frame t-1 whose two targets
// are present and at most td apart; then, when td > 0, the remaining
// present targets are paired greedily, closest pair first (ties to the
// lower ground-truth, then result index), while the closest pair is at most
// td apart. Present results left unpaired are false positives, unpaired
// present ground truth are misses. From frame 2 (0-based) on, a matched
// target that was present in frame t-1 counts an identity switch when its
// partner differs from its last partner before t.
//
//   MOTA = 1 - (FN + FP + IDSW)/G,   MOTP = 1 - (S/C)/td,
//   MOTAL = 1 - (FN + FP + log10(IDSW + 1))/G,
//   recall = C/G, precision = C/(FP + C), ...
//
// with G the ground-truth presences, C the matches and S the sum of match
// distances; zero denominators give IEEE infinities and NaNs. A target is
// mostly tracked when matched in more than 80 % of its present frames,
// mostly lost below 20 %, partially tracked in between (both inclusive).
//
// Working memory comes from the heap and is released before returning;
// kNoMemory reports that it could not be had (the results are then
// incomplete).
AuditStatus auditTracks(const AuditInput& in, AuditResult& out);

}  // namespace mttk
