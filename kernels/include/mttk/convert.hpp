// Conversions of MATLAB doubles into the integers that the plug-ins use as
// counts, lengths, frame numbers, positions and switches.
//
// A double is truncated toward zero to a 32-bit signed integer. Values whose
// truncation does not fit (NaN, +-Inf, |v| >= 2^31 after truncation) are
// rejected here, before any cast, so that no caller ever meets the undefined
// behaviour of an out-of-range float-to-int conversion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mttk {

// trunc(v) as an int32 when it fits; false for NaN, infinities and values
// outside (-2^31 - 1, 2^31).
inline bool truncateToInt32(double v, std::int32_t& out) {
    // Written so that NaN fails both comparisons.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// a * b when it fits in size_t; false on overflow.
inline bool checkedProduct(std::size_t a, std::size_t b, std::size_t& out) {
    if (a != 0 && b > static_cast<std::size_t>(-1) / a) return false;
    out = a * b;
    return true;
}

}  // namespace mttk
