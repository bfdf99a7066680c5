// Bit-for-bit comparison of doubles, for results that must be identical,
// NaNs and signed zeros included.
#pragma once

#include <cstring>
#include <vector>

namespace mttk::testing {

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!sameBits(a[k], b[k])) return false;
    return true;
}

}  // namespace mttk::testing
