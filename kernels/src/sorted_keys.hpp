// Sorting of 64-bit keys, by which the evaluation kernels count pairs of
// track ids without a look-up per pair. Private to the kernels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace mttk::detail {

// The bits a key needs to hold each value below n: b with 2^b >= n.
inline unsigned bitsBelow(std::uint64_t n) {
    unsigned b = 0;
    while (b < 64 && (std::uint64_t{1} << b) < n) ++b;
    return b;
}

// Sorts keys, all below 2^bits, ascending: least-significant digit first
// through scratch, in as few passes of at most kDigitBits bits as cover
// bits from bit `sorted` up; short lists by comparison. Keys whose bits
// below `sorted` already ascend through the list (a position appended in
// order) need no passes over those bits: each pass keeps the order of equal
// digits.
inline void sortKeys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch,
                     unsigned bits, unsigned sorted = 0) {
    constexpr unsigned kDigitBits = 13;
    constexpr std::size_t kShort = 512;
    if (keys.size() <= kShort) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    const unsigned span = bits > sorted ? bits - sorted : 0;
    const unsigned passes = (span + kDigitBits - 1) / kDigitBits;
    if (passes == 0) return;
    const unsigned digit = (span + passes - 1) / passes;
    const std::uint64_t mask = (std::uint64_t{1} << digit) - 1;
    std::vector<std::size_t> start(std::size_t{1} << digit);
    scratch.resize(keys.size());
    for (unsigned pass = 0; pass < passes; ++pass) {
        const unsigned shift = sorted + pass * digit;
        std::fill(start.begin(), start.end(), 0);
        for (const std::uint64_t k : keys) ++start[static_cast<std::size_t>((k >> shift) & mask)];
        std::size_t sum = 0;
        for (std::size_t& s : start) sum += std::exchange(s, sum);
        for (const std::uint64_t k : keys)
            scratch[start[static_cast<std::size_t>((k >> shift) & mask)]++] = k;
        keys.swap(scratch);
    }
}

}  // namespace mttk::detail
