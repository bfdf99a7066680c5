#include "audit_oracle.hpp"
#include "index_lists.hpp"

#include <cmath>
#include <vector>

namespace mttk::testing {

namespace {

// Within td: a Euclidean distance (finite differences, hypot rounding it
// once) of at most td.
bool within(double dx, double dy, double td) {
    return std::isfinite(dx) && std::isfinite(dy) && std::hypot(dx, dy) <= td;
}

}  // namespace

void auditTracksOracle(const AuditInput& in, AuditResult& out) {
    const std::size_t NgSize = in.gt.targets(), NrSize = in.res.targets(), FSize = in.res.frames();
    const Index Ng = static_cast<Index>(NgSize), Nr = static_cast<Index>(NrSize);
    const Index F = static_cast<Index>(FSize);
    const double *Xgt = in.gt.x.values, *Ygt = in.gt.y.values;
    const double *Xres = in.res.x.values, *Yres = in.res.y.values;
    const double td = in.td;
    const auto at = [](Index i, Index t, Index rows) {
        return static_cast<std::size_t>(i) +
               static_cast<std::size_t>(t) * static_cast<std::size_t>(rows);
    };
    std::vector<Index> M(NgSize * FSize, kInvalidIndex);
    std::vector<Index> g(FSize), c(FSize), m(FSize), fp(FSize), mme(FSize);
    std::vector<double> dist(NgSize * FSize, 0.0);
    std::vector<Index> prevMatched(NgSize), unmatched(NgSize), present(NrSize), freeRes(NrSize),
        matched(NgSize), partners(NgSize), presentPartners(NgSize), falsePos(NrSize);
    std::vector<unsigned char> flags(NrSize);
    Index nPrev = 0, nUnmatched = 0, nPresent = 0, nFree = 0, nMatched = 0, nPresentPartners = 0,
          nFalsePos = 0;

    for (Index t = 0; t < F; ++t) {
        const double* xg = Xgt + at(0, t, Ng);
        const double* yg = Ygt + at(0, t, Ng);
        const double* xr = Xres + at(0, t, Nr);
        const double* yr = Yres + at(0, t, Nr);
        Index* Mt = M.data() + at(0, t, Ng);
        g[static_cast<std::size_t>(t)] = countPresent(Ng, xg);

        if (t >= 1) {
            const Index* Mp = M.data() + at(0, t - 1, Ng);
            positionsNotEqual(Ng, Mp, kInvalidIndex, prevMatched.data(), nPrev);
            for (Index k = 0; k < nPrev; ++k) {
                const Index i = prevMatched[static_cast<std::size_t>(k)];
                const Index j = Mp[i];
                if (xg[i] != 0.0 && xr[j] != 0.0 &&
                    within(xg[i] - xr[j], yg[i] - yr[j], std::fabs(td)))
                    Mt[i] = j;
            }
        }

        const auto rebuild = [&] {
            presentWithoutPartner(Ng, xg, Mt, unmatched.data(), nUnmatched);
            presentPositions(Nr, xr, present.data(), nPresent);
            presentPositionsNotListed(Nr, xr, Mt, Ng, freeRes.data(), nFree, flags.data());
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
                        const double d2 = squaredNorm(xg[i] - xr[j], yg[i] - yr[j]);
                        if (d2 < best && within(xg[i] - xr[j], yg[i] - yr[j], td)) {
                            best = d2;
                            bi = i;
                            bj = j;
                        }
                    }
                if (bi == kInvalidIndex) break;
                Mt[bi] = bj;
                rebuild();
                // Pairs exactly td apart do not end the stage.
            }
        }

        positionsNotEqual(Ng, Mt, kInvalidIndex, matched.data(), nMatched);
        c[static_cast<std::size_t>(t)] = nMatched;

        for (Index k = 0; k < nMatched; ++k)
            partners[static_cast<std::size_t>(k)] = Mt[matched[static_cast<std::size_t>(k)]];
        elementsAlsoIn(partners.data(), nMatched, present.data(), nPresent, presentPartners.data(),
                       nPresentPartners);
        elementsNotIn(present.data(), nPresent, presentPartners.data(), nPresentPartners,
                      falsePos.data(), nFalsePos);
        for (Index k = 0; k < nFalsePos; ++k)
            out.falsePositiveIds.full[at(k, t, Nr)] = falsePos[static_cast<std::size_t>(k)] + 1.0;

        mme[static_cast<std::size_t>(t)] = 0;
        if (t >= 2) {
            for (Index k = 0; k < nMatched; ++k) {
                const Index i = matched[static_cast<std::size_t>(k)];
                Index s = t - 1;
                while (s >= 0 && M[at(i, s, Ng)] == kInvalidIndex) --s;
                if (Xgt[at(i, t - 1, Ng)] != 0.0 && s >= 0 && M[at(i, s, Ng)] != Mt[i])
                    ++mme[static_cast<std::size_t>(t)];
            }
        }

        for (Index k = 0; k < nMatched; ++k) {
            const Index i = matched[static_cast<std::size_t>(k)];
            const Index j = Mt[i];
            dist[at(k, t, Ng)] = norm(xg[i] - xr[j], yg[i] - yr[j]);
        }
        fp[static_cast<std::size_t>(t)] = nPresent - nMatched;
        m[static_cast<std::size_t>(t)] = g[static_cast<std::size_t>(t)] - nMatched;
    }

    for (std::size_t e = 0; e < dist.size(); ++e) {
        out.matchDistances.full[e] = dist[e];
        out.correspondences.full[e] = M[e] + 1.0;
    }
    const double FN = sumInOrder(m.data(), F), FP = sumInOrder(fp.data(), F),
                 IDSW = sumInOrder(mme.data(), F);
    const double S = sumInOrder(dist.data(), Ng * F), C = sumInOrder(c.data(), F),
                 G = sumInOrder(g.data(), F);
    // The results by their definitions.
    const double Ngd = static_cast<double>(Ng), Fg = static_cast<double>(in.gt.frames());
    out.misses = FN;
    out.falsePositives = FP;
    out.mismatches = IDSW;
    out.MOTA = 1.0 - (FN + FP + IDSW) / G;
    out.MOTP = 1.0 - (S / C) / td;
    out.MOTAL = 1.0 - (FN + FP + std::log10(IDSW + 1.0)) / G;
    out.missRate = FN / G;
    out.falsePositiveRate = FP / G;
    out.mismatchRate = IDSW / G;
    out.mismatchesPerTargetFrame = (IDSW / Ngd) / Fg;
    out.recall = C / G;
    out.precision = C / (FP + C);
    out.falseAlarmsPerFrame = FP / Fg;

    // Mostly tracked above 80 % of the present frames, mostly lost below
    // 20 %, partially tracked in between (both ends included), in whole
    // numbers: T/n < 1/5 is 5T < n, T/n > 4/5 is 5T > 4n.
    out.mostlyTracked = out.partiallyTracked = out.mostlyLost = 0.0;
    std::vector<Index> P(FSize);
    for (Index i = 0; i < Ng; ++i) {
        for (Index t = 0; t < F; ++t) P[static_cast<std::size_t>(t)] = Xgt[at(i, t, Ng)] != 0.0;
        Index n = 0;
        positionsNotEqual(F, P.data(), 0, P.data(), n);
        Index T = 0;
        for (Index k = 0; k < n; ++k)
            if (out.correspondences.full[at(i, P[static_cast<std::size_t>(k)], Ng)] > 0) ++T;
        if (n == 0) continue;
        if (5 * T < n)
            out.mostlyLost += 1.0;
        else if (5 * T > 4 * n)
            out.mostlyTracked += 1.0;
        else
            out.partiallyTracked += 1.0;
    }
}

}  // namespace mttk::testing
