// "At most td apart": the one distance test of every evaluation kernel, so
// that every metric pairs the same points.
#pragma once

#include <cmath>

namespace mttk {

// Points whose coordinates differ by dx and dy are within td when
// sqrt(dx^2 + dy^2) <= td in exact arithmetic: inclusive, at every
// magnitude (no square overflows or underflows on the way). NaN anywhere, an
// infinite dx or dy, a negative or NaN td: not within. With td = +Inf every
// pair with finite dx and dy is within; with td = 0 only dx = dy = 0 is.
class DistanceLimit {
public:
    explicit DistanceLimit(double td);

    // Whether dx, dy lie within td.
    bool contains(double dx, double dy) const { return decide(key(dx, dy), dx, dy); }

    // dx^2 + dy^2, which orders pairs by distance (pairs whose squares
    // overflow, or underflow, tie).
    static double key(double dx, double dy) { return dx * dx + dy * dy; }

    // contains(dx, dy) given k = key(dx, dy): a key clearly below or above
    // td^2 decides at once (its rounding error is far below the 2^-50 margin
    // kept where td^2 is a normal number); the rest are decided exactly.
    bool decide(double k, double dx, double dy) const {
        if (k < below_) return true;
        if (k > above_) return false;
        return exactly(dx, dy);
    }

    // No pair whose key is above this (or NaN) is within td: a filter for
    // loops over many keys, before decide.
    double keyCeiling() const { return above_; }

    // The distance sqrt(dx^2 + dy^2): rounded once from the key where that
    // is a normal number (so it equals sqrt(key)), else by hypot.
    static double distance(double dx, double dy) {
        const double k = key(dx, dy);
        if (k >= 0x1p-1000 && k < HUGE_VAL) return std::sqrt(k);
        return std::hypot(dx, dy);
    }

private:
    bool exactly(double dx, double dy) const;

    double td_, below_, above_;
};

// Whether points dx, dy apart lie within td (see DistanceLimit); for many
// tests against one td, make one DistanceLimit.
inline bool withinDistance(double dx, double dy, double td) {
    return DistanceLimit(td).contains(dx, dy);
}

}  // namespace mttk
