#include "mttk/distance.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mttk {

namespace {

// Non-negative integers below 2^96 and their squares, below 2^192, as
// 32-bit limbs, least significant first.
struct Wide3 {
    std::uint32_t limb[3];
};
struct Wide6 {
    std::uint32_t limb[6];
};

// m 2^shift for m < 2^53 and shift <= 40.
Wide3 shifted(std::uint64_t m, int shift) {
    const auto s = static_cast<unsigned>(shift);
    const std::uint64_t lo = m << s, hi = s == 0 ? 0 : m >> (64 - s);
    return {{static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(lo >> 32),
             static_cast<std::uint32_t>(hi)}};
}

Wide6 square(const Wide3& x) {
    Wide6 r{};
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            const std::uint64_t cur =
                static_cast<std::uint64_t>(x.limb[i]) * x.limb[j] + r.limb[i + j] + carry;
            r.limb[i + j] = static_cast<std::uint32_t>(cur);
            carry = cur >> 32;
        }
        r.limb[i + 3] = static_cast<std::uint32_t>(carry);
    }
    return r;
}

Wide6 add(const Wide6& a, const Wide6& b) {  // the sum must stay below 2^192
    Wide6 r{};
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        const std::uint64_t cur = static_cast<std::uint64_t>(a.limb[k]) + b.limb[k] + carry;
        r.limb[k] = static_cast<std::uint32_t>(cur);
        carry = cur >> 32;
    }
    return r;
}

bool atMost(const Wide6& a, const Wide6& b) {
    for (std::size_t k = 6; k-- > 0;)
        if (a.limb[k] != b.limb[k]) return a.limb[k] < b.limb[k];
    return true;
}

// v = m 2^(e - 53) with m < 2^53 a whole number, for finite v > 0
// (subnormal included).
std::uint64_t significand(double v, int& e) {
    return static_cast<std::uint64_t>(std::ldexp(std::frexp(v, &e), 53));
}

}  // namespace

DistanceLimit::DistanceLimit(double td) : td_(td), below_(-1.0), above_(-1.0) {
    if (std::isnan(td) || td < 0.0) return;  // nothing is within
    const double td2 = td * td;
    if (std::isinf(td)) {
        below_ = above_ = td;  // every finite key is within; the rest are decided exactly
    } else if (td2 >= 0x1p-1000 && td2 < HUGE_VAL) {
        below_ = td2 * (1.0 - 0x1p-50);
        above_ = td2 * (1.0 + 0x1p-50);
    } else if (td2 >= 0x1p-1000) {  // td^2 overflows: td > 2^511
        below_ = 0x1p1020;
        above_ = td2;
    } else {  // td < 2^-500: a key above 2^-990 is a normal number clearly above td^2
        above_ = 0x1p-990;
    }
}

// a^2 + b^2 <= t^2 for a = |dx| >= b = |dy|, decided without rounding.
bool DistanceLimit::exactly(double dx, double dy) const {
    const double t = td_;
    if (!(t >= 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    double a = std::fabs(dx), b = std::fabs(dy);
    if (a < b) std::swap(a, b);
    if (std::isinf(t)) return true;
    if (a > t) return false;
    if (b == 0.0) return true;
    if (a + a <= t) return true;  // a^2 + b^2 <= 2 a^2 <= t^2 / 2
    if (a == t) return false;     // and b > 0
    // Now t/2 < a < t, so t^2 - a^2 = (t - a)(t + a) > ulp(a) t / 2; a b
    // below t 2^-32 cannot make up for that.
    int et = 0, ea = 0, eb = 0;
    const std::uint64_t mt = significand(t, et), ma = significand(a, ea), mb = significand(b, eb);
    if (et - eb > 32) return true;
    // In units of 2^(eb - 53): b = mb, a = ma 2^(ea - eb), t = mt 2^(et - eb).
    return atMost(add(square(shifted(ma, ea - eb)), square(shifted(mb, 0))),
                  square(shifted(mt, et - eb)));
}

}  // namespace mttk
