// HOTA (higher order tracking accuracy) of a tracking result against ground
// truth, on the per-frame similarity of similarity.hpp.
//
// One sequence gives HotaCounts, which combine with other sequences' counts
// into HotaMetrics; a single sequence is the combination of one.
#pragma once

#include <cstddef>

#include "mttk/similarity.hpp"
#include "mttk/status.hpp"

namespace mttk {

// The localisation thresholds alpha = 0.05, 0.10, .., 0.95.
inline constexpr std::size_t kHotaAlphas = 19;

// Threshold k: 0.05 + k*0.05 in double arithmetic.
double hotaAlpha(std::size_t k);

// One sequence, per threshold alpha: the detection counts TP, FN, FP and the
// sequence's own association and localisation scores AssA, AssRe, AssPr,
// LocA (see hotaCount). Sequences combine through these alone.
struct HotaCounts {
    double TP[kHotaAlphas], FN[kHotaAlphas], FP[kHotaAlphas];
    double AssA[kHotaAlphas], AssRe[kHotaAlphas], AssPr[kHotaAlphas], LocA[kHotaAlphas];
};

// Scores per threshold alpha.
struct HotaCurve {
    double HOTA[kHotaAlphas], DetA[kHotaAlphas], AssA[kHotaAlphas];
    double DetRe[kHotaAlphas], DetPr[kHotaAlphas], AssRe[kHotaAlphas], AssPr[kHotaAlphas];
    double LocA[kHotaAlphas], OWTA[kHotaAlphas];
};

// The curves a benchmark table reports, by name and in the order every
// host shows them (their CSV columns, the Octave struct's fields, the
// Python dict's keys).
struct HotaCurveField {
    const char* name;
    double (HotaCurve::*curve)[kHotaAlphas];
};
inline constexpr HotaCurveField kHotaCurveFields[] = {
    {"HOTA", &HotaCurve::HOTA},   {"DetA", &HotaCurve::DetA},   {"AssA", &HotaCurve::AssA},
    {"DetRe", &HotaCurve::DetRe}, {"DetPr", &HotaCurve::DetPr}, {"AssRe", &HotaCurve::AssRe},
    {"AssPr", &HotaCurve::AssPr}, {"LocA", &HotaCurve::LocA}};

// The scores: each scalar is the mean of its curve over the 19 thresholds,
// except HOTA0 and LocA0 (the curves at alpha = 0.05) and
// HOTALocA0 = HOTA0 * LocA0.
struct HotaMetrics {
    double HOTA, DetA, AssA, DetRe, DetPr, AssRe, AssPr, LocA, OWTA;
    double HOTA0, LocA0, HOTALocA0;
    HotaCurve perAlpha;
};

// Counts one sequence. With S(t) the similarity of frame t (0 for a pair
// that is not listed), rowsum/colsum its sums over a ground-truth / result
// detection, and gc(g), rc(r) the detections of each track over the
// sequence:
//
//   PMC(g, r) = sum over frames of S_ab / (rowsum_a + colsum_b - S_ab)
//               (a term is 0 where that denominator is <= DBL_EPSILON),
//   A(g, r)   = PMC / (gc + rc - PMC).
//
// Each frame then takes a one-to-one assignment of its detections that
// maximises the sum of A * S over the assigned pairs, exactly. For each
// alpha, the assigned pairs with S >= alpha - DBL_EPSILON are its true
// positives; MC(g, r) counts the frames in which they pair track g with
// track r, and
//
//   TP, FN = gt detections - TP, FP = result detections - TP,
//   AssA  = sum MC * MC / max(1, gc + rc - MC) / max(1, TP),
//   AssRe = sum MC * MC / max(1, gc) / max(1, TP),
//   AssPr = sum MC * MC / max(1, rc) / max(1, TP),
//   LocA  = max(1e-10, sum of S over the TP) / max(1e-10, TP).
//
// Pairs with A * S = 0 gain nothing and have S <= DBL_EPSILON, below every
// threshold, so whether they are assigned changes nothing. Where several
// assignments reach the same maximum, one is chosen deterministically.
// Working memory, beside the input: one number for each listed pair (its
// alignment A; the sort that groups the pairs by their pair of tracks takes
// two more while it runs), two for each pair of a frame that goes to the
// assignment, a few for each detection and track, and one record for each
// match; never anything per alpha per pair, nor with gtIds * resIds. kBadInput: a track id or pair
// position out of range; kNoMemory: working memory could not be had.
Status hotaCount(const SimilarityFrames& frames, HotaCounts& out);

// Combines n >= 1 sequences: TP, FN and FP add up; AssA, AssRe and AssPr
// are averaged weighted by TP, sum(v * TP) / max(1e-10, sum TP), and LocA
// as max(1e-10, sum(LocA * TP)) / max(1e-10, sum TP). Then per alpha
//
//   DetRe = TP / max(1, TP + FN),   DetPr = TP / max(1, TP + FP),
//   DetA  = TP / max(1, TP + FN + FP),
//   HOTA  = sqrt(DetA * AssA),      OWTA  = sqrt(DetRe * AssA).
//
// With n = 1 the sequence's own AssA, AssRe, AssPr and LocA are taken as
// they are.
HotaMetrics hotaMetrics(const HotaCounts* seqs, std::size_t n);

}  // namespace mttk
