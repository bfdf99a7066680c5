#include "mttk/point_similarity.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "cell_grid.hpp"

namespace mttk {

namespace {

// Frames whose pairs are at most this many are searched pair by pair;
// larger ones through a grid of the results.
constexpr std::size_t kAllPairsLimit = 256;

// The Euclidean distance: as numerical code usually computes it where the
// squares neither overflow nor lose precision to underflow, else hypot.
double distance(double dx, double dy) {
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    if (m < 0x1p500 && m > 0x1p-500) return std::sqrt(dx * dx + dy * dy);
    return std::hypot(dx, dy);
}

}  // namespace

PointPairFinder::PointPairFinder(double td) : td_(td), grid_(new detail::CellGrid) {}
PointPairFinder::~PointPairFinder() = default;

template <class Emit>
void PointPairFinder::each(const PresentTarget* gt, std::size_t ng, const PresentTarget* res,
                           std::size_t nr, bool ordered, Emit emit) {
    const double td = td_;
    // Coincident points are a perfect match whatever td; else S > 0 needs
    // d < 2 td, so each coordinate's difference below 2 td first (which
    // also fails a NaN).
    const auto similarity = [&](std::size_t a, std::size_t b) {
        const double dx = gt[a].x - res[b].x, dy = gt[a].y - res[b].y;
        if (dx == 0.0 && dy == 0.0) return 1.0;
        if (!(std::fabs(dx) * 0.5 < td && std::fabs(dy) * 0.5 < td)) return 0.0;
        return 1.0 - 0.5 * distance(dx, dy) / td;
    };
    if (ng == 0 || nr == 0) return;
    if (std::isinf(td) || ng <= kAllPairsLimit / nr) {
        for (std::size_t a = 0; a < ng; ++a)
            for (std::size_t b = 0; b < nr; ++b) {
                const double s = similarity(a, b);
                if (s > 0.0) emit(a, b, s);
            }
        return;
    }
    if (all_.size() < std::max(ng, nr)) {
        all_.resize(std::max(ng, nr));
        for (std::size_t k = 0; k < all_.size(); ++k) all_[k] = k;
    }
    const double extent =
        detail::finiteExtent(res, all_.data(), nr, detail::finiteExtent(gt, all_.data(), ng));
    grid_->build(res, all_.data(), nr, 2.0 * td, extent);
    for (std::size_t a = 0; a < ng; ++a) {
        if (!detail::finitePoint(gt[a])) continue;
        if (!ordered) {
            grid_->near(gt[a].x, gt[a].y, [&](std::size_t b) {
                const double s = similarity(a, b);
                if (s > 0.0) emit(a, b, s);
                return true;
            });
            continue;
        }
        row_.clear();
        grid_->near(gt[a].x, gt[a].y, [&](std::size_t b) {
            const double s = similarity(a, b);
            if (s > 0.0) row_.push_back({a, b, s});
            return true;
        });
        // The grid visits cells, not results in order.
        const auto byRes = [](const PointPair& p, const PointPair& q) { return p.res < q.res; };
        if (!std::is_sorted(row_.begin(), row_.end(), byRes))
            std::sort(row_.begin(), row_.end(), byRes);
        for (const PointPair& p : row_) emit(p.gt, p.res, p.sim);
    }
}

void PointPairFinder::find(const PresentTarget* gt, std::size_t ng, const PresentTarget* res,
                           std::size_t nr, std::vector<PointPair>& out) {
    each(gt, ng, res, nr, true, [&out](std::size_t a, std::size_t b, double s) {
        out.push_back({a, b, s});
    });
}

std::size_t PointPairFinder::count(const PresentTarget* gt, std::size_t ng,
                                   const PresentTarget* res, std::size_t nr) {
    std::size_t n = 0;
    each(gt, ng, res, nr, false, [&n](std::size_t, std::size_t, double) { ++n; });
    return n;
}

void PointPairFinder::append(const PresentTarget* gt, std::size_t ng, const PresentTarget* res,
                             std::size_t nr, std::size_t g0, std::size_t r0, SimilarityStore& out) {
    each(gt, ng, res, nr, true, [&](std::size_t a, std::size_t b, double s) {
        out.pairGt.push_back(g0 + a);
        out.pairRes.push_back(r0 + b);
        out.pairSim.push_back(s);
    });
}

SimilarityFrames SimilarityStore::view() const {
    SimilarityFrames f;
    f.frames = frames;
    f.gtIds = gtIds;
    f.resIds = resIds;
    f.gtStart = gtStart.data();
    f.gtId = gtId.data();
    f.resStart = resStart.data();
    f.resId = resId.data();
    f.pairStart = pairStart.data();
    f.pairGt = pairGt.data();
    f.pairRes = pairRes.data();
    f.pairSim = pairSim.data();
    return f;
}

namespace {

void build(const TrackView& gt, const TrackView& res, double td, SimilarityStore& out) {
    const std::size_t F = res.frames();
    out = SimilarityStore{};
    out.frames = F;
    out.gtIds = gt.targets();
    out.resIds = res.targets();
    out.gtId.reserve(gt.presences(F));
    out.resId.reserve(res.presences(F));
    out.gtStart.reserve(F + 1);
    out.resStart.reserve(F + 1);
    out.pairStart.reserve(F + 1);
    out.gtStart.push_back(0);
    out.resStart.push_back(0);
    out.pairStart.push_back(0);
    std::vector<PresentTarget> g(gt.mostPresent()), r(res.mostPresent());
    PointPairFinder finder(td);
    // The pairs are counted first, so that they are kept in arrays of
    // their exact size: a crowded frame lists the square of its points.
    std::size_t pairs = 0;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t ng = gt.present(t, g.data()), nr = res.present(t, r.data());
        pairs += finder.count(g.data(), ng, r.data(), nr);
    }
    out.pairGt.reserve(pairs);
    out.pairRes.reserve(pairs);
    out.pairSim.reserve(pairs);
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t ng = gt.present(t, g.data()), nr = res.present(t, r.data());
        const std::size_t g0 = out.gtId.size(), r0 = out.resId.size();
        for (std::size_t a = 0; a < ng; ++a) out.gtId.push_back(g[a].index);
        for (std::size_t b = 0; b < nr; ++b) out.resId.push_back(r[b].index);
        finder.append(g.data(), ng, r.data(), nr, g0, r0, out);
        out.gtStart.push_back(out.gtId.size());
        out.resStart.push_back(out.resId.size());
        out.pairStart.push_back(out.pairGt.size());
    }
}

}  // namespace

Status pointSimilarity(const TrackView& gt, const TrackView& res, double td, SimilarityStore& out) {
    try {
        build(gt, res, td, out);
        return Status::kOk;
    } catch (const std::bad_alloc&) {
        out = SimilarityStore{};
        return Status::kNoMemory;
    } catch (const std::length_error&) {
        out = SimilarityStore{};
        return Status::kNoMemory;
    }
}

}  // namespace mttk
