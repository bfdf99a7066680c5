#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "mttk/track.hpp"
#include "track/engine.hpp"

namespace {

using mttk::track::Scene;
using mttk::track::Track;
using mttk::track::TrackSet;

// ---------------------------------------------------------------------------
// The engine's energy on a small scene in the plane

// Four people a few tenths of a unit apart (near enough for the exclusion
// and occlusion terms to matter) and a fifth beyond the occlusion model's
// reach of them, over 10 rows, one detection each a row with a little
// noise, and a spare detection of person 1 at row 8.
struct People {
    Scene sc;
    std::vector<std::size_t> det[5];  // det[k][t]: person k's detection in row t
    std::size_t spare = 0;
};

People people(bool occlusion) {
    People p;
    Scene& sc = p.sc;
    sc.rows = 10;
    sc.area[0] = 2;
    sc.area[1] = 6;
    sc.area[2] = 2;
    sc.area[3] = 6;
    sc.wt = {0.3, 0.15, 20, 0.02, 0.2, 0.75, 0.5, 3.75, occlusion};
    sc.fps = 10;
    sc.maxGap = 3;
    auto add = [&](double u, double v, double s) {
        sc.u.push_back(u);
        sc.v.push_back(v);
        sc.s.push_back(s);
        sc.px.push_back(u);
        sc.py.push_back(v);
        sc.score.push_back(s);
        sc.h.push_back(1.0);
        sc.w.push_back(0.4);
        sc.present.push_back(1);
        return sc.u.size() - 1;
    };
    for (std::size_t t = 0; t < sc.rows; ++t) {
        sc.rowStart.push_back(sc.u.size());
        sc.frameOfRow.push_back(static_cast<double>(t + 1));
        const double T = static_cast<double>(t);
        for (std::size_t k = 0; k < 5; ++k) {
            const double K = static_cast<double>(k), far = k == 4 ? 6 : 0;
            p.det[k].push_back(
                add(2.6 + far + 0.3 * K + 0.05 * T + 0.01 * std::sin(3 * T + K),
                    3 + 0.25 * K + 0.03 * T * static_cast<double>(k % 2) + 0.01 * std::cos(2 * T),
                    0.5 + 0.1 * K));
        }
        if (t == 8) p.spare = add(2.9 + 0.05 * T + 0.02, 3.25 + 0.03 * T, 0.7);
    }
    sc.rowStart.push_back(sc.u.size());
    return p;
}

Track along(const People& p, std::size_t k, std::vector<std::size_t> rows) {
    std::vector<std::size_t> dets;
    for (std::size_t t : rows) dets.push_back(p.det[k][t]);
    return mttk::track::buildTrack(p.sc, rows, dets);
}

std::vector<std::size_t> range(std::size_t a, std::size_t b) {
    std::vector<std::size_t> r;
    for (std::size_t t = a; t <= b; ++t) r.push_back(t);
    return r;
}

// Tracks 0..5: person 0 throughout; person 1 on rows 2..7; person 2 in two
// pieces (0..3 and 6..9); person 3 on rows 1..8 but for row 4; person 4, far
// from the others, throughout.
TrackSet startingTracks(const People& p) {
    TrackSet set;
    set.tracks.push_back(along(p, 0, range(0, 9)));
    set.tracks.push_back(along(p, 1, range(2, 7)));
    set.tracks.push_back(along(p, 2, range(0, 3)));
    set.tracks.push_back(along(p, 2, range(6, 9)));
    set.tracks.push_back(along(p, 3, {1, 2, 3, 5, 6, 7, 8}));
    set.tracks.push_back(along(p, 4, range(0, 9)));
    set.rebuild(p.sc.rows);
    return set;
}

// A move: the tracks it takes away and those it puts in their place.
struct Move {
    const char* name;
    std::vector<std::size_t> drop;
    std::function<std::vector<Track>(const People&)> make;
};

TEST(TrackEngine, EachMovesLocalChangeEqualsTheWholeEnergysChange) {
    const std::vector<Move> moves = {
        {"split",
         {0},
         [](const People& p) {
             return std::vector<Track>{along(p, 0, range(0, 4)), along(p, 0, range(5, 9))};
         }},
        {"extend",
         {1},
         [](const People& p) {
             Track t = along(p, 1, range(2, 7));
             std::vector<std::size_t> rows = t.rows, dets = t.dets;
             rows.push_back(8);
             dets.push_back(p.spare);
             return std::vector<Track>{mttk::track::buildTrack(p.sc, rows, dets)};
         }},
        {"merge",
         {2, 3},
         [](const People& p) {
             return std::vector<Track>{along(p, 2, {0, 1, 2, 3, 6, 7, 8, 9})};
         }},
        {"shrink",
         {4},
         [](const People& p) {
             return std::vector<Track>{along(p, 3, {2, 3, 5, 6, 7, 8})};
         }},
        {"remove", {1}, [](const People&) { return std::vector<Track>{}; }},
        {"add",
         {},
         [](const People& p) {
             return std::vector<Track>{along(p, 1, {8, 9})};
         }},
    };
    for (const bool occlusion : {false, true}) {
        const People p = people(occlusion);
        const TrackSet set = startingTracks(p);
        const double before = mttk::track::fullEnergy(p.sc, set.tracks, nullptr);
        for (const Move& m : moves) {
            SCOPED_TRACE(std::string(m.name) + (occlusion ? " with occlusion" : ""));
            const std::vector<Track> made = m.make(p);
            std::vector<const Track*> old, now;
            for (std::size_t i : m.drop) old.push_back(&set.tracks[i]);
            for (const Track& t : made) now.push_back(&t);
            const std::size_t s1 = m.drop.size() > 0 ? m.drop[0] : mttk::track::kNoTrack;
            const std::size_t s2 = m.drop.size() > 1 ? m.drop[1] : mttk::track::kNoTrack;
            const double local = mttk::track::localEnergy(p.sc, now, set, s1, s2) -
                                 mttk::track::localEnergy(p.sc, old, set, s1, s2);
            std::vector<Track> after;
            for (std::size_t i = 0; i < set.tracks.size(); ++i)
                if (std::find(m.drop.begin(), m.drop.end(), i) == m.drop.end())
                    after.push_back(set.tracks[i]);
            after.insert(after.end(), made.begin(), made.end());
            const double whole = mttk::track::fullEnergy(p.sc, after, nullptr) - before;
            EXPECT_NEAR(local, whole, 1e-9 * (1 + std::fabs(before)));
            EXPECT_GT(std::fabs(whole), 1e-3);  // the move changes something
        }
    }
}

TEST(TrackEngine, GradientEqualsCentralDifferences) {
    for (const bool occlusion : {false, true}) {
        SCOPED_TRACE(occlusion ? "with occlusion" : "without occlusion");
        const People p = people(occlusion);
        std::vector<Track> tracks = startingTracks(p).tracks;
        // Move a track's ends next to the area's border, where the
        // persistence term is steep.
        tracks[1].x.front() = 2.3;
        tracks[1].y.back() = 5.8;
        std::size_t L = 0;
        for (const Track& t : tracks) L += 2 * t.length();
        std::vector<double> g(L, 0.0);
        mttk::track::fullEnergy(p.sc, tracks, g.data());
        std::size_t at = 0;
        for (Track& t : tracks)
            for (std::size_t j = 0; j < t.length(); ++j)
                for (double* c : {&t.x[j], &t.y[j]}) {
                    const double h = 1e-6, keep = *c;
                    *c = keep + h;
                    const double up = mttk::track::fullEnergy(p.sc, tracks, nullptr);
                    *c = keep - h;
                    const double down = mttk::track::fullEnergy(p.sc, tracks, nullptr);
                    *c = keep;
                    const double numeric = (up - down) / (2 * h);
                    EXPECT_NEAR(g[at], numeric, 1e-5 * (1 + std::fabs(numeric))) << "entry " << at;
                    ++at;
                }
    }
}

TEST(TrackEngine, MovesAndMinimisationNeverRaiseTheEnergy) {
    for (const bool occlusion : {false, true}) {
        SCOPED_TRACE(occlusion ? "with occlusion" : "without occlusion");
        const People p = people(occlusion);
        TrackSet set = startingTracks(p);
        const double start = mttk::track::fullEnergy(p.sc, set.tracks, nullptr);
        const std::size_t moved = mttk::track::applyMoves(p.sc, set);
        const double afterMoves = mttk::track::fullEnergy(p.sc, set.tracks, nullptr);
        EXPECT_GT(moved, 0u);
        EXPECT_LT(afterMoves, start);
        // Every detection is taken once at most, and the rows index the tracks.
        std::vector<int> taken(p.sc.u.size(), 0);
        for (const Track& t : set.tracks)
            for (std::size_t d : t.dets) EXPECT_EQ(++taken[d], 1);
        TrackSet rebuilt = set;
        rebuilt.rebuild(p.sc.rows);
        EXPECT_EQ(rebuilt.atRow, set.atRow);
        mttk::track::minimiseTracks(p.sc, set.tracks);
        EXPECT_LE(mttk::track::fullEnergy(p.sc, set.tracks, nullptr), afterMoves);
    }
}

TEST(TrackEngine, LbfgsFindsTheMinimumOfRosenbrocksFunction) {
    const auto rosen = [](const std::vector<double>& v, std::vector<double>& g) {
        const double a = 1 - v[0], b = v[1] - v[0] * v[0];
        g[0] = -2 * a - 400 * v[0] * b;
        g[1] = 200 * b;
        return a * a + 100 * b * b;
    };
    std::vector<double> x = {-1.2, 1.0};
    const double f = mttk::track::lbfgs(rosen, x, mttk::track::LbfgsOptions());
    EXPECT_LT(f, 1e-10);
    EXPECT_NEAR(x[0], 1.0, 1e-5);
    EXPECT_NEAR(x[1], 1.0, 1e-5);
}

// ---------------------------------------------------------------------------
// The whole tracker

// Three people walking (10 frames a second, a 640-by-480 image, boxes
// growing towards the camera): A throughout, B from frame 5 with frames 12
// and 13 missed, C up to frame 20; three false alarms of score 0.55.
const char* const kWalkers =
    "1,-1,46.6,249.7,59.8,149.6,0.95\n1,-1,189.0,211.5,36.9,92.3,0.85\n"
    "2,-1,59.6,250.0,60.0,149.9,0.95\n2,-1,192.8,212.8,37.7,94.1,0.85\n"
    "3,-1,73.5,250.3,60.2,150.5,0.95\n3,-1,197.5,213.7,38.2,95.5,0.85\n"
    "4,-1,90.9,249.6,59.8,149.4,0.95\n4,-1,205.4,214.5,38.7,96.7,0.85\n"
    "5,-1,106.1,250.2,60.1,150.3,0.95\n5,-1,548.6,190.2,24.1,60.4,0.90\n"
    "5,-1,211.5,215.6,39.4,98.4,0.85\n6,-1,118.9,250.1,60.1,150.2,0.95\n"
    "6,-1,537.0,189.8,23.9,59.7,0.90\n6,-1,214.8,217.1,40.3,100.6,0.85\n"
    "7,-1,134.2,249.6,59.8,149.4,0.95\n7,-1,524.2,189.8,23.9,59.7,0.90\n"
    "7,-1,220.5,218.7,41.2,103.0,0.85\n7,-1,530.0,150.0,0.0,0.0,0.55\n"
    "8,-1,151.2,250.4,60.2,150.5,0.95\n8,-1,511.1,190.3,24.2,60.4,0.90\n"
    "8,-1,228.3,220.0,42.0,105.0,0.85\n9,-1,165.6,249.9,59.9,149.8,0.95\n"
    "9,-1,499.1,190.1,24.1,60.2,0.90\n9,-1,233.3,221.0,42.6,106.4,0.85\n"
    "10,-1,178.6,249.8,59.9,149.7,0.95\n10,-1,488.1,189.7,23.8,59.6,0.90\n"
    "10,-1,237.0,221.8,43.1,107.7,0.85\n11,-1,194.7,250.4,60.2,150.6,0.95\n"
    "11,-1,476.9,190.0,24.0,59.9,0.90\n11,-1,243.9,222.8,43.7,109.2,0.85\n"
    "12,-1,211.6,249.7,59.8,149.5,0.95\n12,-1,251.2,224.2,44.5,111.3,0.85\n"
    "13,-1,224.8,250.0,60.0,150.0,0.95\n13,-1,255.1,225.8,45.5,113.7,0.85\n"
    "14,-1,238.5,250.3,60.2,150.4,0.95\n14,-1,439.1,189.7,23.8,59.6,0.90\n"
    "14,-1,259.4,227.2,46.3,115.8,0.85\n15,-1,255.7,249.6,59.8,149.4,0.95\n"
    "15,-1,427.3,190.1,24.1,60.2,0.90\n15,-1,267.1,228.3,47.0,117.4,0.85\n"
    "16,-1,271.2,250.2,60.1,150.4,0.95\n16,-1,416.2,190.3,24.2,60.4,0.90\n"
    "16,-1,273.6,229.1,47.5,118.6,0.85\n17,-1,284.1,250.1,60.0,150.1,0.95\n"
    "17,-1,405.0,189.8,23.9,59.7,0.90\n17,-1,277.1,230.0,48.0,120.0,0.85\n"
    "18,-1,299.0,249.7,59.8,149.5,0.95\n18,-1,392.6,189.8,23.9,59.7,0.90\n"
    "18,-1,282.5,231.3,48.8,121.9,0.85\n18,-1,420.0,150.0,0.0,0.0,0.55\n"
    "19,-1,316.0,250.4,60.2,150.6,0.95\n19,-1,379.5,190.2,24.1,60.3,0.90\n"
    "19,-1,290.3,232.9,49.7,124.3,0.85\n20,-1,330.8,249.8,59.9,149.7,0.95\n"
    "20,-1,367.0,190.2,24.1,60.2,0.90\n20,-1,295.5,234.4,50.6,126.5,0.85\n"
    "21,-1,343.7,249.8,59.9,149.8,0.95\n21,-1,355.6,189.7,23.8,59.6,0.90\n"
    "22,-1,359.4,250.4,60.2,150.6,0.95\n22,-1,344.6,189.9,23.9,59.9,0.90\n"
    "23,-1,376.6,249.7,59.8,149.5,0.95\n23,-1,332.9,190.3,24.2,60.4,0.90\n"
    "24,-1,390.0,250.1,60.1,150.1,0.95\n24,-1,320.3,190.0,24.0,60.0,0.90\n"
    "25,-1,403.4,250.2,60.1,150.3,0.95\n25,-1,307.4,189.7,23.8,59.6,0.90\n"
    "25,-1,350.0,150.0,0.0,0.0,0.55\n26,-1,420.4,249.6,59.8,149.4,0.95\n"
    "26,-1,295.0,190.1,24.0,60.1,0.90\n27,-1,436.3,250.3,60.2,150.4,0.95\n"
    "27,-1,283.8,190.3,24.2,60.4,0.90\n28,-1,449.3,250.0,60.0,150.0,0.95\n"
    "28,-1,272.9,189.9,23.9,59.8,0.90\n29,-1,463.9,249.7,59.8,149.6,0.95\n"
    "29,-1,261.0,189.8,23.9,59.6,0.90\n30,-1,480.9,250.4,60.2,150.6,0.95\n"
    "30,-1,247.9,190.2,24.1,60.3,0.90\n";

mttk::MotTable table(const std::string& text) {
    mttk::MotTable t;
    mttk::MotReadError err;
    EXPECT_TRUE(mttk::readMotText(text.data(), text.size(), t, err)) << err.why;
    return t;
}

mttk::TrackOptions walkerOptions() {
    mttk::TrackOptions o;
    o.frameRate = 10;
    o.imageSize[0] = 640;
    o.imageSize[1] = 480;
    // Every detection starts tracks in the linker, as in the toolkit's
    // trackmot that these figures were pinned against.
    o.startScore = 0;
    return o;
}

// The same text with every frame number raised by `by`.
std::string shifted(const std::string& text, double by) {
    const mttk::MotTable t = table(text);
    std::vector<double> frame = t.field[0], one(t.rows, 1.0);
    for (double& f : frame) f += by;
    return mttk::writeMotResults(t.rows, frame.data(), t.field[1].data(), t.field[2].data(),
                                 t.field[3].data(), t.field[4].data(), t.field[5].data(),
                                 t.field[6].data());
}

TEST(TrackEngine, WalkersTrackAsTheToolkitsTrackmotTracksThem) {
    std::vector<std::string> stages;
    const mttk::TrackResult r =
        mttk::trackDetections(table(kWalkers), walkerOptions(),
                              [&](const mttk::TrackProgress& p) { stages.push_back(p.stage); });
    // The spans of trackmot(..., 'FrameRate', 10, 'ImageSize', [640 480]) in
    // Octave, [1 20; 1 30; 5 30]; the energies and the box below are this
    // engine's with the scores read as places in their range (weights 1,
    // 0.83 and 0.80 for A, B and C) and 15 L-BFGS iterations a round,
    // pinned to catch any change.
    ASSERT_EQ(r.tracks, 3u);
    EXPECT_EQ(r.spans, (std::vector<double>{1, 20, 1, 30, 5, 30}));
    EXPECT_NEAR(r.energyLinked, -36.74391064, 1e-7);
    EXPECT_NEAR(r.energyFinal, -36.80596243, 1e-6);
    EXPECT_EQ(r.frame.size(), 76u);
    EXPECT_EQ(stages, (std::vector<std::string>{"linked", "moves", "minimised", "moves",
                                                "minimised", "done"}));
    // B's missed frame 12, filled (Octave's trackmot, 30 iterations a
    // round: 463.947, 190.008).
    for (std::size_t k = 0; k < r.frame.size(); ++k)
        if (r.frame[k] == 12 && r.id[k] == 3) {
            EXPECT_NEAR(r.left[k], 463.93300511236617, 1e-6);
            EXPECT_NEAR(r.top[k], 190.00076032455715, 1e-6);
            EXPECT_NEAR(r.width[k], 23.966666666666665, 1e-9);
            EXPECT_NEAR(r.height[k], 59.913333333333334, 1e-9);
        }
    // Rows frame by frame, ids ascending within a frame.
    for (std::size_t k = 1; k < r.frame.size(); ++k)
        EXPECT_TRUE(r.frame[k - 1] < r.frame[k] ||
                    (r.frame[k - 1] == r.frame[k] && r.id[k - 1] < r.id[k]));
    // Each row's bottom centre, and the detection taken by its place in the
    // frame's lines: A (id 2) is every frame's first line; B (id 3) the
    // second from frame 5, none in its missed frame 12; C (id 1) the second
    // before B comes, the third after.
    ASSERT_EQ(r.x.size(), r.frame.size());
    ASSERT_EQ(r.taken.size(), r.frame.size());
    for (std::size_t k = 0; k < r.frame.size(); ++k) {
        EXPECT_NEAR(r.x[k], r.left[k] + r.width[k] / 2, 1e-9);
        EXPECT_NEAR(r.y[k], r.top[k] + r.height[k], 1e-9);
        // The place expected (0: none), -1 where the case sets none.
        double place = -1;
        if (r.id[k] == 2) place = 1;
        if (r.id[k] == 3 && r.frame[k] == 12) place = 0;
        if (r.id[k] == 3 && (r.frame[k] == 6 || r.frame[k] == 22)) place = 2;
        if (r.id[k] == 1 && r.frame[k] == 2) place = 2;
        if (r.id[k] == 1 && r.frame[k] == 6) place = 3;
        if (place >= 0) {
            EXPECT_EQ(r.taken[k], place) << "frame " << r.frame[k] << ", id " << r.id[k];
        }
    }
    EXPECT_EQ(r.frameRate, 10.0);
    EXPECT_EQ(r.imageSize[0], 640.0);
    EXPECT_EQ(r.lastFrame, 30.0);
}

TEST(TrackEngine, OnlyConfidentDetectionsStartTracksWhileWeakOnesExtendThem) {
    // P walks right, weak (the file's lowest score) in frames 1 and 4,
    // confident otherwise; Q stands far off, weak throughout.
    std::string text;
    for (int f = 1; f <= 6; ++f) {
        const double score = f == 1 || f == 4 ? 0.5 : 0.9;
        text += std::to_string(f) + ",-1," + std::to_string(100 + 5 * f) + ",200,40,100," +
                std::to_string(score) + "\n";
        text += std::to_string(f) + ",-1,500,200,40,100,0.5\n";
    }
    mttk::TrackOptions o = walkerOptions();
    o.optimise = false;
    const struct {
        double startScore;
        std::vector<double> spans;
    } cases[] = {
        // The default: P starts at its first confident frame and keeps its
        // weak frame 4; Q starts nothing.
        {0.8, {2, 6}},
        // Every detection may start a track.
        {0.0, {1, 6, 1, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("StartScore " + std::to_string(c.startScore));
        o.startScore = c.startScore;
        const mttk::TrackResult r = mttk::trackDetections(table(text), o);
        EXPECT_EQ(r.spans, c.spans);
        std::size_t frame4 = 0;
        for (std::size_t k = 0; k < r.frame.size(); ++k) frame4 += r.frame[k] == 4 ? 1u : 0u;
        EXPECT_EQ(frame4, c.spans.size() / 2);
    }
}

TEST(TrackEngine, GapsLongerThanGapFillKeepTheIdButWriteNoBox) {
    // B misses frames 12 and 13 (0.2 s at 10 frames a second): written up to
    // GapFill 0.2, not below it; either way B is one track from 5 to 30.
    const auto rowsOfB = [](double gapFill, std::vector<double>& spans) {
        mttk::TrackOptions o = walkerOptions();
        o.gapFill = gapFill;
        const mttk::TrackResult r = mttk::trackDetections(table(kWalkers), o);
        spans = r.spans;
        std::vector<double> frames;
        for (std::size_t k = 0; k < r.frame.size(); ++k)
            if (r.id[k] == 3) frames.push_back(r.frame[k]);
        return frames;
    };
    std::vector<double> all(26), gapped, spans;
    std::iota(all.begin(), all.end(), 5.0);
    for (double f = 5; f <= 30; ++f)
        if (f != 12 && f != 13) gapped.push_back(f);
    for (const double gapFill : {0.8, 0.2}) {
        EXPECT_EQ(rowsOfB(gapFill, spans), all) << gapFill;
        EXPECT_EQ(spans, (std::vector<double>{1, 20, 1, 30, 5, 30}));
    }
    for (const double gapFill : {0.19, 0.0}) {
        EXPECT_EQ(rowsOfB(gapFill, spans), gapped) << gapFill;
        EXPECT_EQ(spans, (std::vector<double>{1, 20, 1, 30, 5, 30}));
    }
}

TEST(TrackEngine, FarFrameNumbersGiveTheSameTracksShifted) {
    // A run of empty frames keeps a few rows only, so frames from 1e8 on
    // track as frames from 101 on (both after more empty frames than any
    // gap bridged; frames from 1 would differ: a track may start in frame 1
    // for free).
    const mttk::TrackResult base =
        mttk::trackDetections(table(shifted(kWalkers, 100)), walkerOptions());
    ASSERT_EQ(base.tracks, 3u);
    const auto sameShifted = [&](const mttk::TrackResult& r, std::size_t from, double by,
                                 double ids, double px) {
        ASSERT_GE(r.frame.size(), from + base.frame.size());
        for (std::size_t k = 0; k < base.frame.size(); ++k) {
            EXPECT_EQ(r.frame[from + k], base.frame[k] + by);
            EXPECT_EQ(r.id[from + k], base.id[k] + ids);
            EXPECT_NEAR(r.left[from + k], base.left[k], px);
            EXPECT_NEAR(r.top[from + k], base.top[k], px);
            EXPECT_EQ(r.height[from + k], base.height[k]);
        }
    };
    for (const double by : {1e8, 2147483647.0 - 30}) {
        SCOPED_TRACE(by);
        const mttk::TrackResult r =
            mttk::trackDetections(table(shifted(kWalkers, by)), walkerOptions());
        EXPECT_EQ(r.frame.size(), base.frame.size());
        sameShifted(r, 0, by - 100, 0, 0.0);
    }
    // Two sequences 5e7 frames apart in one file: the second has the same
    // tracks as alone (its positions minimised jointly with the first's, so
    // to a twentieth of a pixel).
    const mttk::TrackResult two = mttk::trackDetections(
        table(std::string(kWalkers) + shifted(kWalkers, 5e7)), walkerOptions());
    EXPECT_EQ(two.tracks, 6u);
    sameShifted(two, two.frame.size() - base.frame.size(), 5e7 - 100, 3, 0.05);
}

// The walkers with every score s replaced by f(s).
std::string rescored(const std::string& text, double (*f)(double)) {
    const mttk::MotTable t = table(text);
    std::vector<double> score = t.field[6];
    for (double& s : score) s = f(s);
    return mttk::writeMotResults(t.rows, t.field[0].data(), t.field[1].data(), t.field[2].data(),
                                 t.field[3].data(), t.field[4].data(), t.field[5].data(),
                                 score.data());
}

// The same text with each line's last field (the score) cut off.
std::string withoutScores(const std::string& text) {
    std::string out, line;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        line = text.substr(at, end - at);
        out += line.substr(0, line.rfind(',')) + "\n";
    }
    return out;
}

TEST(TrackEngine, ScaledOrShiftedScoresGiveTheSameTracks) {
    // MinScore and ScoreFloor are places in the file's score range, so any
    // increasing linear map of the scores changes no row. MinScore 0.5 (of
    // the range) leaves the linker C's detections out, so the check reaches
    // the linker's threshold as well as the weights.
    struct Case {
        const char* name;
        double (*f)(double);
    };
    const std::vector<Case> cases = {
        {"x50", [](double s) { return 50 * s; }},
        {"[0.5, 1] onto [0, 1]", [](double s) { return 2 * s - 1; }},
        {"negative, x1000", [](double s) { return 1000 * s - 2000; }},
        // Highest minus lowest overflows.
        {"onto +-1.7e308", [](double s) { return 1.7e308 * (4 * s - 3); }},
    };
    for (const double minScore : {0.0, 0.5}) {
        mttk::TrackOptions o = walkerOptions();
        o.minScore = minScore;
        const mttk::TrackResult base = mttk::trackDetections(table(kWalkers), o);
        ASSERT_GE(base.tracks, 2u);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", MinScore " + std::to_string(minScore));
            const mttk::TrackResult r = mttk::trackDetections(table(rescored(kWalkers, c.f)), o);
            // The same rows of the result file; the weights may differ in
            // their last bit ((s - lowest) / range rounds), nothing more.
            EXPECT_EQ(r.spans, base.spans);
            EXPECT_EQ(mttk::trackResultText(r), mttk::trackResultText(base));
            EXPECT_NEAR(r.energyFinal, base.energyFinal, 1e-9);
        }
    }
    // A file whose scores are all equal, whatever they are, weighs every
    // detection fully, as a file without scores does.
    const mttk::TrackResult none =
        mttk::trackDetections(table(withoutScores(kWalkers)), walkerOptions());
    for (double (*f)(double) : {+[](double) { return -3.0; }, +[](double) { return 1e6; }}) {
        const mttk::TrackResult equal =
            mttk::trackDetections(table(rescored(kWalkers, f)), walkerOptions());
        EXPECT_EQ(mttk::trackResultText(equal), mttk::trackResultText(none));
        EXPECT_EQ(equal.energyFinal, none.energyFinal);
    }
}

TEST(TrackEngine, OddDetectionFilesTrackOrSayWhy) {
    struct Case {
        const char* name;
        std::string text;
        const char* note;  // a note that must be given, or null
        double minScore = 0.0;
    };
    std::string crowded;  // 40 copies of one box
    for (int k = 0; k < 40; ++k) crowded += "1,-1,100,100,20,50,0.9\n2,-1,101,100,20,50,0.9\n";
    const std::vector<Case> cases = {
        {"empty file", "", "no detections"},
        {"every score below MinScore", "1,-1,10,20,30,60,0.3\n2,-1,12,20,30,60,0.5\n", "MinScore",
         1.5},
        {"one detection", "7,-1,10,20,30,60,0.9\n", nullptr},
        {"all in one frame",
         "1,-1,10,20,30,60,0.9\n1,-1,100,20,30,60,0.9\n1,-1,200,25,30,60,0.8\n"
         "1,-1,300,20,30,60,0.9\n1,-1,400,20,30,60,0.9\n1,-1,450,20,30,0,0.9\n",
         nullptr},
        {"identical boxes", crowded, nullptr},
        {"no scores", "1,-1,10,20,30,60\n2,-1,11,20,30,60\n3,-1,12,20,30,60\n", nullptr},
        {"boxes without height", "1,-1,100,20,0,0,0.9\n2,-1,100,20,0,0,0.9\n", "left out"},
        {"a point that overflows",
         "1,-1,1.7e308,20,1e308,60,0.9\n2,-1,1.7e308,20,1e308,60,0.9\n"
         "1,-1,100,20,30,60,0.9\n2,-1,102,20,30,60,0.9\n",
         "left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mttk::TrackResult r;
        mttk::TrackOptions o = walkerOptions();
        o.minScore = c.minScore;
        ASSERT_NO_THROW(r = mttk::trackDetections(table(c.text), o));
        EXPECT_TRUE(std::isfinite(r.energyFinal));
        std::string notes;
        for (const std::string& n : r.notes) notes += n + "\n";
        if (c.note != nullptr) {
            EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
        }
        for (std::size_t k = 0; k < r.frame.size(); ++k) {
            EXPECT_TRUE(std::isfinite(r.left[k]) && std::isfinite(r.top[k]));
            EXPECT_GT(r.height[k], 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Options and files

TEST(TrackOptions, BadValuesAreRefusedNamingTheOptionAndValue) {
    struct Case {
        const char* name;
        std::vector<double> value;
        const char* says;  // in the message, after the option's name
    };
    const double nan = std::nan(""), inf = HUGE_VAL;
    const std::vector<Case> cases = {
        {"FrameRate", {0}, "is 0;"},
        {"frame_rate", {nan}, "is nan;"},
        {"ImageSize", {640}, "is 1 number"},
        {"ImageSize", {640, -1}, "is [640 -1]"},
        {"MinScore", {inf}, "is inf"},
        {"ScoreFloor", {1}, "is 1;"},
        {"Optimise", {0.5}, "is 0.5"},
        {"Occlusion", {2}, "is 2"},
        {"MissCost", {0}, "is 0"},
        {"TrackCost", {-1}, "is -1"},
        {"DetectionScale", {1e-300}, "is 1e-300;"},
        {"DetectionScale", {1e300}, "is 1e+300;"},
        {"MaxGap", {1e300}, "is 1e+300;"},
        {"gap_fill", {-0.5}, "is -0.5;"},
        {"Rounds", {1.5}, "is 1.5"},
        {"MinScore", {}, "is empty"},
    };
    for (const Case& c : cases) {
        mttk::TrackOptions o;
        try {
            mttk::setTrackOption(o, c.name, c.value.data(), c.value.size());
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const mttk::TrackError& e) {
            const mttk::TrackOptionInfo* info = mttk::findTrackOption(c.name);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(e.reason(), "badOption");
            const std::string m = e.what();
            EXPECT_NE(m.find(std::string("option ") + c.name + " " + c.says), std::string::npos)
                << m;
            EXPECT_NE(m.find(info->rule), std::string::npos) << m;
        }
    }
    mttk::TrackOptions o;
    EXPECT_THROW(mttk::setTrackOption(o, "Bogus", nullptr, 0), mttk::TrackError);
    o.missCost = -1;  // filled in directly: refused when the tracker starts
    EXPECT_THROW(mttk::trackDetections(table(kWalkers), o), mttk::TrackError);
    // No ImageSize, and boxes too wide for the default made of them.
    try {
        mttk::trackDetections(table("1,-1,1e308,20,1e308,60,0.9\n"), mttk::TrackOptions());
        ADD_FAILURE() << "an infinite image was accepted";
    } catch (const mttk::TrackError& e) {
        EXPECT_NE(std::string(e.what()).find("option ImageSize is not given"), std::string::npos);
    }
}

TEST(TrackOptions, MessagesNameOptionsAsEachFrontEndDoesWithCompactNumbers) {
    // A refusal that the engine makes once the frame rate is known, naming
    // two options: what() as the table spells them, message() as a front
    // end's namer does; numbers %g-like, never 300 digits.
    mttk::TrackOptions o;
    o.maxGap = 1e5;
    o.frameRate = 1e308;
    const auto flag = [](std::size_t k) {
        return "--" + std::string(mttk::trackOptionTable()[k].snakeName);
    };
    try {
        mttk::trackDetections(table(kWalkers), o);
        ADD_FAILURE() << "MaxGap * FrameRate of 1e313 was accepted";
    } catch (const mttk::TrackError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "options MaxGap and FrameRate are 100000 and 1e+308; need MaxGap * FrameRate "
                  "below 1e6 frames");
        EXPECT_EQ(e.message(flag),
                  "options --max_gap and --frame_rate are 100000 and 1e+308; need --max_gap * "
                  "--frame_rate below 1e6 frames");
    }
    // A value refused names the option as typed in what(), and the others
    // its rule names by the namer; an unknown name lists the namer's names.
    const double minus = -1;
    try {
        mttk::setTrackOption(o, "maxgap", &minus, 1);
        ADD_FAILURE() << "MaxGap -1 was accepted";
    } catch (const mttk::TrackError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("option maxgap is -1; need a finite number > 0; "
                                              "maxgap * FrameRate below 1e6",
                                              0),
                  0u)
            << e.what();
        EXPECT_NE(e.message(flag).find("--max_gap * --frame_rate"), std::string::npos);
    }
    try {
        mttk::setTrackOption(o, "Bogus", &minus, 1);
        ADD_FAILURE() << "Bogus was accepted";
    } catch (const mttk::TrackError& e) {
        const std::string m = e.message(flag);
        EXPECT_NE(m.find("unknown option 'Bogus'; the options are --frame_rate, --image_size"),
                  std::string::npos)
            << m;
        EXPECT_EQ(m.find('\x01'), std::string::npos) << m;
    }
}

TEST(TrackOptions, NamesInEitherSpellingAndEmptyValuesRestoreDefaults) {
    mttk::TrackOptions o;
    const double rate = 30, size[2] = {1920, 1080}, scale = 0.1, off = 0;
    mttk::setTrackOption(o, "FRAMERATE", &rate, 1);
    mttk::setTrackOption(o, "image_size", size, 2);
    mttk::setTrackOption(o, "Detection_Scale", &scale, 1);
    mttk::setTrackOption(o, "optimise", &off, 1);
    EXPECT_EQ(o.frameRate, 30);
    EXPECT_EQ(o.imageSize[1], 1080);
    EXPECT_EQ(o.detectionScale, 0.1);
    EXPECT_FALSE(o.optimise);
    mttk::setTrackOption(o, "DetectionScale", nullptr, 0);
    EXPECT_EQ(o.detectionScale, 0);
    EXPECT_NO_THROW(mttk::checkTrackOptions(o));
    EXPECT_NO_THROW(mttk::checkTrackOptions(mttk::TrackOptions()));
    // Every entry has both names, a default, a rule and help.
    for (std::size_t k = 0; k < mttk::trackOptionCount(); ++k) {
        const mttk::TrackOptionInfo& e = mttk::trackOptionTable()[k];
        for (const char* s : {e.name, e.snakeName, e.defaultText, e.rule, e.help})
            EXPECT_GT(std::string(s).size(), 0u) << k;
        EXPECT_EQ(mttk::findTrackOption(e.snakeName), &e);
    }
}

TEST(TrackFiles, FilesAndFoldersAreReadOrRefusedByName) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "mttk_track_test";
    fs::create_directories(dir / "seq" / "det");
    std::ofstream(dir / "seq" / "seqinfo.ini")
        << "[Sequence]\nname=seq\nframeRate=10\nimWidth=640\nimHeight = 480\n";
    const fs::path det = dir / "seq" / "det" / "det.txt";
    std::ofstream(det) << kWalkers;
    const fs::path out = dir / "result.txt";
    // seqinfo.ini one folder up gives the walkers' frame rate and image.
    mttk::TrackOptions fromIni;
    fromIni.startScore = walkerOptions().startScore;
    const mttk::TrackResult r = mttk::trackFile(det.string(), out.string(), fromIni);
    const mttk::TrackResult same = mttk::trackDetections(table(kWalkers), walkerOptions());
    EXPECT_EQ(r.left, same.left);
    {
        // Closed before the folder is removed: Windows cannot remove an open file.
        std::ifstream in(out, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        EXPECT_EQ(written, mttk::trackResultText(same));
    }

    const fs::path bad = dir / "bad.txt";
    std::ofstream(bad) << "1,-1,10,20,30,60,0.9\n2,-1,x,20,30,60,0.9\n";
    fs::create_directories(dir / "badini");
    std::ofstream(dir / "badini" / "seqinfo.ini") << "[Sequence]\nframeRate=fast\n";
    std::ofstream(dir / "badini" / "det.txt") << kWalkers;
    struct Case {
        fs::path file;
        const char* reason;
        std::string says;
    };
    for (const Case& c : {Case{dir, "cannotRead", dir.string() + ": it is a folder"},
                          Case{dir / "none.txt", "cannotRead", (dir / "none.txt").string()},
                          Case{bad, "badLine", bad.string() + " line 2: '2,-1,x,20,30,60,0.9'"},
                          Case{dir / "badini" / "det.txt", "badLine",
                               (dir / "badini" / "seqinfo.ini").string() + " line 2"}}) {
        try {
            mttk::trackFile(c.file.string(), "", mttk::TrackOptions());
            ADD_FAILURE() << c.file << " was read";
        } catch (const mttk::TrackError& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    fs::remove_all(dir);
}

}  // namespace

TEST(LinkFrames, TablesLinkAsTheEngineLinksAndBadOptionsAreNamed) {
    // Two people over three frames (F = 3, D = 2, column-major): A in slot
    // 1 throughout, B in slot 2 missing frame 2, and its frame-3 detection
    // too weak for MinScore 0.4.
    const double x[] = {1, 1.5, 2, 5, 0, 5.5}, y[] = {1, 1, 1, 1, 0, 1};
    const double s[] = {1, 1, 1, 0.5, 0, 0.3};
    mttk::FrameLinkOptions o;
    o.minLength = 1;
    o.minScore = 0.4;
    mttk::FrameLinks l = mttk::linkFrames(3, 2, x, y, s, nullptr, o);
    EXPECT_EQ(l.tracks, 2u);
    EXPECT_EQ(l.frame, (std::vector<double>{1, 2, 3, 1}));
    EXPECT_EQ(l.slot, (std::vector<double>{1, 1, 1, 2}));
    EXPECT_EQ(l.track, (std::vector<double>{1, 1, 1, 2}));
    // Inf for MaxGap and MinLength: tracks never end, and none is kept.
    o.maxGap = o.minLength = std::numeric_limits<double>::infinity();
    EXPECT_EQ(mttk::linkFrames(3, 2, x, y, s, nullptr, o).tracks, 0u);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double mttk::FrameLinkOptions::*field;
        double value;
        const char* says;
    } bad[] = {
        {&mttk::FrameLinkOptions::gate, 0, "option Gate is 0"},
        {&mttk::FrameLinkOptions::gate, std::numeric_limits<double>::infinity(), "Gate is inf"},
        {&mttk::FrameLinkOptions::maxGap, 1.5, "MaxGap is 1.5"},
        {&mttk::FrameLinkOptions::minLength, -1, "MinLength is -1"},
        {&mttk::FrameLinkOptions::minScore, nan, "MinScore is nan"},
        {&mttk::FrameLinkOptions::smoothing, 2, "Smoothing is 2"},
        {&mttk::FrameLinkOptions::heightRatio, 0.5, "HeightRatio is 0.5"},
    };
    // Heights and distances near the top of the double range link as their
    // scaled-down copies do: a step of 0.1 heights joins one track, 0.8
    // heights (beyond Gate 0.5) starts a second; with Gate 1e308, points
    // 1e200 apart are linked.
    mttk::FrameLinkOptions wide;
    wide.gate = 0.5;
    wide.minLength = 1;
    for (const double scale : {1e-300, 1.0}) {
        for (const double step : {0.1, 0.8}) {
            const double hx[] = {1, 1 + step * 1e308 * scale}, hy[] = {1, 1}, hs[] = {1, 1};
            const double hh[] = {1e308 * scale, 1e308 * scale};
            EXPECT_EQ(mttk::linkFrames(2, 1, hx, hy, hs, hh, wide).tracks, step < 0.5 ? 1u : 2u)
                << "step " << step << " heights, scale " << scale;
        }
    }
    wide.gate = 1e308;
    const double fx[] = {1, 1e200}, fy[] = {1, 1}, fs[] = {1, 1};
    EXPECT_EQ(mttk::linkFrames(2, 1, fx, fy, fs, nullptr, wide).tracks, 1u);

    for (const auto& c : bad) {
        mttk::FrameLinkOptions b;
        b.*(c.field) = c.value;
        try {
            mttk::linkFrames(3, 2, x, y, s, nullptr, b);
            ADD_FAILURE() << c.says << ": accepted";
        } catch (const mttk::TrackError& e) {
            EXPECT_EQ(e.reason(), "badOption");
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}
