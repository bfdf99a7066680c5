#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "mttk/convert.hpp"

namespace {

TEST(TruncateToInt32, TruncatesTowardZeroAndRejectsWhatDoesNotFit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        bool ok;
        std::int32_t out;
    };
    const Case cases[] = {
        {0.0, true, 0},
        {-0.0, true, 0},
        {-0.5, true, 0},
        {0.999, true, 0},
        {3.9, true, 3},
        {-3.9, true, -3},
        {2147483647.0, true, 2147483647},
        {2147483647.9, true, 2147483647},
        {2147483648.0, false, 0},  // 2^31
        {-2147483648.0, true, INT32_MIN},
        {-2147483648.9, true, INT32_MIN},
        {-2147483649.0, false, 0},
        {1e300, false, 0},
        {inf, false, 0},
        {-inf, false, 0},
        {nan, false, 0},
    };
    for (const Case& c : cases) {
        std::int32_t out = 12345;
        EXPECT_EQ(mttk::truncateToInt32(c.in, out), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
}

TEST(CheckedProduct, DetectsOverflow) {
    std::size_t out = 0;
    EXPECT_TRUE(mttk::checkedProduct(0, SIZE_MAX, out));
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(mttk::checkedProduct(1000, 1000, out));
    EXPECT_EQ(out, 1000000u);
    EXPECT_TRUE(mttk::checkedProduct(SIZE_MAX, 1, out));
    EXPECT_FALSE(mttk::checkedProduct(SIZE_MAX / 2 + 1, 2, out));
}

}  // namespace
