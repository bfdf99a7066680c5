#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mttk/audit.hpp"
#include "mttk/distance.hpp"
#include "mttk/identity.hpp"
#include "track_scenes.hpp"

namespace {

using mttk::testing::Sequence;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kMax = std::numeric_limits<double>::max();

double below(double v) { return std::nextafter(v, 0.0); }

// A ground-truth point, a result point, td, and whether they lie within td.
struct Case {
    double xg, yg, xr, yr, td;
    bool within;
};

// 3-4-5 triangles at every magnitude, exactly at td and one step inside,
// where the squares underflow or overflow; distances that the rounding of
// dx^2 + dy^2 would hide; NaN, infinite coordinates and td.
const Case kCases[] = {
    {1, 1, 4, 5, 5, true},
    {1, 1, 4, 5, below(5), false},
    {0x1p-700, 0x1p-700, 4 * 0x1p-700, 5 * 0x1p-700, 5 * 0x1p-700, true},
    {0x1p-700, 0x1p-700, 4 * 0x1p-700, 5 * 0x1p-700, below(5 * 0x1p-700), false},
    {0x1p600, 0x1p600, 4 * 0x1p600, 5 * 0x1p600, 5 * 0x1p600, true},
    {0x1p600, 0x1p600, 4 * 0x1p600, 5 * 0x1p600, below(5 * 0x1p600), false},
    {0x1p-1074, 0x1p-1074, 4 * 0x1p-1074, 5 * 0x1p-1074, 5 * 0x1p-1074, true},
    {0x1p-1074, 0x1p-1074, 4 * 0x1p-1074, 5 * 0x1p-1074, 4 * 0x1p-1074, false},
    {1e-180, 1, 6e-180, 1, 1e-200, false},  // 5e-180 apart
    {1e-180, 1, 1e-180, 1 + 0x1p-52, 1e-200, false},
    {1e190, 1, 2e190, 1, 1e200, true},                                   // about 1e190 apart
    {0x1p1022, 0x1p1022, -0x1p1022, -0x1p1022, 1.25 * 0x1p1023, false},  // 2^1023 sqrt 2
    {0x1p1022, 0x1p1022, -0x1p1022, -0x1p1022, 1.5 * 0x1p1023, true},
    {0x1p1022, 0x1p1022, -0x1p1022, -0x1p1022, kMax, true},
    {2, 0, 1, 0x1p-27, 1, false},  // sqrt(1 + 2^-54) > 1
    {2, 0, 1, 0x1p-27, std::nextafter(1.0, 2.0), true},
    {2, 0, 1, 0x1.6a09e667f3bccp-26, std::nextafter(1.0, 2.0), true},
    {2, 0, 1, 0x1.6a09e667f3bcdp-26, std::nextafter(1.0, 2.0), false},  // 1 + dy^2 rounds to td^2
    {2, 3, 2, 3, 1e-300, true},
    {1, 1, 2, kNaN, kInf, false},
    {1, 1, kInf, 1, kInf, false},
    {1, 1, -1e308, 1e308, kInf, true},
    {1, 1, 2, 1, kNaN, false},
};

std::string describe(const Case& c) {
    char text[200];
    std::snprintf(text, sizeof text, "(%.17g, %.17g) to (%.17g, %.17g), td %.17g", c.xg, c.yg, c.xr,
                  c.yr, c.td);
    return text;
}

TEST(Distance, WithinIsExactAtEveryMagnitude) {
    for (const Case& c : kCases) {
        const double dx = c.xg - c.xr, dy = c.yg - c.yr;
        EXPECT_EQ(mttk::withinDistance(dx, dy, c.td), c.within) << describe(c);
        EXPECT_EQ(mttk::withinDistance(dy, dx, c.td), c.within) << describe(c) << ", swapped";
        EXPECT_EQ(mttk::withinDistance(-dx, -dy, c.td), c.within) << describe(c) << ", negated";
    }
    // td = 0: only the same point. A negative td: nothing.
    EXPECT_TRUE(mttk::withinDistance(0.0, -0.0, 0.0));
    EXPECT_FALSE(mttk::withinDistance(0x1p-1074, 0.0, 0.0));
    EXPECT_FALSE(mttk::withinDistance(0.0, 0.0, -1.0));
}

TEST(Distance, TrackauditAndIdauditPairTheSamePoints) {
    // One target in two frames: frame 0 pairs greedily, frame 1 carries the
    // pair over; the identity count pairs in both frames. td > 0 only: with
    // td = 0 the greedy stage does not run.
    for (const Case& c : kCases) {
        if (!(c.td > 0.0)) continue;
        Sequence s(1, 1, 2);
        for (std::size_t t = 0; t < 2; ++t) {
            s.gt(0, t, c.xg, c.yg);
            s.res(0, t, c.xr, c.yr);
        }
        const mttk::TrackView gt = mttk::testing::gtView(s), res = mttk::testing::resView(s);
        std::vector<double> corr(2, 0.0);
        mttk::AuditResult a{};
        a.correspondences.full = corr.data();
        ASSERT_EQ(mttk::auditTracks({gt, res, c.td}, a), mttk::Status::kOk);
        mttk::IdentityResult id{};
        ASSERT_EQ(mttk::identityAudit({gt, res, c.td}, id), mttk::Status::kOk);
        const std::vector<double> paired =
            c.within ? std::vector<double>{1, 1} : std::vector<double>{0, 0};
        EXPECT_EQ(corr, paired) << describe(c);
        EXPECT_EQ(id.IDTP, c.within ? 2.0 : 0.0) << describe(c);
    }
}

}  // namespace
