// The CLEAR MOT results from the totals of a frame walk. Private to the
// audit kernel: the test oracle writes these formulas out on its own, so
// that it can catch a fault in them.
#pragma once

#include <cmath>

#include "mttk/audit.hpp"

namespace mttk::detail {

// The totals of a frame walk: ground-truth presences G, matches C, misses
// FN, false positives FP, identity switches IDSW, the sum S of the match
// distances, and the sizes that results 6 and 17 divide by.
struct AuditTotals {
    double G, C, FN, FP, IDSW, S;
    double Ng, Fg, td;
};

// The scalar rates and counts from the totals, IEEE arithmetic throughout
// (a zero denominator gives an infinity or NaN):
//   MOTA = 1 - (FN + FP + IDSW)/G,   MOTP = 1 - (S/C)/td,
//   MOTAL = 1 - (FN + FP + log10(IDSW + 1))/G,   recall = C/G,
//   precision = C/(FP + C),   missRate = FN/G, falsePositiveRate = FP/G,
//   mismatchRate = IDSW/G,   mismatchesPerTargetFrame = (IDSW/Ng)/Fg,
//   falseAlarmsPerFrame = FP/Fg.
inline void auditMetrics(const AuditTotals& t, AuditResult& out) {
    out.misses = t.FN;
    out.falsePositives = t.FP;
    out.mismatches = t.IDSW;
    out.MOTP = 1.0 - (t.S / t.C) / t.td;
    out.MOTAL = 1.0 - (t.FN + t.FP + std::log10(t.IDSW + 1.0)) / t.G;
    out.MOTA = 1.0 - (t.FN + t.FP + t.IDSW) / t.G;
    out.missRate = t.FN / t.G;
    out.falsePositiveRate = t.FP / t.G;
    out.mismatchRate = t.IDSW / t.G;
    out.mismatchesPerTargetFrame = (t.IDSW / t.Ng) / t.Fg;
    out.recall = t.C / t.G;
    out.precision = t.C / (t.FP + t.C);
    out.falseAlarmsPerFrame = t.FP / t.Fg;
}

// Adds one ground-truth target, matched in `tracked` of its `present`
// frames, to mostlyTracked (ratio above 0.8), partiallyTracked (0.2 to 0.8,
// inclusive) or mostlyLost (below 0.2); a target never present (ratio NaN)
// to none.
inline void classifyTarget(double tracked, double present, AuditResult& out) {
    const double r = tracked / present;
    if (r < 0.2)
        out.mostlyLost += 1.0;
    else if (r <= 0.8)
        out.partiallyTracked += 1.0;
    else if (r >= 0.8)  // not NaN
        out.mostlyTracked += 1.0;
}

}  // namespace mttk::detail
