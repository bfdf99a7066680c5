#include "mttk/state.hpp"
#include "mttk/platform.hpp"

namespace mttk {

std::size_t findBadStateIndex(const double* index, std::size_t count, std::size_t stateLength) {
    // A position p needs p - 1 and p inside the state: 1 <= p <= L - 1,
    // which for truncated doubles v >= 1 means v < L. Together with the
    // absent entries (-1, 1) the usable values are the interval
    // (-1, max(1, L)); NaN fails both comparisons.
    const double limit = stateLength > 1 ? static_cast<double>(stateLength) : 1.0;
    const auto usable = [limit](double v) { return (v > -1.0) & (v < limit); };
    // Blocks are checked without an early exit, which the compiler can
    // vectorise; only a block that holds a bad entry is searched again.
    constexpr std::size_t kBlock = 512;
    for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t end = count - start < kBlock ? count : start + kBlock;
        bool allUsable = true;
        for (std::size_t e = start; e < end; ++e) allUsable &= usable(index[e]);
        if (allUsable) continue;
        for (std::size_t e = start; e < end; ++e)
            if (!usable(index[e])) return e;
    }
    return kAllValid;
}

std::size_t findBadSpan(const double* spans, std::size_t N, std::size_t F,
                        std::size_t& stateLength) {
    // first >= 1 and last < F + 1 bound both before truncation; after
    // truncation first <= last is tested on the integers.
    const double end = static_cast<double>(F) + 1.0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const double first = spans[i], last = spans[N + i];
        if (!(first >= 1.0 && first < end && last >= 1.0 && last < end)) return i;
        const std::size_t f = static_cast<std::size_t>(first);
        const std::size_t l = static_cast<std::size_t>(last);
        if (l < f) return i;
        length += 2 * (l - f + 1);
    }
    stateLength = length;
    return kAllValid;
}

std::size_t findBadPresentIndex(const double* X, const double* index, std::size_t count,
                                std::size_t gradientLength) {
    const double limit = static_cast<double>(gradientLength);
    for (std::size_t e = 0; e < count; ++e) {
        if (X[e] == 0.0) continue;
        const double v = index[e];
        if (!(v >= 1.0 && v < limit)) return e;
    }
    return kAllValid;
}

void unpackState(const double* state, const double* index, std::size_t count, double* X,
                 double* Y) {
    // Validated entries are either in (-1, 1), meaning absent, or >= 1.
    if (Y != nullptr) {
        for (std::size_t e = 0; e < count; ++e) {
            const double v = index[e];
            if (v >= 1.0) {
                const std::size_t p = static_cast<std::size_t>(v);
                X[e] = state[p - 1];
                Y[e] = state[p];
            }
        }
    } else {
        for (std::size_t e = 0; e < count; ++e) {
            const double v = index[e];
            if (v >= 1.0) X[e] = state[static_cast<std::size_t>(v) - 1];
        }
    }
}

}  // namespace mttk
