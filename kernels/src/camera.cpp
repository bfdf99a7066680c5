#include "mttk/camera.hpp"
#include "mttk/platform.hpp"

#include <cmath>

namespace mttk {

namespace {

constexpr double kOneThird = 0.3333333333333333;  // 0x3FD5555555555555
constexpr double kSqrt3 = 1.7320508075688772;     // 0x3FFBB67AE8584CAA

// pow(v, 1/3) for v > 0 and -pow(-v, 1/3) otherwise, so cbrt(0) = -0.
inline double cubeRoot(double v) {
    return v > 0.0 ? std::pow(v, kOneThird) : -std::pow(-v, kOneThird);
}

// The camera frame and the perspective division, shared by both paths.
inline void sensorCoord(const Camera& cam, double xw, double yw, double zw, double& Xu,
                        double& Yu) {
    const double* R = cam.R;
    const double xc = R[0] * xw + R[3] * yw + R[6] * zw + cam.T[0];
    const double yc = R[1] * xw + R[4] * yw + R[7] * zw + cam.T[1];
    const double zc = R[2] * xw + R[5] * yw + R[8] * zw + cam.T[2];
    Xu = cam.f * xc / zc;
    Yu = cam.f * yc / zc;
}

// Cardano's formulas subtract two terms far larger than the root when
// |kappa1| Ru^2 is small (kappa1 = 1e-12 and Ru = 1e-9 lose 5 % of the
// radius), so the root is polished by up to two Newton steps on the same
// cubic Rd + kappa1 Rd^3 = Ru. They keep the branch that the formulas chose
// and move an accurate root by an ulp or two at most. Near the peak of the
// cubic (derivative below 1/2) they are skipped: there the root is
// ill-conditioned and the steps would not converge.
inline double polishRoot(double Rd, double Ru, double kappa1) {
    for (int it = 0; it < 2; ++it) {
        const double Rd2 = Rd * Rd;
        const double slope = 1.0 + 3.0 * kappa1 * Rd2;
        if (!(slope >= 0.5)) break;
        Rd -= (Rd + kappa1 * Rd2 * Rd - Ru) / slope;
    }
    return Rd;
}

// One Newton step on h + u h^3 = 1, the distorted-to-undistorted radius
// ratio h = Rd/Ru with u = kappa1 Ru^2.
inline double newtonStep(double h, double u) {
    const double h2 = h * h;
    return h - (h + u * h2 * h - 1.0) / (1.0 + 3.0 * u * h2);
}

}  // namespace

void undistortedToDistortedSensorCoord(double Xu, double Yu, double& Xd, double& Yd,
                                       double kappa1) {
    if ((Xu == 0.0 && Yu == 0.0) || kappa1 == 0.0) {
        Xd = Xu;
        Yd = Yu;
        return;
    }
    const double Ru = std::sqrt(Xu * Xu + Yu * Yu);
    const double c = 1.0 / kappa1;
    const double Q = c / 3.0;
    const double R = Ru * c / 2.0;
    const double D = Q * (Q * Q) + R * R;
    double Rd;
    bool clamped = false;
    if (D >= 0.0) {
        const double s = std::sqrt(D);
        Rd = cubeRoot(R + s) + cubeRoot(R - s);
        if (Rd < 0.0) {
            Rd = std::sqrt(-1.0 / (3.0 * kappa1));
            clamped = true;
        }
    } else {
        const double w = std::sqrt(-D);
        const double m = std::pow(std::sqrt(w * w + R * R), kOneThird);
        const double theta = std::atan2(w, R) / 3.0;
        Rd = m * kSqrt3 * std::sin(theta) - m * std::cos(theta);
    }
    if (!clamped) Rd = polishRoot(Rd, Ru, kappa1);
    const double lambda = Rd / Ru;
    Xd = Xu * lambda;
    Yd = Yu * lambda;
}

void projectPoint(const Camera& cam, double xw, double yw, double zw, double& xf, double& yf) {
    double Xu, Yu, Xd, Yd;
    sensorCoord(cam, xw, yw, zw, Xu, Yu);
    undistortedToDistortedSensorCoord(Xu, Yu, Xd, Yd, cam.kappa1);
    xf = cam.sx * Xd / cam.dpx + cam.Cx;
    yf = Yd / cam.dpy + cam.Cy;
}

void projectPoints(const Camera& camera, const double* X, const double* Y, const double* Z,
                   std::size_t count, double* xf, double* yf) {
    // A local copy, which the result stores cannot alias, so its fields stay
    // in registers.
    const Camera cam = camera;
    // Blocks of points. A first pass, free of branches and comparisons so
    // that the compiler vectorises it, projects every point with the Newton
    // radius and keeps u; a second pass clears the absent points and sends
    // the ones with a large or non-finite u through the exact routine.
    constexpr std::size_t kBlock = 256;
    const double k = cam.kappa1;
    double uBlock[kBlock];
    for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t n = count - start < kBlock ? count - start : kBlock;
        const double* x = X + start;
        const double* y = Y + start;
        const double* z = Z + start;
        double* outx = xf + start;
        double* outy = yf + start;
        for (std::size_t e = 0; e < n; ++e) {
            const double* R = cam.R;
            const double xc = R[0] * x[e] + R[3] * y[e] + R[6] * z[e] + cam.T[0];
            const double yc = R[1] * x[e] + R[4] * y[e] + R[7] * z[e] + cam.T[1];
            const double zc = R[2] * x[e] + R[5] * y[e] + R[8] * z[e] + cam.T[2];
            // The perspective division and the image coordinates are
            // projectPoint's operations in its order, so that only the
            // radius can differ: reciprocals taken once would move last
            // bits, and their products overflow or underflow where the
            // quotients do not (1/dpy is infinite for a subnormal dpy).
            const double Xu = cam.f * xc / zc;
            const double Yu = cam.f * yc / zc;
            // h = Rd/Ru solves h + u h^3 = 1 with u = kappa1 Ru^2. From the
            // start 1 - u + 3u^2 (its series to second order), three Newton
            // steps leave h within one unit in the last place of the root
            // for |u| <= kFastDistortion = 0.08 (at u = -0.1 it would still
            // be seven units off). u = 0 gives h = 1 exactly, which keeps
            // (0, 0) and kappa1 = 0 unchanged.
            const double u = k * (Xu * Xu + Yu * Yu);
            double h = 1.0 - u + 3.0 * u * u;
            h = newtonStep(h, u);
            h = newtonStep(h, u);
            h = newtonStep(h, u);
            uBlock[e] = u;
            const double Xd = Xu * h, Yd = Yu * h;
            outx[e] = cam.sx * Xd / cam.dpx + cam.Cx;
            outy[e] = Yd / cam.dpy + cam.Cy;
        }
        for (std::size_t e = 0; e < n; ++e) {
            if (x[e] == 0.0) {
                outx[e] = 0.0;
                outy[e] = 0.0;
            } else if (!(std::fabs(uBlock[e]) <= kFastDistortion)) {  // NaN too
                projectPoint(cam, x[e], y[e], z[e], outx[e], outy[e]);
            }
        }
    }
}

}  // namespace mttk
