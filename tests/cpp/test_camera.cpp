#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "bits.hpp"
#include "ground_camera.hpp"
#include "mttk/camera.hpp"
#include "project_one_by_one.hpp"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(UndistortedToDistorted, WorkedExamples) {
    struct Case {
        double kappa1, Xu, Yu, Xd, Yd, ulps;
    };
    const Case cases[] = {
        {0.5, 1.5, 0.0, 1.0, 0.0, 1},  // one real root
        {0.5, 0.9, 1.2, 0.6, 0.8, 1},
        {-0.1, 0.9, 0.0, 1.0, 0.0, 1},                // three real roots, smaller positive
        {-1.0 / 3.0, 3.0, 4.0, 0.6, 0.8, 1},          // beyond the peak: clamped to radius 1
        {-1.0 / 3.0, 2.0 / 3.0, 0.0, 1.0, 0.0, 1e8},  // at the peak: ill-conditioned
        {2.0, 0.0, 0.0, 0.0, 0.0, 0},                 // the centre
        {0.0, 0.25, -7.0, 0.25, -7.0, 0},             // no distortion
    };
    for (const Case& c : cases) {
        double Xd = kNaN, Yd = kNaN;
        mttk::undistortedToDistortedSensorCoord(c.Xu, c.Yu, Xd, Yd, c.kappa1);
        const double tol = c.ulps * std::numeric_limits<double>::epsilon();
        EXPECT_NEAR(Xd, c.Xd, tol * std::fabs(c.Xd)) << c.kappa1 << " " << c.Xu << "," << c.Yu;
        EXPECT_NEAR(Yd, c.Yd, tol * std::fabs(c.Yd)) << c.kappa1 << " " << c.Xu << "," << c.Yu;
    }
    // Signs of zeros survive the early stop; NaN flows through.
    double Xd, Yd;
    mttk::undistortedToDistortedSensorCoord(-0.0, 0.0, Xd, Yd, 0.3);
    EXPECT_TRUE(std::signbit(Xd) && !std::signbit(Yd));
    mttk::undistortedToDistortedSensorCoord(-0.0, 5.0, Xd, Yd, 0.0);
    EXPECT_TRUE(std::signbit(Xd));
    EXPECT_EQ(Yd, 5.0);
    mttk::undistortedToDistortedSensorCoord(kNaN, 1.0, Xd, Yd, 0.1);
    EXPECT_TRUE(std::isnan(Xd) && std::isnan(Yd));
    mttk::undistortedToDistortedSensorCoord(1.0, 1.0, Xd, Yd, kNaN);
    EXPECT_TRUE(std::isnan(Xd) && std::isnan(Yd));
}

// The forward model as an oracle: Xu = Xd (1 + kappa1 Rd^2) must give back
// the input, except beyond the peak, where the radius is the peak radius.
TEST(UndistortedToDistorted, InvertsTheForwardModel) {
    const double kappas[] = {1e-12,  1e-6,  0.01,  0.5,  3.0,  250.0,
                             -1e-12, -1e-6, -0.01, -0.1, -0.5, -4.0};
    const double radii[] = {1e-9, 1e-4, 0.01, 0.3, 1.0, 2.5, 10.0, 400.0};
    const double angles[] = {0.0, 0.7, 2.0, -2.9};
    for (double k : kappas) {
        const double peakRadius = k < 0 ? std::sqrt(-1.0 / (3.0 * k)) : kInf;
        const double peakValue = k < 0 ? 2.0 / 3.0 * peakRadius : kInf;
        for (double Ru : radii)
            for (double a : angles) {
                const double Xu = Ru * std::cos(a), Yu = Ru * std::sin(a);
                double Xd, Yd;
                mttk::undistortedToDistortedSensorCoord(Xu, Yu, Xd, Yd, k);
                const double Rd = std::hypot(Xd, Yd);
                // The direction is kept.
                EXPECT_NEAR(Xd * Yu - Yd * Xu, 0.0, 1e-12 * Ru * Rd) << k << " " << Ru;
                EXPECT_GE(Xd * Xu + Yd * Yu, 0.0);
                if (Ru >= peakValue) {
                    EXPECT_NEAR(Rd, peakRadius, 1e-12 * peakRadius) << k << " " << Ru;
                } else if (Ru < 0.98 * peakValue) {
                    // Away from the peak, where the cubic has a double root
                    // and no method can do better than sqrt(eps).
                    const double back = 1.0 + k * Rd * Rd;
                    EXPECT_NEAR(Xd * back, Xu, 1e-12 * Ru) << k << " " << Ru << " " << a;
                    EXPECT_NEAR(Yd * back, Yu, 1e-12 * Ru) << k << " " << Ru << " " << a;
                }
            }
    }
}

TEST(ProjectPoints, AgreesWithTheStraightforwardLoop) {
    // A ground-plane scene in millimetres with every kind of point: absent,
    // y = 0, on the axis, behind the camera, in the focal plane, NaN and Inf.
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-20000.0, 20000.0);
    std::vector<double> X(3000), Y(3000), Z(3000, 0.0);
    for (std::size_t e = 0; e < X.size(); ++e) {
        X[e] = u(rng);
        Y[e] = u(rng) + 20000.0;
    }
    X[0] = 0.0;
    Y[1] = 0.0;
    X[2] = kNaN;
    Y[3] = kInf;
    X[4] = 1e300;
    Z[5] = 1e9;
    // Cameras with small and large distortion of both signs, and degenerate
    // ones whose zero pitch or focal length must give the same infinities
    // and NaNs.
    using mttk::testing::groundCamera;
    std::vector<mttk::Camera> cameras;
    for (double kappa1 : {0.0, 1e-3, -1e-3, 2e-5, -5e-2, 0.4})
        cameras.push_back(groundCamera(kappa1));
    cameras.push_back(groundCamera(0.0));
    cameras.back().sx = 1.0 / 3.0;
    cameras.push_back(groundCamera(1e-3));
    cameras.back().dpx = 0.0;
    cameras.push_back(groundCamera(-1e-3));
    cameras.back().dpy = -0.0;
    cameras.push_back(groundCamera(1e-3));
    cameras.back().f = 0.0;
    for (const mttk::Camera& cam : cameras) {
        const double kappa1 = cam.kappa1;
        std::vector<double> fx(X.size(), 0.0), fy(X.size(), 0.0), rx(X.size(), 0.0),
            ry(X.size(), 0.0);
        mttk::projectPoints(cam, X.data(), Y.data(), Z.data(), X.size(), fx.data(), fy.data());
        mttk::testing::projectPointsOneByOne(cam, X.data(), Y.data(), Z.data(), X.size(), rx.data(),
                                             ry.data());
        // Without distortion the radius takes no part: the same operations
        // in the same order give the same bits. With it, only the radius
        // may differ (its bound in units in the last place is tested below;
        // here, after the shift by Cx and Cy, a relative 1e-12).
        std::size_t differ = 0, first = 0;
        for (std::size_t e = 0; e < X.size(); ++e) {
            for (auto [a, b] : {std::pair{fx[e], rx[e]}, std::pair{fy[e], ry[e]}}) {
                const bool same = kappa1 == 0.0 || std::isnan(b) || std::isinf(b)
                                      ? mttk::testing::sameBits(a, b)
                                      : std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
                if (!same && differ++ == 0) first = e;
            }
        }
        EXPECT_EQ(differ, 0u) << "of " << 2 * X.size() << " results, kappa1 " << kappa1 << ", sx "
                              << cam.sx << ", first at " << first << ": " << fx[first] << " "
                              << rx[first] << ", " << fy[first] << " " << ry[first];
        EXPECT_EQ(fx[0], 0.0);
        EXPECT_EQ(fy[0], 0.0);
    }
}

// How many doubles lie between a and b, both finite and of one sign.
std::int64_t ulpsApart(double a, double b) {
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

// The block-wise projection takes the distorted radius from Newton's method
// wherever |kappa1| Ru^2 <= kFastDistortion. Through a unit camera (image
// coordinates = distorted sensor coordinates) its results must lie within
// three units in the last place of the exact routine's, over the whole range
// of the fast path, for distortions small and large of both signs. (Three
// Newton steps are a unit off at u = 0.08 and seven at u = -0.1; the exact
// routine itself is up to three units from the true root.)
TEST(ProjectPoints, FastRadiusWithinThreeUlpsOfTheExactRoutine) {
    constexpr std::int64_t kBound = 3;
    mttk::Camera cam{};
    cam.f = cam.sx = cam.dpx = cam.dpy = 1.0;
    cam.R[0] = cam.R[4] = cam.R[8] = 1.0;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> angle(-3.14159, 3.14159), share(0.0, 1.0);
    const std::size_t n = 20000;
    std::vector<double> X(n), Y(n), Z(n, 1.0), xf(n), yf(n);
    for (double kappa1 : {1e-9, -1e-9, 3e-3, -3e-3, 0.7, -0.7, 250.0, -250.0}) {
        cam.kappa1 = kappa1;
        // |u| = |kappa1| Ru^2 spread evenly up to the end of the fast path,
        // and a little beyond, where the exact routine takes over.
        for (std::size_t e = 0; e < n; ++e) {
            const double u =
                1.1 * mttk::kFastDistortion * static_cast<double>(e + 1) / static_cast<double>(n);
            const double Ru = std::sqrt(u / std::fabs(kappa1)), a = angle(rng);
            X[e] = Ru * std::cos(a);
            Y[e] = Ru * std::sin(a) * share(rng);
        }
        mttk::projectPoints(cam, X.data(), Y.data(), Z.data(), n, xf.data(), yf.data());
        std::int64_t worst = 0;
        std::size_t at = 0;
        for (std::size_t e = 0; e < n; ++e) {
            double Xd, Yd;
            mttk::undistortedToDistortedSensorCoord(X[e], Y[e], Xd, Yd, kappa1);
            for (auto [a, b] : {std::pair{xf[e], Xd}, std::pair{yf[e], Yd}}) {
                if (b == 0.0) continue;
                const std::int64_t d = ulpsApart(a, b);
                if (d > worst) {
                    worst = d;
                    at = e;
                }
            }
        }
        EXPECT_LE(worst, kBound) << "kappa1 " << kappa1 << ", Xu " << X[at] << ", Yu " << Y[at];
    }
}

// Single points whose perspective division or image coordinates round,
// overflow or underflow differently when a quotient is replaced by a product
// with a reciprocal taken once; every path must give projectPoint's bits,
// and without distortion the formulas' values (xf and yf; unused otherwise).
TEST(ProjectPoints, KeepsTheFormulasRoundingAndRange) {
    const double kTiny = 4e-320;  // subnormal
    struct Case {
        const char* what;
        double X, Y, Z, f, sx, dpx, dpy, Cx, Cy, kappa1, xf, yf;
    };
    const Case cases[] = {
        {"f xc / zc, not xc (f / zc)", 5, 1, 3, 1, 1, 1, 1, 0, 0, 0, 5.0 / 3.0, 1.0 / 3.0},
        {"f xc overflows", 1e10, 1, 1e300, 1e300, 1, 1, 1, 0, 0, 0, kInf, 1},
        {"f xc overflows, distorted", 1e10, 1, 1e300, 1e300, 1, 1, 1, 0, 0, 1e-3, 0, 0},
        {"f / zc underflows", 1e200, 1e200, 1e300, 1e-200, 1, 1, 1, 0, 0, 0, 1e-300, 1e-300},
        {"sx Xd overflows", 1e10, 1, 1, 1, 1e300, 1e300, 1, 0, 0, 0, kInf, 1},
        {"subnormal dpx", 1e-300, 1, 1, 1, 1, kTiny, 1, 5, 0, 0, 1e-300 / kTiny + 5, 1},
        {"subnormal dpy, Yd = 0", 1, 0, 1, 1, 1, 1, kTiny, 0, 7, 0, 1, 7},
        {"subnormal dpy, distorted", 1, 0, 1, 1, 1, 1, kTiny, 0, 7, -2e-3, 0, 0},
        {"subnormal dpy, Yd != 0", 1, 1e-300, 1, 1, 1, 1, kTiny, 0, 7, 0, 1, 1e-300 / kTiny + 7},
    };
    for (const Case& c : cases) {
        mttk::Camera cam{};
        cam.f = c.f;
        cam.sx = c.sx;
        cam.dpx = c.dpx;
        cam.dpy = c.dpy;
        cam.Cx = c.Cx;
        cam.Cy = c.Cy;
        cam.kappa1 = c.kappa1;
        cam.R[0] = cam.R[4] = cam.R[8] = 1.0;
        double xf = 0.0, yf = 0.0, rx = 0.0, ry = 0.0;
        mttk::projectPoints(cam, &c.X, &c.Y, &c.Z, 1, &xf, &yf);
        mttk::projectPoint(cam, c.X, c.Y, c.Z, rx, ry);
        EXPECT_TRUE(mttk::testing::sameBits(xf, rx)) << c.what << ": " << xf << " " << rx;
        EXPECT_TRUE(mttk::testing::sameBits(yf, ry)) << c.what << ": " << yf << " " << ry;
        if (c.kappa1 == 0.0) {
            EXPECT_TRUE(mttk::testing::sameBits(xf, c.xf)) << c.what << ": " << xf;
            EXPECT_TRUE(mttk::testing::sameBits(yf, c.yf)) << c.what << ": " << yf;
        }
    }
}

TEST(ProjectPoint, WorkedExample) {
    mttk::Camera cam{};
    cam.dpx = 0.01;
    cam.dpy = 0.02;
    cam.sx = 1;
    cam.Cx = 100;
    cam.Cy = 50;
    cam.f = 1;
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(cam.R, I, sizeof I);
    double xf, yf;
    mttk::projectPoint(cam, 2, 4, 2, xf, yf);
    EXPECT_EQ(xf, 200.0);
    EXPECT_EQ(yf, 150.0);
}

}  // namespace
