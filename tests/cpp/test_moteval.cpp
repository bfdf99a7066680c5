// The MOT text reader and writer, and the sequence evaluation's counts.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mttk/hota.hpp"
#include "mttk/moteval.hpp"
#include "mttk/motfile.hpp"

namespace {

TEST(MotFile, ReadsWhatItWritesAndNamesBadLines) {
    const double frame[] = {2e9, 1}, id[] = {3, -1}, left[] = {0.1, 1.0 / 3}, top[] = {-2, 1e300};
    const double width[] = {0, 5}, height[] = {7, 1e-300}, conf[] = {-0.5, 2.0 / 3};
    const std::string text = mttk::writeMotResults(2, frame, id, left, top, width, height, conf);
    mttk::MotTable t;
    mttk::MotReadError e;
    ASSERT_TRUE(mttk::readMotText(text.data(), text.size(), t, e)) << e.why;
    ASSERT_EQ(t.rows, 2u);
    ASSERT_EQ(t.fields, 10u);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(t.field[0][r], frame[r]);
        EXPECT_EQ(t.field[2][r], left[r]);
        EXPECT_EQ(t.field[3][r], top[r]);
        EXPECT_EQ(t.field[5][r], height[r]);
        EXPECT_EQ(t.field[6][r], conf[r]);
        EXPECT_EQ(t.field[9][r], -1.0);
    }
    struct Case {
        const char* text;
        std::size_t line;
    };
    const Case bad[] = {{"1,1,0,0,1,1\n\n1,1,0,0,-1,1\n", 3},
                        {"0,1,0,0,1,1\n", 1},
                        {"2147483648,1,0,0,1,1\n", 1},
                        {"1,1,0,0,1\n", 1},
                        {"1,1,0,0,1,1,nan\n", 1},
                        {"1,1,,0,1,1\n", 1},
                        {"1,1,0,0,1,1,1,1,1,1,1\n", 1},
                        {"1 1 0 0 1 inf\n", 1},
                        {"1,1,0x10,0,1,1\n", 1}};
    for (const Case& c : bad) {
        EXPECT_FALSE(mttk::readMotText(c.text, std::string(c.text).size(), t, e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
    }
    // A byte order mark at the start is skipped; anywhere else it is no number.
    const std::string marked =
        "\xEF\xBB\xBF"
        "3,1,0,0,1,1\n";
    ASSERT_TRUE(mttk::readMotText(marked.data(), marked.size(), t, e)) << e.why;
    EXPECT_EQ(t.rows, 1u);
    EXPECT_EQ(t.field[0][0], 3.0);
    const std::string later = "3,1,0,0,1,1\n" + marked;
    EXPECT_FALSE(mttk::readMotText(later.data(), later.size(), t, e));
    EXPECT_EQ(e.line, 2u);
    // Lines ended by CR alone are one line of too many fields; the message
    // says why the quote, cut at the first CR, looks whole. A CRLF line
    // end is no such case.
    const std::string oldMac = "1,1,0,0,1,1\r2,1,0,0,1,1\r";
    EXPECT_FALSE(mttk::readMotText(oldMac.data(), oldMac.size(), t, e));
    EXPECT_EQ(e.quote, "1,1,0,0,1,1");
    EXPECT_NE(e.why.find("more than 10 fields (the line goes on after a carriage return"),
              std::string::npos)
        << e.why;
    const std::string crlf = "1,1,0,0,1,1,1,1,1,1,1\r\n";
    EXPECT_FALSE(mttk::readMotText(crlf.data(), crlf.size(), t, e));
    EXPECT_EQ(e.why, "more than 10 fields");
}

// A file is read in pieces of whole lines: the table, line numbers and a
// bad line's quote must not depend on where a piece ends. Lines of many
// lengths (one far longer than a piece), a CRLF and a byte-order mark.
TEST(MotFile, FileReadInPiecesEqualsItsTextReadWhole) {
    std::string text = "\xEF\xBB\xBF";
    for (std::size_t k = 0; k < 40000; ++k) {
        text += std::to_string(k / 30 + 1) + "," + std::to_string(k % 30 + 1) + "," +
                std::to_string(k % 977) + ".25,3,40,90" + (k % 3 == 0 ? ",0.5" : "") +
                (k % 11 == 0 ? "\r\n" : "\n");
        if (k == 20000) text += std::string(300000, ' ') + "\n";
    }
    const std::string path = ::testing::TempDir() + "mttk_motfile_pieces.txt";
    const auto write = [&path](const std::string& t) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(t.data(), 1, t.size(), f), t.size());
        std::fclose(f);
    };
    write(text);
    mttk::MotTable whole, pieces;
    mttk::MotReadError e;
    ASSERT_TRUE(mttk::readMotText(text.data() + 3, text.size() - 3, whole, e)) << e.why;
    ASSERT_TRUE(mttk::readMotFile(path.c_str(), pieces, e)) << e.why;
    ASSERT_EQ(pieces.rows, 40000u);
    ASSERT_EQ(pieces.fields, whole.fields);
    EXPECT_EQ(pieces.line, whole.line);
    for (std::size_t k = 0; k < whole.fields; ++k) {
        ASSERT_EQ(pieces.field[k].size(), whole.field[k].size());
        for (std::size_t r = 0; r < whole.rows; ++r)
            ASSERT_TRUE(pieces.field[k][r] == whole.field[k][r] ||
                        (std::isnan(pieces.field[k][r]) && std::isnan(whole.field[k][r])));
    }
    // Keeping the boxes alone: the same boxes and field count, the conf
    // column (field 7) not stored.
    mttk::MotTable boxes;
    ASSERT_TRUE(mttk::readMotFile(path.c_str(), boxes, e, 6)) << e.why;
    EXPECT_EQ(boxes.fields, whole.fields);
    EXPECT_EQ(boxes.field[5], whole.field[5]);
    EXPECT_TRUE(boxes.field[6].empty());
    // A bad value in a field not kept is refused all the same.
    write(text + "7,1,0,0,1,1,inf\n");
    EXPECT_FALSE(mttk::readMotFile(path.c_str(), boxes, e, 6));
    EXPECT_EQ(e.line, 40002u);
    // A bad line after the long one: its number and quote as in the text.
    text += "7,1,0,0,-1,1\n";
    write(text);
    EXPECT_FALSE(mttk::readMotFile(path.c_str(), pieces, e));
    EXPECT_EQ(mttk::motReadMessage("f", e), "f line 40002: '7,1,0,0,-1,1': width is -1; need >= 0");
    std::remove(path.c_str());
}

// The writer's numbers are printf's "%.15g", "%.16g" or "%.17g", the first
// that reads back exactly, whichever library routine formats them (and
// however the writer skips trials): the result files of every front end and
// platform are the same bytes.
// Whether text reads back as v, correctly rounded: std::from_chars where
// the library has it, since MinGW's strtod rounds some numbers next to a
// power of two wrongly (16 digits that are not v read back as v).
bool readsBack(const char* text, double v) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    double back = 0.0;
    std::from_chars(text, text + std::strlen(text), back);
    return back == v;
#else
    return std::strtod(text, nullptr) == v;
#endif
}

TEST(MotFile, NumbersAreTheShortestOfPrintfsThatReadBackExactly) {
    std::vector<double> values = {0.1,  1.0 / 3, -0.0,   5e-324, 2.2250738585072014e-308,
                                  1e15, 1e16,    1e17,   1e21,   123456789012345678.0,
                                  1e-5, 1e-4,    2.5e-5, 1e300,  -1.7976931348623157e308,
                                  0.3,  100.25,  1e22,   9.5e-5, 4.35e-5};
    std::uint64_t bits = 0x9E3779B97F4A7C15u;
    for (int k = 0; k < 20000; ++k) {  // any bit pattern that is a finite number
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
        values.push_back(static_cast<double>(bits % 400000) / 100.0 - 2000.0);
        // Powers of two and their neighbours below, whose reading-back
        // interval is narrower below than above: the correctly rounded
        // digits may then fail to read back where the shortest form does.
        const double p = std::ldexp(1.0, k % 2098 - 1074);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
    }
    char buf[40];
    for (const double v : values) {
        for (int digits = 15; digits <= 17; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*g", digits, v);
            if (readsBack(buf, v)) break;
        }
        ASSERT_EQ(mttk::shortestNumber(v), std::string(buf)) << buf;
    }
}

// Every writer checks rows by one rule: what the reader accepts, and ids
// it reads back exactly. Each bad row names its field and value.
TEST(MotFile, WritersRefuseWhatTheReaderWouldAndReportFailedWrites) {
    struct Case {
        double frame, id, left, height;
        const char* why;  // empty: written
    };
    const Case cases[] = {
        {1, -4503599627370495, -1e300, 0, ""},
        {2147483647, 9007199254740991, 0, 1, ""},
        {0, 1, 0, 1, "frame is 0; need a whole number from 1 to 2^31-1"},
        {-3, 1, 0, 1, "frame is -3; need"},
        {2147483648, 1, 0, 1, "frame is 2147483648; need"},
        {1.5, 1, 0, 1, "frame is 1.5; need"},
        {1, 9007199254740992, 0, 1, "id is 9007199254740992; need a whole number below 2^53"},
        {1, -9007199254740992, 0, 1, "id is -9007199254740992; need"},
        {1, 2.5, 0, 1, "id is 2.5; need"},
        {1, 1, 0, -1, "height is -1; need >= 0"},
        {1, 1, std::nan(""), 1, "left is nan; need a finite number"},
    };
    for (const Case& c : cases) {
        const double one = 1.0;
        mttk::MotWriteError e;
        const bool ok =
            mttk::checkMotResults(1, &c.frame, &c.id, &c.left, &one, &one, &c.height, &one, e);
        EXPECT_EQ(ok, c.why[0] == '\0') << c.why;
        if (!ok) {
            EXPECT_EQ(e.why.rfind(c.why, 0), 0u) << e.why;
        } else {  // and the reader takes it back as it was
            const std::string text =
                mttk::writeMotResults(1, &c.frame, &c.id, &c.left, &one, &one, &c.height, &one);
            mttk::MotTable t;
            mttk::MotReadError re;
            ASSERT_TRUE(mttk::readMotText(text.data(), text.size(), t, re)) << re.why;
            EXPECT_EQ(t.field[1][0], c.id);
        }
    }
    // A full disk shows only at the flush; a folder cannot be opened.
    std::string why;
    if (std::FILE* probe = std::fopen("/dev/full", "wb")) {
        std::fclose(probe);
        EXPECT_FALSE(mttk::writeTextFile("/dev/full", "1,1,0,0,1,1\n", 12, why));
        EXPECT_NE(why.find("could not write all of /dev/full"), std::string::npos) << why;
    }
    EXPECT_FALSE(mttk::writeTextFile(".", "x", 1, why));
    EXPECT_NE(why.find("cannot open ."), std::string::npos) << why;
}

// Rows of 10-by-10 boxes at (x, 0).
struct Rows {
    std::vector<double> frame, id, left, top, width, height;
    void add(double f, double i, double x) {
        frame.push_back(f);
        id.push_back(i);
        left.push_back(x);
        top.push_back(0);
        width.push_back(10);
        height.push_back(10);
    }
    mttk::MotRows view() const {
        mttk::MotRows r;
        r.n = frame.size();
        r.frame = frame.data();
        r.id = id.data();
        r.left = left.data();
        r.top = top.data();
        r.width = width.data();
        r.height = height.data();
        return r;
    }
};

TEST(MotEval, KeepsLastFramesPairAndCountsSwitchesAndSumsAcrossSequences) {
    // Frame 2: result 2 overlaps fully, result 1 (matched in frame 1) by 2/3.
    Rows gt, res;
    gt.add(1, 1, 0);
    gt.add(2, 1, 0);
    gt.add(3, 1, 0);
    res.add(1, 1, 0);
    res.add(1, 2, 50);
    res.add(2, 1, 2);
    res.add(2, 2, 0);
    res.add(3, 2, 0);  // a switch
    mttk::MotRules rules;
    mttk::MotCounts c;
    mttk::HotaCounts h{};
    ASSERT_EQ(mttk::evaluateMotSequence(gt.view(), res.view(), rules, c, &h, nullptr),
              mttk::Status::kOk);
    EXPECT_EQ(c.tp, 3u);
    EXPECT_EQ(c.fp, 2u);
    EXPECT_EQ(c.idsw, 1u);
    EXPECT_DOUBLE_EQ(c.similaritySum, 1.0 + 2.0 / 3 + 1.0);
    mttk::MotCounts both = c;
    mttk::addMotCounts(both, c);
    const mttk::HotaCounts hs[2] = {h, h};
    const mttk::MotMetrics one = mttk::motMetrics(c, &h, 1), two = mttk::motMetrics(both, hs, 2);
    EXPECT_EQ(one.MOTA, two.MOTA);
    EXPECT_EQ(one.IDF1, two.IDF1);
    EXPECT_NEAR(one.HOTA, two.HOTA, 1e-15);
    EXPECT_EQ(both.sequences, 2u);

    // A frame far beyond the others takes no memory for the frames between.
    Rows far = gt;
    far.add(2000000000, 1, 0);
    ASSERT_EQ(mttk::evaluateMotSequence(far.view(), res.view(), rules, c, nullptr, nullptr),
              mttk::Status::kOk);
    EXPECT_EQ(c.frames, 2000000000u);
    EXPECT_EQ(c.fn, 1u);

    // An id twice in a frame names the row.
    Rows twice = gt;
    twice.add(2, 1, 5);
    mttk::MotInputError err;
    EXPECT_EQ(mttk::evaluateMotSequence(twice.view(), res.view(), rules, c, nullptr, &err),
              mttk::Status::kBadInput);
    EXPECT_FALSE(err.inResult);
    EXPECT_EQ(err.row, 3u);
}

// Frames in which the ground truth or the result is empty are not steps of
// the CLEAR matching: a pair matched on both sides of one stays carried over
// and unfragmented. A frame with both, in which a target is absent or
// unmatched, ends that target's run: its next match is a fragment and gets
// no carry-over bonus.
TEST(MotEval, EmptyFramesAreNotStepsOfTheClearMatching) {
    struct Row {
        double frame, id, x;
    };
    struct Case {
        const char* what;
        std::vector<Row> gt, res;
        std::size_t tp, fn, fp, idsw, frag;
        double similaritySum;
    };
    const Case cases[] = {
        {"an empty result frame between two matches",
         {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}},
         {{1, 1, 0}, {3, 1, 0}},
         2,
         1,
         0,
         0,
         0,
         2.0},
        {"a step in which the target is absent",
         {{1, 1, 0}, {2, 2, 100}, {3, 1, 0}},
         {{1, 1, 0}, {2, 7, 50}, {3, 1, 0}},
         2,
         1,
         1,
         0,
         1,
         2.0},
        // Frame 3: result 1 overlaps 2/3 and was matched before the empty
        // frame; result 2 overlaps fully. The carried pair wins.
        {"a carried pair across an empty ground-truth frame",
         {{1, 1, 0}, {3, 1, 0}},
         {{1, 1, 0}, {2, 1, 0}, {3, 1, 2}, {3, 2, 0}},
         2,
         0,
         2,
         0,
         0,
         1.0 + 2.0 / 3},
        // The same, with a step between that matches another target: no
        // bonus, so the full overlap wins, a switch and a fragment.
        {"no carry-over across a step without the target",
         {{1, 1, 0}, {2, 2, 100}, {3, 1, 0}},
         {{1, 1, 0}, {2, 3, 100}, {3, 1, 2}, {3, 2, 0}},
         3,
         0,
         1,
         1,
         1,
         3.0},
    };
    for (const Case& k : cases) {
        Rows gt, res;
        for (const Row& r : k.gt) gt.add(r.frame, r.id, r.x);
        for (const Row& r : k.res) res.add(r.frame, r.id, r.x);
        mttk::MotCounts c;
        ASSERT_EQ(
            mttk::evaluateMotSequence(gt.view(), res.view(), mttk::MotRules(), c, nullptr, nullptr),
            mttk::Status::kOk)
            << k.what;
        EXPECT_EQ(c.tp, k.tp) << k.what;
        EXPECT_EQ(c.fn, k.fn) << k.what;
        EXPECT_EQ(c.fp, k.fp) << k.what;
        EXPECT_EQ(c.idsw, k.idsw) << k.what;
        EXPECT_EQ(c.frag, k.frag) << k.what;
        EXPECT_DOUBLE_EQ(c.similaritySum, k.similaritySum) << k.what;
    }
}

}  // namespace
