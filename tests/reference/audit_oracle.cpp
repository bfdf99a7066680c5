#include "audit_oracle.hpp"

#include <cmath>
#include <vector>

namespace mttk::testing {

void auditTracksOracle(const AuditInput& in, AuditResult& out) {
    const Index Ng = static_cast<Index>(in.Ng), Nr = static_cast<Index>(in.Nr);
    const Index F = static_cast<Index>(in.F);
    const double td = in.td, td2 = td * td;
    const auto at = [](Index i, Index t, Index rows) {
        return static_cast<std::size_t>(i) + static_cast<std::size_t>(t) * static_cast<std::size_t>(rows);
    };
    std::vector<Index> M(in.Ng * in.F, kInvalidIndex);
    std::vector<Index> g(in.F), c(in.F), m(in.F), fp(in.F), mme(in.F);
    std::vector<double> dist(in.Ng * in.F, 0.0);
    std::vector<Index> prevMatched(in.Ng), unmatched(in.Ng), present(in.Nr), freeRes(in.Nr),
        matched(in.Ng), partners(in.Ng), presentPartners(in.Ng), falsePos(in.Nr);
    std::vector<unsigned char> flags(in.Nr);
    Index nPrev = 0, nUnmatched = 0, nPresent = 0, nFree = 0, nMatched = 0, nPresentPartners = 0,
          nFalsePos = 0;

    for (Index t = 0; t < F; ++t) {
        const double* xg = in.Xgt + at(0, t, Ng);
        const double* yg = in.Ygt + at(0, t, Ng);
        const double* xr = in.Xres + at(0, t, Nr);
        const double* yr = in.Yres + at(0, t, Nr);
        Index* Mt = M.data() + at(0, t, Ng);
        g[static_cast<std::size_t>(t)] = countNonZero(Ng, xg);

        if (t >= 1) {
            const Index* Mp = M.data() + at(0, t - 1, Ng);
            find(Ng, Mp, nPrev, prevMatched.data(), kInvalidIndex);
            for (Index k = 0; k < nPrev; ++k) {
                const Index i = prevMatched[static_cast<std::size_t>(k)];
                const Index j = Mp[i];
                if (xg[i] != 0.0 && xr[j] != 0.0 &&
                    norm2dSqr(xg[i] - xr[j], yg[i] - yr[j]) <= td2)
                    Mt[i] = j;
            }
        }

        const auto rebuild = [&] {
            findNotMbutXgt(xg, Mt, Ng, unmatched.data(), nUnmatched);
            findD(Nr, xr, nPresent, present.data());
            setDiffFind(xr, Nr, Mt, Ng, freeRes.data(), nFree, flags.data());
        };
        rebuild();

        if (td > 0.0) {
            for (;;) {
                if (nUnmatched == 0 || nFree == 0) break;
                double best = HUGE_VAL;  // the search starts at +infinity
                Index bi = kInvalidIndex, bj = kInvalidIndex;
                for (Index a = 0; a < nUnmatched; ++a)
                    for (Index b = 0; b < nFree; ++b) {
                        const Index i = unmatched[static_cast<std::size_t>(a)];
                        const Index j = freeRes[static_cast<std::size_t>(b)];
                        const double d2 = norm2dSqr(xg[i] - xr[j], yg[i] - yr[j]);
                        if (d2 < best) {
                            best = d2;
                            bi = i;
                            bj = j;
                        }
                    }
                if (bi == kInvalidIndex || best > td2) break;
                Mt[bi] = bj;
                rebuild();
                // Pairs exactly td apart do not end the stage.
            }
        }

        find(Ng, Mt, nMatched, matched.data(), kInvalidIndex);
        c[static_cast<std::size_t>(t)] = nMatched;

        for (Index k = 0; k < nMatched; ++k)
            partners[static_cast<std::size_t>(k)] = Mt[matched[static_cast<std::size_t>(k)]];
        intersect(partners.data(), nMatched, present.data(), nPresent, presentPartners.data(),
                  nPresentPartners);
        setDiff(present.data(), nPresent, presentPartners.data(), nPresentPartners,
                falsePos.data(), nFalsePos);
        for (Index k = 0; k < nFalsePos; ++k)
            out.falsePositiveIds[at(k, t, Nr)] = falsePos[static_cast<std::size_t>(k)] + 1.0;

        mme[static_cast<std::size_t>(t)] = 0;
        if (t >= 2) {
            for (Index k = 0; k < nMatched; ++k) {
                const Index i = matched[static_cast<std::size_t>(k)];
                Index s = t - 1;
                while (s >= 0 && M[at(i, s, Ng)] == kInvalidIndex) --s;
                if (in.Xgt[at(i, t - 1, Ng)] != 0.0 && s >= 0 && M[at(i, s, Ng)] != Mt[i])
                    ++mme[static_cast<std::size_t>(t)];
            }
        }

        for (Index k = 0; k < nMatched; ++k) {
            const Index i = matched[static_cast<std::size_t>(k)];
            const Index j = Mt[i];
            dist[at(k, t, Ng)] = norm2d(xg[i] - xr[j], yg[i] - yr[j]);
        }
        fp[static_cast<std::size_t>(t)] = nPresent - nMatched;
        m[static_cast<std::size_t>(t)] = g[static_cast<std::size_t>(t)] - nMatched;
    }

    for (std::size_t e = 0; e < dist.size(); ++e) {
        out.matchDistances[e] = dist[e];
        out.correspondences[e] = M[e] + 1.0;
    }
    const double FN = sum(m.data(), F), FP = sum(fp.data(), F), IDSW = sum(mme.data(), F);
    const double S = sumD(dist.data(), Ng * F), C = sum(c.data(), F), G = sum(g.data(), F);
    auditMetrics({G, C, FN, FP, IDSW, S, static_cast<double>(Ng), static_cast<double>(in.Fg), td},
                 out);

    out.mostlyTracked = out.partiallyTracked = out.mostlyLost = 0.0;
    std::vector<Index> P(in.F);
    for (Index i = 0; i < Ng; ++i) {
        for (Index t = 0; t < F; ++t) P[static_cast<std::size_t>(t)] = in.Xgt[at(i, t, Ng)] != 0.0;
        Index n = 0;
        find(F, P.data(), n, P.data(), 0);
        Index T = 0;
        for (Index k = 0; k < n; ++k)
            if (out.correspondences[at(i, P[static_cast<std::size_t>(k)], Ng)] > 0) ++T;
        classifyTarget(static_cast<double>(T), static_cast<double>(n), out);
    }
}

}  // namespace mttk::testing
