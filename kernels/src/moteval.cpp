// Benchmark-style evaluation of one sequence: preprocessing, one similarity
// per frame, and CLEAR MOT, identity and HOTA counts from it.
#include "mttk/moteval.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "mttk/assign.hpp"
#include "mttk/hota.hpp"
#include "mttk/point_similarity.hpp"
#include "sorted_keys.hpp"

namespace mttk {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Similarities this far below the threshold still reach it: rounding in
// the overlap of two boxes must not decide a match.
constexpr double kAllowance = DBL_EPSILON;

struct Triple {
    std::size_t row, col;
    double weight;
};

// A one-to-one set of the given pairs (rows < rows, cols < cols) of largest
// total weight; rowToCol receives each row's partner or kNone.
bool maxWeightMatching(std::size_t rows, std::size_t cols, std::vector<Triple>& pairs,
                       std::vector<std::size_t>& rowToCol, std::vector<std::size_t>& colToRow,
                       std::vector<std::size_t>& colStart, std::vector<std::size_t>& rowIndex,
                       std::vector<double>& cost) {
    rowToCol.assign(rows, kNone);
    colToRow.assign(cols, kNone);
    if (pairs.empty()) return true;
    std::sort(pairs.begin(), pairs.end(), [](const Triple& a, const Triple& b) {
        return a.col != b.col ? a.col < b.col : a.row < b.row;
    });
    colStart.assign(cols + 1, 0);
    rowIndex.resize(pairs.size());
    cost.resize(pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        ++colStart[pairs[k].col + 1];
        rowIndex[k] = pairs[k].row;
        cost[k] = -pairs[k].weight;
    }
    for (std::size_t j = 0; j < cols; ++j) colStart[j + 1] += colStart[j];
    const SparseCost c{rows, cols, colStart.data(), rowIndex.data(), cost.data()};
    double total = 0.0;
    return assignSparse(c, 0.0, rowToCol.data(), colToRow.data(), total) == Status::kOk;
}

// Rows checked and put in (frame, id) order, ids numbered from 0.
struct Sorted {
    std::vector<std::size_t> order;  // row positions, by frame then id
    std::vector<std::size_t> dense;  // 0-based id of each row (by row position)
    std::size_t ids = 0;
};

bool checkRows(const MotRows& r, bool inResult, MotInputError* err) {
    auto bad = [&](std::size_t k, const char* why) {
        if (err != nullptr) *err = MotInputError{inResult, k, why};
        return false;
    };
    for (std::size_t k = 0; k < r.n; ++k) {
        const double f = r.frame[k];
        if (!(f >= 1.0 && f < 2147483648.0 && f == std::floor(f)))
            return bad(k, "the frame is not a whole number from 1 to 2^31-1");
        if (!std::isfinite(r.id[k])) return bad(k, "the id is not finite");
        if (!std::isfinite(r.left[k]) || !std::isfinite(r.top[k]) || !std::isfinite(r.width[k]) ||
            !std::isfinite(r.height[k]))
            return bad(k, "the box is not finite");
        if (r.width[k] < 0.0 || r.height[k] < 0.0) return bad(k, "the width or height is negative");
        if (!std::isfinite(r.left[k] + r.width[k]) || !std::isfinite(r.top[k] + r.height[k]))
            return bad(k, "the right or bottom edge of the box is beyond the largest double");
        if (r.conf != nullptr && !std::isfinite(r.conf[k])) return bad(k, "the conf is not finite");
    }
    return true;
}

// The distinct ids of the rows `order`, ascending. A track's id comes back
// in frame after frame, so the ids pass through a small hash set (bit
// patterns; 0 and -0 meet in the sort) and only the distinct ones are
// sorted: a sort of every row's id cost more than the rest of the ordering.
std::vector<double> distinctIds(const MotRows& r, const std::vector<std::size_t>& order) {
    std::vector<double> ids;
    std::vector<std::uint64_t> table(64);
    std::vector<char> used(64, 0);
    std::size_t mask = 63;
    const auto insert = [&](double id) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &id, sizeof bits);
        std::size_t h = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 32) & mask;
        while (used[h] && table[h] != bits) h = (h + 1) & mask;
        if (used[h]) return false;
        used[h] = 1;
        table[h] = bits;
        return true;
    };
    for (const std::size_t k : order) {
        if (!insert(r.id[k])) continue;
        ids.push_back(r.id[k]);
        if (2 * ids.size() > mask) {  // half full: twice the size, the ids again
            mask = 2 * mask + 1;
            table.assign(mask + 1, 0);
            used.assign(mask + 1, 0);
            for (const double id : ids) insert(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Orders the kept rows by frame and id and numbers their ids; an id twice in
// a frame is an input error.
bool sortRows(const MotRows& r, const std::vector<char>& keep, bool inResult, Sorted& s,
              MotInputError* err) {
    s.order.clear();
    s.order.reserve(r.n);
    for (std::size_t k = 0; k < r.n; ++k)
        if (keep.empty() || keep[k]) s.order.push_back(k);
    const auto before = [&](std::size_t a, std::size_t b) {
        if (r.frame[a] != r.frame[b]) return r.frame[a] < r.frame[b];
        if (r.id[a] != r.id[b]) return r.id[a] < r.id[b];
        return a < b;
    };
    // Files are mostly written in this order already.
    if (!std::is_sorted(s.order.begin(), s.order.end(), before))
        std::sort(s.order.begin(), s.order.end(), before);
    for (std::size_t k = 1; k < s.order.size(); ++k) {
        const std::size_t a = s.order[k - 1], b = s.order[k];
        if (r.frame[a] == r.frame[b] && r.id[a] == r.id[b]) {
            if (err != nullptr)
                *err = MotInputError{inResult, b, "the id appears twice in one frame"};
            return false;
        }
    }
    std::vector<double> ids = distinctIds(r, s.order);
    s.ids = ids.size();
    s.dense.assign(r.n, kNone);
    for (std::size_t k : s.order)
        s.dense[k] = static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), r.id[k]) -
                                              ids.begin());
    return true;
}

// A row's box as the similarity reads it: left, top, width, height, and
// its right (left + width) and bottom (top + height) edges. A frame's boxes
// are taken once, side by side, for the similarity of all its pairs.
struct Box {
    double l, t, w, h, r, b;
};

Box boxOf(const MotRows& rows, std::size_t k) {
    const double l = rows.left[k], t = rows.top[k], w = rows.width[k], h = rows.height[k];
    return {l, t, w, h, l + w, t + h};
}

// The similarity of ground-truth box g and result box k (IoU: the boxes'
// edges; points: the centres of their bottom edges or of the boxes).
double similarity(const Box& g, const Box& k, const MotRules& rules) {
    if (rules.similarity == MotSimilarity::kIoU) {
        const double iw = std::min(g.r, k.r) - std::max(g.l, k.l);
        const double ih = std::min(g.b, k.b) - std::max(g.t, k.t);
        if (!(iw > 0.0) || !(ih > 0.0)) return 0.0;
        double inter = iw * ih;
        double uni = (g.r - g.l) * (g.b - g.t) + (k.r - k.l) * (k.b - k.t) - inter;
        if (!(inter > 0.0) || !(uni < std::numeric_limits<double>::infinity())) {
            // An area beyond the doubles' range, or below it: the same
            // ratio with widths and heights scaled by powers of two (exact)
            // to the order of 1, so that no product overflows or vanishes.
            const int ew = std::ilogb(std::max(g.r - g.l, k.r - k.l));
            const int eh = std::ilogb(std::max(g.b - g.t, k.b - k.t));
            const auto area = [&](double w, double h) {
                return std::scalbn(w, -ew) * std::scalbn(h, -eh);
            };
            inter = area(iw, ih);
            uni = area(g.r - g.l, g.b - g.t) + area(k.r - k.l, k.b - k.t) - inter;
        }
        if (!(uni > 0.0)) return 0.0;
        return std::min(1.0, inter / uni);
    }
    const bool bottom = rules.similarity == MotSimilarity::kBottomPoint;
    const double gx = g.l + g.w / 2, rx = k.l + k.w / 2;
    const double gy = bottom ? g.t + g.h : g.t + g.h / 2;
    const double ry = bottom ? k.t + k.h : k.t + k.h / 2;
    const double d = std::hypot(gx - rx, gy - ry);
    return std::max(0.0, 1.0 - d / (2.0 * rules.threshold));
}

// The similarity threshold: the IoU, or 0.5 for points (distance td).
double matchThreshold(const MotRules& rules) {
    return rules.similarity == MotSimilarity::kIoU ? rules.threshold : 0.5;
}

// Rows of each frame in a sorted row list: [begin, end) positions of frame f
// walking forward.
struct FrameCursor {
    const MotRows& r;
    const std::vector<std::size_t>& order;
    std::size_t at = 0;
    // Advances to frame f; returns the range of its rows in order.
    std::pair<std::size_t, std::size_t> take(double f) {
        while (at < order.size() && r.frame[order[at]] < f) ++at;
        const std::size_t b = at;
        while (at < order.size() && r.frame[order[at]] == f) ++at;
        return {b, at};
    }
};

// The distinct frames of two sorted row lists, ascending.
std::vector<double> framesOf(const MotRows& a, const std::vector<std::size_t>& ao, const MotRows& b,
                             const std::vector<std::size_t>& bo) {
    // Both lists ascend by frame: their distinct frames merge.
    std::vector<double> f;
    std::size_t i = 0, j = 0;
    while (i < ao.size() || j < bo.size()) {
        const double x = j == bo.size() || (i < ao.size() && a.frame[ao[i]] <= b.frame[bo[j]])
                             ? a.frame[ao[i]]
                             : b.frame[bo[j]];
        if (f.empty() || f.back() != x) f.push_back(x);
        while (i < ao.size() && a.frame[ao[i]] == x) ++i;
        while (j < bo.size() && b.frame[bo[j]] == x) ++j;
    }
    return f;
}

// Under the distractor rule: result rows matched to distractor-class ground
// truth in their frame. Marks them 0 in keepRes.
bool removeDistractorMatches(const MotRows& gt, const MotRows& res, const MotRules& rules,
                             const Sorted& g, const Sorted& r, std::vector<char>& keepRes,
                             std::size_t& removed) {
    const double thr = matchThreshold(rules) - kAllowance;
    std::vector<Triple> pairs;
    std::vector<std::size_t> r2c, c2r, cs, ri;
    std::vector<double> cost;
    FrameCursor gc{gt, g.order}, rc{res, r.order};
    for (double f : framesOf(gt, g.order, res, r.order)) {
        const auto gr = gc.take(f), rr = rc.take(f);
        bool any = false;
        for (std::size_t a = gr.first; a < gr.second; ++a)
            any = any || isDistractorClass(gt.cls[g.order[a]]);
        if (!any || rr.first == rr.second) continue;
        pairs.clear();
        for (std::size_t a = gr.first; a < gr.second; ++a) {
            const Box ga = boxOf(gt, g.order[a]);
            for (std::size_t b = rr.first; b < rr.second; ++b) {
                const double s = similarity(ga, boxOf(res, r.order[b]), rules);
                if (s > 0.0 && s >= thr) pairs.push_back({a - gr.first, b - rr.first, s});
            }
        }
        if (!maxWeightMatching(gr.second - gr.first, rr.second - rr.first, pairs, r2c, c2r, cs, ri,
                               cost))
            return false;
        for (std::size_t a = 0; a < r2c.size(); ++a)
            if (r2c[a] != kNone && isDistractorClass(gt.cls[g.order[gr.first + a]])) {
                keepRes[r.order[rr.first + r2c[a]]] = 0;
                ++removed;
            }
    }
    return true;
}

struct PairCount {
    std::size_t gt, res, frames;
};

Status evaluate(const MotRows& gt, const MotRows& res, const MotRules& rules, MotCounts& c,
                HotaCounts* hota, MotInputError* err) {
    c = MotCounts();
    c.sequences = 1;
    if (!checkRows(gt, false, err) || !checkRows(res, true, err)) return Status::kBadInput;
    const bool useClasses = gt.cls != nullptr;
    if ((rules.pedestriansOnly || rules.distractors) && !useClasses) return Status::kBadInput;
    for (std::size_t k = 0; k < gt.n; ++k)
        c.frames = std::max(c.frames, static_cast<std::size_t>(gt.frame[k]));
    for (std::size_t k = 0; k < res.n; ++k)
        c.frames = std::max(c.frames, static_cast<std::size_t>(res.frame[k]));

    // Preprocessing.
    Sorted g, r;
    std::vector<char> keepGt, keepRes;
    if (!sortRows(res, keepRes, true, r, err)) return Status::kBadInput;
    if (rules.distractors) {
        if (!sortRows(gt, keepGt, false, g, err)) return Status::kBadInput;
        keepRes.assign(res.n, 1);
        if (!removeDistractorMatches(gt, res, rules, g, r, keepRes, c.removedDistractorMatches))
            return Status::kNoMemory;
        if (!sortRows(res, keepRes, true, r, err)) return Status::kBadInput;
    }
    keepGt.assign(gt.n, 1);
    for (std::size_t k = 0; k < gt.n; ++k) {
        if (rules.zeroMarked && gt.conf != nullptr && gt.conf[k] == 0.0) {
            keepGt[k] = 0;
            ++c.removedZeroMarked;
        } else if (rules.pedestriansOnly && gt.cls[k] != 1.0) {
            keepGt[k] = 0;
            ++c.removedNotPedestrian;
        }
    }
    if (!sortRows(gt, keepGt, false, g, err)) return Status::kBadInput;
    c.gtDets = g.order.size();
    c.resDets = r.order.size();
    c.gtTracks = g.ids;
    c.resTracks = r.ids;

    // One similarity per frame, over the frames that hold a row.
    const std::vector<double> frames = framesOf(gt, g.order, res, r.order);
    const std::size_t F = frames.size();
    SimilarityStore store;
    store.frames = F;
    store.gtIds = g.ids;
    store.resIds = r.ids;
    store.gtStart.assign(F + 1, 0);
    store.resStart.assign(F + 1, 0);
    store.pairStart.assign(F + 1, 0);
    auto &gtStart = store.gtStart, &resStart = store.resStart, &pairStart = store.pairStart;
    auto &gtId = store.gtId, &resId = store.resId, &pairGt = store.pairGt, &pairRes = store.pairRes;
    auto& pairSim = store.pairSim;
    gtId.reserve(g.order.size());
    resId.reserve(r.order.size());
    // Overlapping boxes are few beside all pairs: a start for the pairs.
    pairGt.reserve(2 * (g.order.size() + r.order.size()));
    pairRes.reserve(pairGt.capacity());
    pairSim.reserve(pairGt.capacity());
    {
        FrameCursor gc{gt, g.order}, rc{res, r.order};
        std::vector<Box> resBoxes;  // the frame's result boxes, side by side
        for (std::size_t t = 0; t < F; ++t) {
            const auto gr = gc.take(frames[t]), rr = rc.take(frames[t]);
            for (std::size_t a = gr.first; a < gr.second; ++a) gtId.push_back(g.dense[g.order[a]]);
            resBoxes.clear();
            for (std::size_t b = rr.first; b < rr.second; ++b) {
                resId.push_back(r.dense[r.order[b]]);
                resBoxes.push_back(boxOf(res, r.order[b]));
            }
            for (std::size_t a = gr.first; a < gr.second; ++a) {
                const Box ga = boxOf(gt, g.order[a]);
                for (std::size_t b = rr.first; b < rr.second; ++b) {
                    const double s = similarity(ga, resBoxes[b - rr.first], rules);
                    if (s > 0.0) {
                        pairGt.push_back(a);
                        pairRes.push_back(b);
                        pairSim.push_back(s);
                    }
                }
            }
            gtStart[t + 1] = gr.second;
            resStart[t + 1] = rr.second;
            pairStart[t + 1] = pairSim.size();
        }
    }
    const SimilarityFrames sf = store.view();

    // CLEAR MOT and the identity pair counts, frame by frame. A frame in
    // which the ground truth or the result is empty only adds misses or
    // false positives: it is not a step of the matching, so a pair matched
    // on either side of it counts as matched in consecutive steps (for the
    // carry-over bonus and for fragmentations). Every other frame is a
    // step, after which only the targets it matched count as tracked.
    const double thr = matchThreshold(rules) - kAllowance;
    std::vector<std::size_t> lastRes(g.ids, kNone);  // result id of the previous match
    std::vector<std::size_t> lastStep(g.ids, 0);     // step of the previous match, 0 for none
    std::size_t step = 0;
    std::vector<std::size_t> rows(g.ids, 0), matched(g.ids, 0);
    std::vector<Triple> pairs;
    std::vector<double> matchSim;
    std::vector<std::size_t> r2c, c2r, cs, ri;
    std::vector<double> cost;
    // The identity's pairs of ids that reach the threshold, a frame each, as
    // keys gi * resIds + rj: sorted, they run by ground-truth id, then result id.
    const std::uint64_t cells = static_cast<std::uint64_t>(g.ids) * r.ids;
    if (g.ids != 0 && cells / g.ids != r.ids) return Status::kNoMemory;
    std::vector<std::uint64_t> idKeys;
    idKeys.reserve(pairStart[F]);
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t g0 = gtStart[t], ng = gtStart[t + 1] - g0;
        const std::size_t r0 = resStart[t], nr = resStart[t + 1] - r0;
        if (ng == 0 || nr == 0) {
            for (std::size_t a = 0; a < ng; ++a) ++rows[gtId[g0 + a]];
            c.fn += ng;
            c.fp += nr;
            continue;
        }
        ++step;
        // Tracked in the step before: matched there, so its pair is carried over.
        const auto trackedBefore = [&](std::size_t gi) {
            return lastStep[gi] != 0 && lastStep[gi] + 1 == step;
        };
        pairs.clear();
        for (std::size_t p = pairStart[t]; p < pairStart[t + 1]; ++p) {
            if (!(pairSim[p] >= thr)) continue;
            const std::size_t gi = gtId[pairGt[p]], rj = resId[pairRes[p]];
            const bool carried = lastRes[gi] == rj && trackedBefore(gi);
            pairs.push_back(
                {pairGt[p] - g0, pairRes[p] - r0, (carried ? 1000.0 : 0.0) + pairSim[p]});
            idKeys.push_back(static_cast<std::uint64_t>(gi) * r.ids + rj);
        }
        if (!maxWeightMatching(ng, nr, pairs, r2c, c2r, cs, ri, cost)) return Status::kNoMemory;
        matchSim.assign(ng, 0.0);
        std::size_t tp = 0;
        for (std::size_t a = 0; a < ng; ++a) {
            const std::size_t gi = gtId[g0 + a];
            ++rows[gi];
            if (r2c[a] == kNone) continue;
            const std::size_t rj = resId[r0 + r2c[a]];
            ++tp;
            ++matched[gi];
            if (lastRes[gi] != kNone && lastRes[gi] != rj) ++c.idsw;
            // Tracked again after a step without: a new fragment of a track.
            if (lastRes[gi] != kNone && !trackedBefore(gi)) ++c.frag;
            lastRes[gi] = rj;
            lastStep[gi] = step;
        }
        // The similarities of the matches, without the carry-over bonus,
        // summed over the frame in ground-truth order and then added to the
        // total (the benchmark's order, which decides the last bits).
        double frameSum = 0.0;
        for (std::size_t p = pairStart[t]; p < pairStart[t + 1]; ++p)
            if (r2c[pairGt[p] - g0] == pairRes[p] - r0) matchSim[pairGt[p] - g0] = pairSim[p];
        for (std::size_t a = 0; a < ng; ++a)
            if (r2c[a] != kNone) frameSum += matchSim[a];
        c.similaritySum += frameSum;
        c.tp += tp;
        c.fn += ng - tp;
        c.fp += nr - tp;
    }
    for (std::size_t i = 0; i < g.ids; ++i) {
        if (rows[i] == 0) continue;
        const double ratio = static_cast<double>(matched[i]) / static_cast<double>(rows[i]);
        if (ratio > 0.8)
            ++c.mostlyTracked;
        else if (ratio >= 0.2)
            ++c.partiallyTracked;
        else
            ++c.mostlyLost;
    }

    // Identity: the frames each id pair reaches the threshold, assigned one to one.
    std::vector<PairCount> counts;
    {
        std::vector<std::uint64_t> scratch;
        detail::sortKeys(idKeys, scratch, detail::bitsBelow(cells));
        for (std::size_t k = 0; k < idKeys.size(); ++k) {
            if (k > 0 && idKeys[k] == idKeys[k - 1])
                ++counts.back().frames;
            else
                counts.push_back({static_cast<std::size_t>(idKeys[k] / r.ids),
                                  static_cast<std::size_t>(idKeys[k] % r.ids), 1});
        }
    }
    pairs.clear();
    for (const PairCount& p : counts) pairs.push_back({p.gt, p.res, static_cast<double>(p.frames)});
    if (!maxWeightMatching(g.ids, r.ids, pairs, r2c, c2r, cs, ri, cost)) return Status::kNoMemory;
    for (const PairCount& p : counts)
        if (r2c[p.gt] == p.res) c.idtp += p.frames;
    c.idfn = c.gtDets - c.idtp;
    c.idfp = c.resDets - c.idtp;

    if (hota != nullptr) {
        const Status s = hotaCount(sf, *hota);
        if (s == Status::kBadInput && err != nullptr)
            *err = MotInputError{false, 0, "the HOTA count refused the frames' similarity"};
        return s;
    }
    return Status::kOk;
}

double ratio(double a, double b) { return a / std::max(1.0, b); }

}  // namespace

std::string motThresholdProblem(MotSimilarity similarity, double threshold) {
    char given[64];
    std::snprintf(given, sizeof given, "%.17g", threshold);
    if (similarity == MotSimilarity::kIoU) {
        if (threshold > 0.0 && threshold <= 1.0) return std::string();
        return std::string("threshold is ") + given + "; need an overlap (IoU) in (0, 1]";
    }
    if (threshold >= 1.0 && std::isfinite(threshold)) return std::string();
    return std::string("threshold is ") + given +
           "; need a distance of at least 1 pixel, finite, for points (the boxes are in pixels; "
           "for boxes by overlap, use the similarity 'iou')";
}

bool isDistractorClass(double cls) { return cls == 2.0 || cls == 7.0 || cls == 8.0 || cls == 12.0; }

void addMotCounts(MotCounts& into, const MotCounts& c) {
    into.sequences += c.sequences;
    into.frames += c.frames;
    into.gtDets += c.gtDets;
    into.resDets += c.resDets;
    into.gtTracks += c.gtTracks;
    into.resTracks += c.resTracks;
    into.tp += c.tp;
    into.fn += c.fn;
    into.fp += c.fp;
    into.idsw += c.idsw;
    into.frag += c.frag;
    into.mostlyTracked += c.mostlyTracked;
    into.partiallyTracked += c.partiallyTracked;
    into.mostlyLost += c.mostlyLost;
    into.similaritySum += c.similaritySum;
    into.idtp += c.idtp;
    into.idfn += c.idfn;
    into.idfp += c.idfp;
    into.removedZeroMarked += c.removedZeroMarked;
    into.removedNotPedestrian += c.removedNotPedestrian;
    into.removedDistractorMatches += c.removedDistractorMatches;
}

Status evaluateMotSequence(const MotRows& gt, const MotRows& res, const MotRules& rules,
                           MotCounts& counts, HotaCounts* hota, MotInputError* err) {
    try {
        return evaluate(gt, res, rules, counts, hota, err);
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    }
}

MotMetrics motMetrics(const MotCounts& s, const HotaCounts* hota, std::size_t n) {
    const double tp = static_cast<double>(s.tp), fn = static_cast<double>(s.fn);
    const double fp = static_cast<double>(s.fp), idsw = static_cast<double>(s.idsw);
    const double idtp = static_cast<double>(s.idtp), idfn = static_cast<double>(s.idfn);
    const double idfp = static_cast<double>(s.idfp);
    MotMetrics m{};
    m.MOTA = ratio(tp - fp - idsw, tp + fn);
    m.MODA = ratio(tp - fp, tp + fn);
    m.MOTP = ratio(s.similaritySum, tp);
    m.recall = ratio(tp, tp + fn);
    m.precision = ratio(tp, tp + fp);
    m.IDF1 = ratio(idtp, idtp + 0.5 * idfn + 0.5 * idfp);
    m.IDP = ratio(idtp, idtp + idfp);
    m.IDR = ratio(idtp, idtp + idfn);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m.HOTA = m.DetA = m.AssA = m.DetRe = m.DetPr = m.AssRe = m.AssPr = m.LocA = nan;
    for (const HotaCurveField& f : kHotaCurveFields)
        std::fill_n(m.perAlpha.*f.curve, kHotaAlphas, nan);
    std::fill_n(m.perAlpha.OWTA, kHotaAlphas, nan);
    if (hota != nullptr && n > 0) {
        const HotaMetrics h = hotaMetrics(hota, n);
        m.HOTA = h.HOTA;
        m.DetA = h.DetA;
        m.AssA = h.AssA;
        m.DetRe = h.DetRe;
        m.DetPr = h.DetPr;
        m.AssRe = h.AssRe;
        m.AssPr = h.AssPr;
        m.LocA = h.LocA;
        m.perAlpha = h.perAlpha;
    }
    return m;
}

}  // namespace mttk
