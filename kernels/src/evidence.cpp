#include "mttk/evidence.hpp"
#include "mttk/platform.hpp"

#include "mttk/convert.hpp"

namespace mttk {

std::size_t findBadDetectionSpan(const double* spans, std::size_t N, std::size_t F, std::size_t R,
                                 std::size_t& walkLength) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < N; ++i) {
        std::int32_t first = 0, last = 0;
        if (!truncateToInt32(spans[i], first) || !truncateToInt32(spans[N + i], last)) return i;
        if (last < first) continue;  // takes no positions
        if (first < 1) return i;
        const std::size_t l = static_cast<std::size_t>(last);
        if (l > F || l > R) return i;
        length += 2 * (l - static_cast<std::size_t>(first) + 1);
    }
    walkLength = length;
    return kAllValid;
}

double evidenceFit(const double* X, const double* Y, std::size_t F, std::size_t N,
                   const Detections& det, double s, double lambda, const double* spans,
                   const Occlusions& occ, double* gradient) {
    const double s2 = s * s;
    double E = 0.0;
    std::size_t p = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // Validated: both fit in 32 bits, and last >= first implies a
        // frame range inside the sequence and the detection tables.
        const auto first = static_cast<std::int32_t>(spans[i]);
        const auto last = static_cast<std::int32_t>(spans[N + i]);
        if (last < first) continue;
        for (std::size_t t = static_cast<std::size_t>(first) - 1;
             t < static_cast<std::size_t>(last); ++t) {
            const std::size_t e = t + i * F;
            const double x = X[e], y = Y[e];
            double S = 0.0, gx = 0.0, gy = 0.0;
            for (std::size_t k = 0; k < det.D; ++k) {
                const std::size_t d = t + k * det.R;
                const double dxk = det.DX[d];
                if (dxk == 0.0) continue;
                const double dx = dxk - x;
                const double dy = det.DY[d] - y;
                const double w = det.DS[d];
                const double W = dx * dx + dy * dy + s2;
                S = S - w * s2 / W;
                if (gradient != nullptr) {
                    const double W2 = W * W;
                    gx = gx - 2.0 * s2 * w * dx / W2;
                    gy = gy - 2.0 * s2 * w * dy / W2;
                }
            }
            E = E + (S + lambda * (occ.A1 != nullptr ? occ.A1[e] : 1.0));
            if (gradient != nullptr) {
                // Each (t, i) owns its pair, so the local sums are the
                // entries' own accumulations.
                gradient[p] = gx + lambda * (occ.A3 != nullptr ? occ.A3[e] : 0.0);
                gradient[p + 1] = gy + lambda * (occ.A4 != nullptr ? occ.A4[e] : 0.0);
            }
            p += 2;
        }
    }
    return E;
}

}  // namespace mttk
