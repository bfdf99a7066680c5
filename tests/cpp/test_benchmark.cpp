// The benchmark's rules for files and folders: the seqmap, the layouts, the
// class rules' defaults and the output paths, on small folders written here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mttk/benchmark.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Benchmark, SeqmapSkipsHeaderBomAndBlanksAndRefusesANameTwice) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
        bool ok;
    };
    const Case cases[] = {
        {"name\nS1\nS2\n", {"S1", "S2"}, true},
        {"\xEF\xBB\xBFName\r\n  S2 \r\n\r\nS1", {"S2", "S1"}, true},
        {"S1\nS2\n", {"S1", "S2"}, true},  // no header
        {"", {}, true},
        {"name\nS1\nS2\nS1\n", {}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        std::string why;
        ASSERT_EQ(mttk::parseSeqmap(c.text.data(), c.text.size(), names, why), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(names, c.names) << c.text;
        } else {
            EXPECT_EQ(why, "names the sequence S1 twice");
        }
    }
}

TEST(Benchmark, ClassesFromEightOrNineFieldsUnlessTheFormatIsNamed) {
    using F = mttk::MotGtFormat;
    for (std::size_t fields = 6; fields <= 10; ++fields) {
        EXPECT_EQ(mttk::motHasClasses(fields, F::kAuto), fields == 8 || fields == 9) << fields;
        EXPECT_TRUE(mttk::motHasClasses(fields, F::kClasses));
        EXPECT_FALSE(mttk::motHasClasses(fields, F::kWorld));
    }
}

class BenchmarkFolder : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("mttk-benchmark-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

TEST_F(BenchmarkFolder, ResolvesOurLayoutTrackEvalsAndTheTrackersBesideTheirDetections) {
    // Ours (S1: <seq>/gt/gt.txt), mttk-track's (S2: <seq>/gt.txt beside
    // det.txt) and a hidden folder that is no sequence; results in our
    // layout and in TrackEval's <name>/data.
    write(root / "gt" / "S1" / "gt" / "gt.txt", "1,1,0,0,1,1,1\n");
    write(root / "gt" / "S1" / "seqinfo.ini", "[Sequence]\nseqLength=7\n");
    write(root / "gt" / "S2" / "gt.txt", "1,1,0,0,1,1,1\n");
    write(root / "gt" / "S2" / "det.txt", "1,-1,0,0,1,1,1\n");
    write(root / "gt" / ".cache" / "gt" / "gt.txt", "1,1,0,0,1,1,1\n");
    write(root / "ours" / "S1.txt", "");
    write(root / "ours" / "S2.txt", "");
    write(root / "theirs" / "data" / "S1.txt", "");
    const std::string gt = (root / "gt").string();
    mttk::MotBenchmarkFiles b;
    mttk::MotLayoutError e;
    ASSERT_TRUE(mttk::resolveMotBenchmark(
        gt, {(root / "ours").string(), (root / "theirs" / "data").string()}, "", true, b, e))
        << e.message;
    ASSERT_EQ(b.sequences.size(), 2u);
    EXPECT_EQ(b.sequences[0].name, "S1");
    EXPECT_EQ(b.sequences[0].seqLength, 7u);
    EXPECT_EQ(fs::path(b.sequences[1].gt), root / "gt" / "S2" / "gt.txt");
    EXPECT_EQ(b.sequences[1].seqLength, 0u);
    ASSERT_EQ(b.trackers.size(), 2u);
    EXPECT_EQ(b.trackers[0].name, "ours");
    EXPECT_EQ(b.trackers[1].name, "theirs");
    EXPECT_EQ(fs::path(b.trackers[1].results[0]), root / "theirs" / "data" / "S1.txt");
    EXPECT_EQ(b.trackers[1].results[1], "");  // missing, scored as empty

    // Unless asked, the missing file is an error that names it.
    ASSERT_FALSE(mttk::resolveMotBenchmark(gt, {(root / "theirs").string()}, "", false, b, e));
    EXPECT_EQ(e.problem, mttk::MotLayoutProblem::kMissingResults);
    EXPECT_NE(e.message.find("S2.txt"), std::string::npos) << e.message;

    // TrackEval's seqmap beside a gt/<benchmark>-<split> folder chooses the sequences.
    write(root / "seqmaps" / "gt.txt", "name\nS2\n");
    ASSERT_TRUE(mttk::resolveMotBenchmark(gt, {(root / "ours").string()}, "", false, b, e))
        << e.message;
    ASSERT_EQ(b.sequences.size(), 1u);
    EXPECT_EQ(b.sequences[0].name, "S2");
}

TEST_F(BenchmarkFolder, RefusesWhatIsNotOfItsKindWithItsOwnProblem) {
    write(root / "gt" / "S1" / "gt" / "gt.txt", "1,1,0,0,1,1,1\n");
    write(root / "gt" / "S2" / "gt.txt", "1,1,0,0,1,1,1\n");
    write(root / "res" / "S1.txt", "");
    write(root / "res" / "S2.txt", "");
    write(root / "file.txt", "");
    write(root / "map.txt", "name\nS1\nS9\n");
    const std::string gt = (root / "gt").string(), res = (root / "res").string();
    using P = mttk::MotLayoutProblem;
    struct Case {
        std::string gt;
        std::vector<std::string> results;
        std::string seqmap;
        P problem;
        std::string names;
    };
    const Case cases[] = {
        {(root / "nowhere").string(), {res}, "", P::kNotFound, "nowhere"},
        {gt, {(root / "nowhere").string()}, "", P::kNotFound, "results folder"},
        {gt, {(root / "file.txt").string()}, "", P::kIsFile, "is a file"},
        {gt, {res}, (root / "map.txt").string(), P::kNotFound, "sequence S9"},
        {gt, {res, res}, "", P::kSameName, "tracker name 'res'"},
        {(root / "file.txt").string(), {res}, "", P::kIsFolder, "is a folder"},
        // One sequence's folder in place of the folder of sequences, in
        // either layout (S1/gt/gt.txt, S2/gt.txt).
        {(root / "gt" / "S1").string(), {res}, "", P::kNotFound, "is one sequence"},
        {(root / "gt" / "S2").string(), {res}, "", P::kNotFound, "is one sequence"},
    };
    for (const Case& c : cases) {
        mttk::MotBenchmarkFiles b;
        mttk::MotLayoutError e;
        EXPECT_FALSE(mttk::resolveMotBenchmark(c.gt, c.results, c.seqmap, false, b, e)) << c.names;
        EXPECT_EQ(e.problem, c.problem) << e.message;
        EXPECT_NE(e.message.find(c.names), std::string::npos) << e.message;
    }
}

TEST_F(BenchmarkFolder, JobsOnThreadsCountAsOneByOneAndNameTheFirstFailure) {
    // Sequences of different lengths, so that threads finish out of order.
    std::vector<mttk::MotFileJob> jobs(6);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        std::string gt, res;
        for (std::size_t f = 1; f <= 40 * (k + 1); ++f)
            for (std::size_t id = 1; id <= 3; ++id) {
                const std::string box = std::to_string(10 * id + f % 7) + ",5,20,40";
                gt += std::to_string(f) + "," + std::to_string(id) + "," + box + ",1\n";
                if ((f + id + k) % 5 != 0)
                    res += std::to_string(f) + "," + std::to_string(id + (f > 20 * k ? 10 : 0)) +
                           "," + box + "\n";
            }
        jobs[k].gt = (root / ("gt" + std::to_string(k) + ".txt")).string();
        jobs[k].result = (root / ("res" + std::to_string(k) + ".txt")).string();
        write(jobs[k].gt, gt);
        write(jobs[k].result, res);
    }
    std::vector<mttk::MotCounts> one(jobs.size());
    std::vector<mttk::HotaCounts> oneHota(jobs.size());
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        mttk::MotFileError e;
        ASSERT_TRUE(mttk::evaluateMotFiles(jobs[k], one[k], oneHota[k], e)) << e.message;
    }
    for (const std::size_t threads : {1u, 3u}) {
        std::vector<mttk::MotCounts> counts;
        std::vector<mttk::HotaCounts> hota;
        mttk::MotFileError e;
        std::size_t failed = 99;
        ASSERT_TRUE(mttk::evaluateMotFileJobs(jobs, threads, counts, hota, e, failed)) << e.message;
        ASSERT_EQ(counts.size(), jobs.size());
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            EXPECT_EQ(counts[k].idsw, one[k].idsw) << k;
            EXPECT_EQ(counts[k].idtp, one[k].idtp) << k;
            EXPECT_EQ(counts[k].similaritySum, one[k].similaritySum) << k;
            EXPECT_EQ(hota[k].AssA[3], oneHota[k].AssA[3]) << k;
        }
    }
    // Two bad sequences: the first of them, in order, is the one named.
    write(jobs[4].result, "1,1,0,0,-1,1\n");
    write(jobs[2].result, "0,1,0,0,1,1\n");
    for (const std::size_t threads : {1u, 3u}) {
        std::vector<mttk::MotCounts> counts;
        std::vector<mttk::HotaCounts> hota;
        mttk::MotFileError e;
        std::size_t failed = 99;
        EXPECT_FALSE(mttk::evaluateMotFileJobs(jobs, threads, counts, hota, e, failed));
        EXPECT_EQ(failed, 2u);
        EXPECT_EQ(e.problem, mttk::MotFileProblem::kBadFile);
        EXPECT_NE(e.message.find("res2.txt line 1"), std::string::npos) << e.message;
    }
}

TEST_F(BenchmarkFolder, OutputPathsAreCheckedBeforeTheEvaluation) {
    using P = mttk::MotOutputProblem;
    struct Case {
        std::string path;
        bool png;
        P problem;
    };
    const Case cases[] = {
        {(root / "table.csv").string(), false, P::kNone},
        {(root / "curves.PNG").string(), true, P::kNone},
        {(root / "curves.jpg").string(), true, P::kBadName},
        {(root / "curves").string(), true, P::kBadName},
        {(root / "it's.png").string(), true, P::kBadName},
        {(root / "nowhere" / "table.csv").string(), false, P::kNoFolder},
        {root.string(), false, P::kIsFolder},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(mttk::motOutputProblem(c.path, c.png, message), c.problem) << c.path;
        if (c.problem != P::kNone) {
            EXPECT_NE(message.find("cannot write"), std::string::npos);
        }
    }
}

}  // namespace

TEST(BenchmarkTable, CsvLinesQuoteNamesAndWriteNumbersToReadBackExactly) {
    // Two rows: names that need quoting, and values whole and not, NaN and
    // infinities among them.
    const std::vector<std::string> names = {"a,b", "plain", "say \"hi\"", "line\nbreak"};
    const double values[] = {0.1, 3, std::nan(""), 1e300, -HUGE_VAL, 2};
    const std::vector<char> whole = {0, 1, 0};
    EXPECT_EQ(mttk::motCsvLines(2, 2, names, 3, values, whole),
              "\"a,b\",plain,0.10000000000000001,3,NaN\n"
              "\"say \"\"hi\"\"\",\"line\nbreak\",1.0000000000000001e+300,-Inf,2\n");
    EXPECT_EQ(mttk::motCsvLines(0, 2, {}, 3, nullptr, whole), "");
}
