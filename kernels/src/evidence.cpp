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

MTTK_VECTOR_CLONES void evidenceFrame(const double* x, const double* y, std::size_t n,
                                      const double* DX, const double* DY, const double* DS,
                                      std::size_t D, std::size_t stride, double s, double lambda,
                                      const Occlusions& occ, double* value, double* gx,
                                      double* gy) {
    const double s2 = s * s;
    for (std::size_t j = 0; j < n; ++j) value[j] = 0.0;
    if (gx != nullptr)
        for (std::size_t j = 0; j < n; ++j) gx[j] = gy[j] = 0.0;
    for (std::size_t k = 0; k < D; ++k) {
        const double dxk = DX[k * stride];
        if (dxk == 0.0) continue;
        const double dyk = DY[k * stride], w = DS[k * stride];
        // w s^2 / W and 2 s^2 w d / W^2, with the products formed left to
        // right as the term's formula reads.
        const double ws = w * s2, gs = 2.0 * s2 * w;
        if (gx == nullptr) {
            for (std::size_t j = 0; j < n; ++j) {
                const double dx = dxk - x[j], dy = dyk - y[j];
                value[j] = value[j] - ws / (dx * dx + dy * dy + s2);
            }
        } else {
            for (std::size_t j = 0; j < n; ++j) {
                const double dx = dxk - x[j], dy = dyk - y[j];
                const double W = dx * dx + dy * dy + s2;
                const double W2 = W * W;
                value[j] = value[j] - ws / W;
                gx[j] = gx[j] - gs * dx / W2;
                gy[j] = gy[j] - gs * dy / W2;
            }
        }
    }
    for (std::size_t j = 0; j < n; ++j)
        value[j] = value[j] + lambda * (occ.A1 != nullptr ? occ.A1[j] : 1.0);
    if (gx != nullptr)
        for (std::size_t j = 0; j < n; ++j) {
            gx[j] = gx[j] + lambda * (occ.A3 != nullptr ? occ.A3[j] : 0.0);
            gy[j] = gy[j] + lambda * (occ.A4 != nullptr ? occ.A4[j] : 0.0);
        }
}

double evidenceFit(const double* X, const double* Y, std::size_t F, std::size_t N,
                   const Detections& det, double s, double lambda, const double* spans,
                   const Occlusions& occ, double* gradient) {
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
            const Occlusions at{occ.A1 != nullptr ? occ.A1 + e : nullptr,
                                occ.A3 != nullptr ? occ.A3 + e : nullptr,
                                occ.A4 != nullptr ? occ.A4 + e : nullptr};
            // Each (t, i) owns its pair, so the frame's sums are the
            // entries' own accumulations.
            double value = 0.0;
            evidenceFrame(X + e, Y + e, 1, det.DX + t, det.DY + t, det.DS + t, det.D, det.R, s,
                          lambda, at, &value, gradient != nullptr ? gradient + p : nullptr,
                          gradient != nullptr ? gradient + p + 1 : nullptr);
            E = E + value;
            p += 2;
        }
    }
    return E;
}

}  // namespace mttk
