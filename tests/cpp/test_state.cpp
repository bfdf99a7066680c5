#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mttk/state.hpp"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(UnpackState, WorkedExample) {
    // Target 1 spans frames 1..2, target 2 only frame 2.
    const std::vector<double> state = {10, 20, 30, 40, 50, 60};
    const std::vector<double> index = {1, 3, 0, 5};  // [1 0; 3 5] column-major
    ASSERT_EQ(mttk::findBadStateIndex(index.data(), 4, state.size()), mttk::kAllValid);
    std::vector<double> X(4, 0.0), Y(4, 0.0);
    mttk::unpackState(state.data(), index.data(), 4, X.data(), Y.data());
    EXPECT_EQ(X, (std::vector<double>{10, 30, 0, 50}));
    EXPECT_EQ(Y, (std::vector<double>{20, 40, 0, 60}));
}

TEST(UnpackState, TruncatesEntriesAndCopiesValuesUnchanged) {
    const std::vector<double> state = {kNaN, -kInf, 0.0, 7.0, 8.0};
    // 3.9 -> 3, -0.5 and 0.99 -> absent, 1 -> NaN and -Inf copied as they are.
    const std::vector<double> index = {3.9, -0.5, 0.99, 1.0, 4.0};
    ASSERT_EQ(mttk::findBadStateIndex(index.data(), index.size(), state.size()), mttk::kAllValid);
    std::vector<double> X(5, 0.0), Y(5, 0.0);
    mttk::unpackState(state.data(), index.data(), index.size(), X.data(), Y.data());
    EXPECT_EQ(X[0], 0.0);
    EXPECT_EQ(Y[0], 7.0);
    EXPECT_EQ(X[1], 0.0);
    EXPECT_EQ(X[2], 0.0);
    EXPECT_TRUE(std::isnan(X[3]));
    EXPECT_EQ(Y[3], -kInf);
    EXPECT_EQ(X[4], 7.0);
    EXPECT_EQ(Y[4], 8.0);

    // Without Y only X is written.
    std::vector<double> X2(5, 0.0);
    mttk::unpackState(state.data(), index.data(), index.size(), X2.data(), nullptr);
    EXPECT_EQ(X2[4], 7.0);
}

TEST(FindBadStateIndex, ReportsTheFirstUnusableEntry) {
    // State of 5 elements: usable positions are 1..4.
    struct Case {
        double entry;
        bool valid;
    };
    const Case cases[] = {
        {0.0, true},   {-0.999, true}, {0.999, true}, {1.0, true},   {4.999, true},  {5.0, false},
        {-1.0, false}, {-3.0, false},  {kNaN, false}, {kInf, false}, {-kInf, false}, {1e300, false},
    };
    for (const Case& c : cases) {
        const std::vector<double> index = {1.0, c.entry, 2.0};
        const std::size_t bad = mttk::findBadStateIndex(index.data(), index.size(), 5);
        EXPECT_EQ(bad, c.valid ? mttk::kAllValid : 1u) << c.entry;
    }
    // A state of length 0 or 1 has no usable position at all.
    const double one = 1.0;
    EXPECT_EQ(mttk::findBadStateIndex(&one, 1, 1), 0u);
    EXPECT_EQ(mttk::findBadStateIndex(&one, 1, 0), 0u);
    EXPECT_EQ(mttk::findBadStateIndex(nullptr, 0, 0), mttk::kAllValid);
}

TEST(UnpackState, RoundTripOfRandomSpans) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        const std::size_t F = 1 + rng() % 30, N = rng() % 12;
        std::vector<double> index(F * N, 0.0), state, X0(F * N, 0.0), Y0(F * N, 0.0);
        std::uniform_real_distribution<double> coord(-50.0, 50.0);
        for (std::size_t i = 0; i < N; ++i) {
            std::size_t first = rng() % F, last = rng() % F;
            if (first > last) std::swap(first, last);
            for (std::size_t t = first; t <= last; ++t) {
                const std::size_t e = t + i * F;
                index[e] = static_cast<double>(state.size() + 1);
                X0[e] = coord(rng);
                Y0[e] = coord(rng);
                state.push_back(X0[e]);
                state.push_back(Y0[e]);
            }
        }
        ASSERT_EQ(mttk::findBadStateIndex(index.data(), index.size(), state.size()),
                  mttk::kAllValid);
        std::vector<double> X(F * N, 0.0), Y(F * N, 0.0);
        mttk::unpackState(state.data(), index.data(), index.size(), X.data(), Y.data());
        EXPECT_EQ(X, X0);
        EXPECT_EQ(Y, Y0);
    }
}

}  // namespace
