// [C, names] = motevaluate('sequence', GT, RES, threshold, similarity, rules)
// [M, names, A, curves] = motevaluate('combine', C)
// motevaluate('threshold', threshold, similarity)
// C = motevaluate('files', GT, RES, threshold, similarity, rules, seqLength, gtFormat[, threads])
// L = motevaluate('layout', GT, RES, seqmap, missingAsEmpty)
// [headings, fields, isMetric, widths] = motevaluate('columns')
// motevaluate('output', file, kind)
// text = motevaluate('csv', names, values, whole)
//
// Benchmark-style evaluation (see moteval.hpp). 'sequence' scores one
// sequence's rows and returns its raw counts as one row; 'combine' turns
// rows of counts into metrics, one row each and a last row for all of them
// together, and A(i, a, k) is curve k of row i at threshold alpha a (curve
// 1 is alpha itself); 'threshold' checks a threshold for a similarity
// (an error when it cannot be meant), before any file is read. 'files'
// scores one sequence from its files by the benchmark's rules
// (evaluateMotFiles: rules NaN where the default applies); 'layout' finds
// the sequences and result files of a benchmark folder
// (resolveMotBenchmark); 'columns' is the benchmark table's columns;
// 'output' checks a file to be written (kind 'csv' or 'png') before the
// evaluation runs (motOutputProblem); 'csv' gives the lines of a CSV file
// (motCsvLines): a row of names (a cell of texts) and of values each, the
// values where whole (a double vector) is not 0 written as integers.
// names and curves label the columns and curves, so that callers read
// results by name.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "mttk/benchmark.hpp"
#include "mttk/hota.hpp"
#include "mttk/moteval.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_MODE, IN_GT, IN_RES, IN_THRESHOLD, IN_SIMILARITY, IN_RULES, NUM_IN };
enum { IN_COUNTS = 1 };
const char* const kArgNames[NUM_IN] = {"mode", "GT", "RES", "threshold", "similarity", "rules"};
const char* const kCombineNames[NUM_IN] = {"mode", "C", "", "", "", ""};
const char* const kThresholdNames[NUM_IN] = {"mode", "threshold", "similarity", "", "", ""};
const char* const kBadMode = "badMode";
const char* const kBadInput = "badInput";

using CountField = mttk::MotCountField;
constexpr const auto& kCounts = mttk::kMotCountFields;
constexpr std::size_t kNumCounts = std::size(kCounts);
using H = mttk::HotaCounts;
struct HotaField {
    const char* name;
    double (H::*curve)[mttk::kHotaAlphas];
};
const HotaField kHota[] = {{"hotaTP", &H::TP},       {"hotaFN", &H::FN},
                           {"hotaFP", &H::FP},       {"hotaAssA", &H::AssA},
                           {"hotaAssRe", &H::AssRe}, {"hotaAssPr", &H::AssPr},
                           {"hotaLocA", &H::LocA}};
constexpr std::size_t kNumHota = std::size(kHota);
// The counts row: the counts, the similarity sum, then each HOTA curve.
constexpr std::size_t kRowLength = kNumCounts + 1 + kNumHota * mttk::kHotaAlphas;

using MetricField = mttk::MotMetricField;
constexpr const auto& kMetrics = mttk::kMotMetricFields;
constexpr std::size_t kNumMetrics = std::size(kMetrics);

void setName(mxArray* names, std::size_t k, mxArray* name) {
    mxSetCell(names, static_cast<mwIndex>(k), name);
}

void countNames(mxArray* plhs[]) {
    mxArray* names = mxCreateCellMatrix(1, kRowLength);
    std::size_t k = 0;
    for (const CountField& f : kCounts) setName(names, k++, mxCreateString(f.name));
    setName(names, k++, mxCreateString("similaritySum"));
    char buf[32];
    for (const HotaField& f : kHota)
        for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a) {
            std::snprintf(buf, sizeof buf, "%s_%02zu", f.name, a + 1);
            setName(names, k++, mxCreateString(buf));
        }
    plhs[1] = names;
}

// The rows of a GT or RES argument: an n-by-k real double matrix, k >= 6.
mttk::MotRows rowsOf(const gw::Call& call, int pos, std::size_t& cols) {
    const gw::Array a = gw::realDouble(call, pos);
    cols = a.numel == 0 ? 6 : a.cols;
    if (a.numel != 0 && a.cols < 6)
        gw::fail(call, gw::reason::kBadShape,
                 "%s is %zu-by-%zu; need n-by-6 or wider: frame, id, left, top, width, height[, "
                 "conf[, class]]",
                 gw::argName(call, pos), a.rows, a.cols);
    mttk::MotRows r;
    if (a.numel == 0) return r;
    const std::size_t n = a.rows;
    r.n = n;
    r.frame = a.data;
    r.id = a.data + n;
    r.left = a.data + 2 * n;
    r.top = a.data + 3 * n;
    r.width = a.data + 4 * n;
    r.height = a.data + 5 * n;
    r.conf = a.cols >= 7 ? a.data + 6 * n : nullptr;
    r.cls = a.cols >= 8 ? a.data + 7 * n : nullptr;
    return r;
}

mttk::MotSimilarity similarityAt(const gw::Call& call, int pos) {
    char word[8] = {0};
    const mxArray* a = call.prhs[pos];
    if (mxIsChar(a) && mxGetString(a, word, sizeof word) == 0) {
        if (std::strcmp(word, "iou") == 0) return mttk::MotSimilarity::kIoU;
        if (std::strcmp(word, "bottom") == 0) return mttk::MotSimilarity::kBottomPoint;
        if (std::strcmp(word, "centre") == 0 || std::strcmp(word, "center") == 0)
            return mttk::MotSimilarity::kCentrePoint;
    }
    gw::fail(call, gw::reason::kOutOfRange, "similarity must be 'iou', 'bottom' or 'centre'");
}

mttk::MotSimilarity similarityOf(const gw::Call& call) { return similarityAt(call, IN_SIMILARITY); }

// A threshold that cannot be meant for the similarity (motThresholdProblem)
// is outOfRange.
void checkThreshold(const gw::Call& call, mttk::MotSimilarity similarity, double threshold) {
    char why[256] = {0};
    {
        const std::string problem = mttk::motThresholdProblem(similarity, threshold);
        std::snprintf(why, sizeof why, "%s", problem.c_str());
    }
    if (why[0] != '\0') gw::fail(call, gw::reason::kOutOfRange, "%s", why);
}

// 'threshold': checks a threshold for a similarity, before any file is read.
void threshold(const gw::Call& call) {
    gw::checkArity(call, 3, 0);
    const gw::Call checkCall{"motevaluate", call.nlhs, call.nrhs, call.prhs, kThresholdNames};
    checkThreshold(checkCall, similarityAt(checkCall, 2), gw::scalar(checkCall, 1));
}

struct Failure {
    const char* reason = nullptr;
    char message[512] = {0};
};

// The rules argument: [zeroMarked pedestriansOnly distractors], each 0 or 1
// (or NaN, the rule's default, where orDefault).
gw::Array ruleFlags(const gw::Call& call, bool orDefault) {
    const gw::Array flags = gw::realDouble(call, IN_RULES);
    if (flags.numel != 3)
        gw::fail(call, gw::reason::kBadShape,
                 "rules has %zu elements; need 3: [zeroMarked pedestriansOnly distractors]",
                 flags.numel);
    for (std::size_t k = 0; k < 3; ++k)
        if (flags.data[k] != 0.0 && flags.data[k] != 1.0 &&
            !(orDefault && std::isnan(flags.data[k])))
            gw::fail(call, gw::reason::kOutOfRange, "rules(%zu) is %g; need 0 or 1%s", k + 1,
                     flags.data[k], orDefault ? " or NaN (the default)" : "");
    return flags;
}

// One sequence's counts as the row 'sequence' and 'files' return.
void countsRow(const mttk::MotCounts& c, const mttk::HotaCounts& h, double* row) {
    std::size_t k = 0;
    for (const CountField& cf : kCounts) row[k++] = static_cast<double>(c.*(cf.count));
    row[k++] = c.similaritySum;
    for (const HotaField& hf : kHota)
        for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a) row[k++] = (h.*(hf.curve))[a];
}

// A failure whose message may be long (it names every missing file): held
// in the host's memory, which the host frees when the error unwinds.
struct LongFailure {
    const char* reason = nullptr;
    char* message = nullptr;
};

void setFailure(LongFailure& f, const char* reason, const std::string& message) {
    f.reason = reason;
    f.message = static_cast<char*>(mxMalloc(message.size() + 1));
    std::memcpy(f.message, message.c_str(), message.size() + 1);
}

// Runs body, a failure to get memory in it noted in f: every object that
// owns memory lives inside body, gone before the failure is raised.
template <class Body>
void guarded(LongFailure& f, Body body) {
    try {
        body();
    } catch (...) {
        f.reason = gw::reason::kNoMemory;
        f.message = nullptr;
    }
}

// Frees the host's copies of the names (null for none) and raises the
// failure, if there is one.
void finish(const gw::Call& call, const LongFailure& f, char* first, char* second) {
    mxFree(first);
    mxFree(second);
    if (f.reason != nullptr)
        gw::fail(call, f.reason, "%s", f.message != nullptr ? f.message : "not enough memory");
}

// A file name argument, as the host's own copy (freed by the host).
char* fileNameAt(const gw::Call& call, int pos, const char* reason) {
    const mxArray* a = call.prhs[pos];
    if (!mxIsChar(a) || mxGetM(a) > 1)
        gw::fail(call, reason, "%s must be a file or folder name; got a %s", gw::argName(call, pos),
                 mxGetClassName(a));
    char* name = mxArrayToString(a);
    if (name == nullptr)
        gw::fail(call, gw::reason::kNoMemory, "%s: the name could not be copied",
                 gw::argName(call, pos));
    return name;
}

enum { IN_FILES_SEQLENGTH = 6, IN_FILES_FORMAT, IN_FILES_THREADS, NUM_FILES_NAMES };
constexpr int NUM_FILES_IN = IN_FILES_THREADS;  // threads may be left out
const char* const kFilesNames[NUM_FILES_NAMES] = {
    "mode", "GT", "RES", "threshold", "similarity", "rules", "seqLength", "gtFormat", "threads"};
const char* const kCannotRead = "cannotRead";
const char* const kBadFile = "badFile";
const char* const kNoClasses = "noClasses";

mttk::MotChoice choiceOf(double v) {
    if (std::isnan(v)) return mttk::MotChoice::kDefault;
    return v != 0.0 ? mttk::MotChoice::kOn : mttk::MotChoice::kOff;
}

// 'files': the counts of sequences, a row each, from their ground-truth and
// result files (GT and RES a name each, or cells of names; RES '' for an
// empty result), rules [zeroMarked pedestriansOnly distractors] each 0, 1
// or NaN (the default), seqLength a sequence each (0 where not known),
// gtFormat 'auto', 'classes' or 'world', and optionally threads (1 to 64;
// 1 by default), by evaluateMotFileJobs.
void files(const gw::Call& outer, mxArray* plhs[]) {
    const gw::Call call{"motevaluate", outer.nlhs, outer.nrhs, outer.prhs, kFilesNames};
    gw::checkArity(call, NUM_FILES_IN, 1);
    // Checked values only here: every object that owns memory lives inside
    // guarded below, gone before an error is raised.
    mttk::MotSimilarity similarity = similarityOf(call);
    const double threshold = gw::scalar(call, IN_THRESHOLD);
    checkThreshold(call, similarity, threshold);
    const gw::Array flags = ruleFlags(call, true);
    const bool several = mxIsCell(call.prhs[IN_GT]);
    const std::size_t n =
        several ? static_cast<std::size_t>(mxGetNumberOfElements(call.prhs[IN_GT])) : 1;
    if (several != mxIsCell(call.prhs[IN_RES]) ||
        (several && static_cast<std::size_t>(mxGetNumberOfElements(call.prhs[IN_RES])) != n))
        gw::fail(call, kCannotRead,
                 "GT and RES must be a file name each, or cells of as many file names");
    const gw::Array lengths = gw::realDouble(call, IN_FILES_SEQLENGTH);
    if (lengths.numel != n)
        gw::fail(call, gw::reason::kBadShape,
                 "seqLength has %zu elements; need %zu, one a sequence", lengths.numel, n);
    for (std::size_t k = 0; k < n; ++k)
        if (!(lengths.data[k] >= 0.0 && lengths.data[k] <= 2147483647.0))
            gw::fail(call, gw::reason::kOutOfRange,
                     "seqLength(%zu) is %g; need 0 (not known) to 2^31-1", k + 1, lengths.data[k]);
    char format[8] = {0};
    const mxArray* fa = call.prhs[IN_FILES_FORMAT];
    if (!mxIsChar(fa) || mxGetString(fa, format, sizeof format) != 0 ||
        (std::strcmp(format, "auto") != 0 && std::strcmp(format, "classes") != 0 &&
         std::strcmp(format, "world") != 0))
        gw::fail(call, gw::reason::kOutOfRange, "gtFormat must be 'auto', 'classes' or 'world'");
    const std::size_t threads =
        call.nrhs > IN_FILES_THREADS
            ? static_cast<std::size_t>(gw::integer(call, IN_FILES_THREADS, 1, 64))
            : 1;
    // The host's copies of the names, freed by the host if an error unwinds.
    char** names = static_cast<char**>(mxCalloc(2 * n, sizeof(char*)));
    for (std::size_t k = 0; k < 2 * n; ++k) {
        const int pos = k < n ? IN_GT : IN_RES;
        const mxArray* a =
            several ? mxGetCell(call.prhs[pos], static_cast<mwIndex>(k % n)) : call.prhs[pos];
        if (a == nullptr || !mxIsChar(a) || mxGetM(a) > 1)
            gw::fail(call, kCannotRead, "%s{%zu} must be a file name", gw::argName(call, pos),
                     k % n + 1);
        names[k] = mxArrayToString(a);
        if (names[k] == nullptr)
            gw::fail(call, gw::reason::kNoMemory, "a file name could not be copied");
    }
    LongFailure f;
    double* out = gw::createMatrix(plhs, 0, n, kRowLength);
    guarded(f, [&] {
        std::vector<mttk::MotFileJob> jobs(n);
        for (std::size_t k = 0; k < n; ++k) {
            mttk::MotFileJob& job = jobs[k];
            job.similarity = similarity;
            job.threshold = threshold;
            job.choices.zeroMarked = choiceOf(flags.data[0]);
            job.choices.pedestriansOnly = choiceOf(flags.data[1]);
            job.choices.distractors = choiceOf(flags.data[2]);
            job.seqLength = static_cast<std::size_t>(lengths.data[k]);
            job.gtFormat = format[0] == 'a'   ? mttk::MotGtFormat::kAuto
                           : format[0] == 'c' ? mttk::MotGtFormat::kClasses
                                              : mttk::MotGtFormat::kWorld;
            job.gt = names[k];
            job.result = names[n + k];
        }
        std::vector<mttk::MotCounts> counts;
        std::vector<mttk::HotaCounts> hota;
        mttk::MotFileError e;
        std::size_t failed = 0;
        if (mttk::evaluateMotFileJobs(jobs, threads, counts, hota, e, failed)) {
            std::vector<double> row(kRowLength);
            for (std::size_t k = 0; k < n; ++k) {
                countsRow(counts[k], hota[k], row.data());
                for (std::size_t j = 0; j < kRowLength; ++j) out[k + j * n] = row[j];
            }
        } else {
            using P = mttk::MotFileProblem;
            setFailure(f,
                       e.problem == P::kCannotRead     ? kCannotRead
                       : e.problem == P::kBadFile      ? kBadFile
                       : e.problem == P::kNoClasses    ? kNoClasses
                       : e.problem == P::kBadThreshold ? gw::reason::kOutOfRange
                                                       : gw::reason::kNoMemory,
                       e.message);
        }
    });
    if (f.reason != nullptr) mxDestroyArray(plhs[0]);
    for (std::size_t k = 0; k < 2 * n; ++k) mxFree(names[k]);
    mxFree(names);
    finish(call, f, nullptr, nullptr);
}

enum { IN_LAYOUT_SEQMAP = 3, IN_LAYOUT_AS_EMPTY, NUM_LAYOUT_IN };
const char* const kLayoutNames[NUM_LAYOUT_IN] = {"mode", "GT", "RES", "seqmap", "missingAsEmpty"};

mxArray* cellRow(const std::vector<std::string>& v) {
    mxArray* c = mxCreateCellMatrix(1, static_cast<mwSize>(v.size()));
    for (std::size_t k = 0; k < v.size(); ++k)
        mxSetCell(c, static_cast<mwIndex>(k), mxCreateString(v[k].c_str()));
    return c;
}

// The struct 'layout' returns: name, gt and seqLength a sequence each,
// tracker a tracker each, result{s, t} ('' for a missing result scored as
// empty).
mxArray* layoutStruct(const mttk::MotBenchmarkFiles& b) {
    const char* fields[] = {"name", "gt", "seqLength", "tracker", "result"};
    mxArray* L = mxCreateStructMatrix(1, 1, 5, fields);
    const std::size_t S = b.sequences.size(), T = b.trackers.size();
    std::vector<std::string> names, gts, trackers;
    mxArray* lengths = mxCreateDoubleMatrix(1, static_cast<mwSize>(S), mxREAL);
    double* len = mxGetPr(lengths);
    for (std::size_t s = 0; s < S; ++s) {
        names.push_back(b.sequences[s].name);
        gts.push_back(b.sequences[s].gt);
        len[s] = static_cast<double>(b.sequences[s].seqLength);
    }
    mxArray* results = mxCreateCellMatrix(static_cast<mwSize>(S), static_cast<mwSize>(T));
    for (std::size_t t = 0; t < T; ++t) {
        trackers.push_back(b.trackers[t].name);
        for (std::size_t s = 0; s < S; ++s)
            mxSetCell(results, static_cast<mwIndex>(s + t * S),
                      mxCreateString(b.trackers[t].results[s].c_str()));
    }
    mxSetField(L, 0, "name", cellRow(names));
    mxSetField(L, 0, "gt", cellRow(gts));
    mxSetField(L, 0, "seqLength", lengths);
    mxSetField(L, 0, "tracker", cellRow(trackers));
    mxSetField(L, 0, "result", results);
    return L;
}

// 'layout': the sequences and result files of GT against RES (a name, or a
// cell of names), by resolveMotBenchmark; seqmap '' for none.
void layout(const gw::Call& outer, mxArray* plhs[]) {
    const gw::Call call{"motevaluate", outer.nlhs, outer.nrhs, outer.prhs, kLayoutNames};
    gw::checkArity(call, NUM_LAYOUT_IN, 1);
    const mxArray* r = call.prhs[IN_RES];
    const bool several = mxIsCell(r);
    const std::size_t T = several ? static_cast<std::size_t>(mxGetNumberOfElements(r)) : 1;
    if ((!several && (!mxIsChar(r) || mxGetM(r) > 1)) || T == 0)
        gw::fail(call, kCannotRead, "RES must be a file or folder name, or a cell of them");
    for (std::size_t t = 0; several && t < T; ++t) {
        const mxArray* e = mxGetCell(r, static_cast<mwIndex>(t));
        if (e == nullptr || !mxIsChar(e) || mxGetM(e) > 1)
            gw::fail(call, kCannotRead, "RES{%zu} must be a file or folder name", t + 1);
    }
    const double asEmpty = gw::scalar(call, IN_LAYOUT_AS_EMPTY);
    if (asEmpty != 0.0 && asEmpty != 1.0)
        gw::fail(call, gw::reason::kOutOfRange, "missingAsEmpty is %g; need 0 or 1", asEmpty);
    char* gtName = fileNameAt(call, IN_GT, kCannotRead);
    char* seqmapName = fileNameAt(call, IN_LAYOUT_SEQMAP, kCannotRead);
    LongFailure f;
    guarded(f, [&] {
        std::vector<std::string> results;
        for (std::size_t t = 0; t < T; ++t) {
            const mxArray* e = several ? mxGetCell(r, static_cast<mwIndex>(t)) : r;
            char* name = mxArrayToString(e);
            if (name == nullptr) throw std::bad_alloc();
            results.emplace_back(name);
            mxFree(name);
        }
        mttk::MotBenchmarkFiles b;
        mttk::MotLayoutError e;
        if (mttk::resolveMotBenchmark(gtName, results, seqmapName, asEmpty != 0.0, b, e)) {
            plhs[0] = layoutStruct(b);
        } else {
            using P = mttk::MotLayoutProblem;
            const P p = e.problem;
            setFailure(f,
                       p == P::kNotFound         ? "notFound"
                       : p == P::kIsFolder       ? "isFolder"
                       : p == P::kIsFile         ? "isFile"
                       : p == P::kMissingResults ? "missingResults"
                       : p == P::kBadFile        ? kBadFile
                       : p == P::kSameName       ? "sameName"
                                                 : gw::reason::kNoMemory,
                       e.message);
        }
    });
    finish(call, f, gtName, seqmapName);
}

const char* const kOutputNames[] = {"mode", "file", "kind"};

// 'output': an error (noFolder, isFolder or badName) where the evaluation
// could not write FILE of KIND ('csv' or 'png').
void output(const gw::Call& outer) {
    const gw::Call call{"motevaluate", outer.nlhs, outer.nrhs, outer.prhs, kOutputNames};
    gw::checkArity(call, 3, 0);
    char kind[4] = {0};
    if (!mxIsChar(call.prhs[2]) || mxGetString(call.prhs[2], kind, sizeof kind) != 0 ||
        (std::strcmp(kind, "csv") != 0 && std::strcmp(kind, "png") != 0))
        gw::fail(call, gw::reason::kOutOfRange, "kind must be 'csv' or 'png'");
    char* file = fileNameAt(call, 1, "badName");
    LongFailure f;
    guarded(f, [&] {
        std::string message;
        const mttk::MotOutputProblem p = mttk::motOutputProblem(file, kind[0] == 'p', message);
        if (p != mttk::MotOutputProblem::kNone)
            setFailure(f,
                       p == mttk::MotOutputProblem::kNoFolder   ? "noFolder"
                       : p == mttk::MotOutputProblem::kIsFolder ? "isFolder"
                                                                : "badName",
                       message);
    });
    finish(call, f, file, nullptr);
}

const char* const kCsvNames[] = {"mode", "names", "values", "whole"};

// 'csv': the CSV lines of rows of names and values (motCsvLines).
void csv(const gw::Call& outer, mxArray* plhs[]) {
    const gw::Call call{"motevaluate", outer.nlhs, outer.nrhs, outer.prhs, kCsvNames};
    gw::checkArity(call, 4, 1);
    const mxArray* names = call.prhs[1];
    if (!mxIsCell(names) || mxGetNumberOfDimensions(names) > 2)
        gw::fail(call, gw::reason::kNotRealDouble, "names must be a cell matrix of texts; got a %s",
                 mxGetClassName(names));
    const std::size_t rows = static_cast<std::size_t>(mxGetM(names));
    const std::size_t nameColumns = rows == 0 ? 0 : static_cast<std::size_t>(mxGetN(names));
    for (std::size_t k = 0; k < rows * nameColumns; ++k) {
        const mxArray* n = mxGetCell(names, static_cast<mwIndex>(k));
        if (n == nullptr || !mxIsChar(n) || mxGetM(n) > 1)
            gw::fail(call, gw::reason::kNotRealDouble,
                     "names{%zu} must be a text (a character row); got a %s", k + 1,
                     n == nullptr ? "nothing" : mxGetClassName(n));
    }
    const gw::Array values = gw::realDouble(call, 2);
    if (values.rows != rows)
        gw::fail(call, gw::reason::kBadShape, "values has %zu rows; need %zu, as names",
                 values.rows, rows);
    const std::size_t valueColumns = values.cols;
    const gw::Array w = gw::realDouble(call, 3);
    if (w.numel != valueColumns)
        gw::fail(call, gw::reason::kBadShape,
                 "whole has %zu elements; need %zu, one a column of values", w.numel, valueColumns);
    LongFailure f;
    guarded(f, [&] {
        std::vector<std::string> text(rows * nameColumns);
        for (std::size_t k = 0; k < rows * nameColumns; ++k) {
            const mxArray* n = mxGetCell(names, static_cast<mwIndex>(k));
            const std::size_t len = static_cast<std::size_t>(mxGetNumberOfElements(n));
            std::vector<char> buffer(len * 4 + 1);
            if (mxGetString(n, buffer.data(), static_cast<mwSize>(buffer.size())) != 0)
                throw std::bad_alloc();
            // Row by row for the kernel; the host holds the cell column by column.
            text[(k % rows) * nameColumns + k / rows] = buffer.data();
        }
        std::vector<double> byRow(rows * valueColumns);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < valueColumns; ++c)
                byRow[r * valueColumns + c] = values.data[r + c * rows];
        std::vector<char> whole(valueColumns);
        for (std::size_t c = 0; c < valueColumns; ++c) whole[c] = w.data[c] != 0 ? 1 : 0;
        const std::string lines =
            mttk::motCsvLines(rows, nameColumns, text, valueColumns, byRow.data(), whole);
        plhs[0] = mxCreateString(lines.c_str());
    });
    finish(call, f, nullptr, nullptr);
}

// 'columns': the benchmark table's columns after the sequence's name.
void columns(const gw::Call& call, mxArray* plhs[]) {
    gw::checkArity(call, 1, 4);
    constexpr std::size_t n = std::size(mttk::kMotReportColumns);
    mxArray* headings = mxCreateCellMatrix(1, n);
    mxArray* fields = mxCreateCellMatrix(1, n);
    mxArray* metric = mxCreateDoubleMatrix(1, n, mxREAL);
    mxArray* width = mxCreateDoubleMatrix(1, n, mxREAL);
    for (std::size_t k = 0; k < n; ++k) {
        const mttk::MotReportColumn& c = mttk::kMotReportColumns[k];
        mxSetCell(headings, static_cast<mwIndex>(k), mxCreateString(c.heading));
        mxSetCell(fields, static_cast<mwIndex>(k), mxCreateString(c.field));
        mxGetPr(metric)[k] = c.metric ? 1.0 : 0.0;
        mxGetPr(width)[k] = c.width;
    }
    mxArray* out[] = {headings, fields, metric, width};
    for (int k = 0; k < 4; ++k) {
        if (gw::wants(call, k))
            plhs[k] = out[k];
        else
            mxDestroyArray(out[k]);
    }
}

void sequence(const gw::Call& call, mxArray* plhs[]) {
    gw::checkArity(call, NUM_IN, 2);
    std::size_t gtCols = 0, resCols = 0;
    const mttk::MotRows gt = rowsOf(call, IN_GT, gtCols);
    mttk::MotRows res = rowsOf(call, IN_RES, resCols);
    res.conf = nullptr;  // a result's score is not a rule
    res.cls = nullptr;
    mttk::MotRules rules;
    rules.similarity = similarityOf(call);
    rules.threshold = gw::scalar(call, IN_THRESHOLD);
    checkThreshold(call, rules.similarity, rules.threshold);
    const gw::Array flags = ruleFlags(call, false);
    rules.zeroMarked = flags.data[0] != 0.0;
    rules.pedestriansOnly = flags.data[1] != 0.0;
    rules.distractors = flags.data[2] != 0.0;
    if ((rules.pedestriansOnly || rules.distractors) && gt.n != 0 && gt.cls == nullptr)
        gw::fail(call, gw::reason::kBadShape,
                 "GT has %zu columns; the class rules need the class in column 8", gtCols);
    if (gt.n == 0) {  // nothing to classify
        rules.pedestriansOnly = false;
        rules.distractors = false;
    }

    Failure f;
    double* row = gw::createMatrix(plhs, 0, 1, kRowLength);
    try {
        mttk::MotCounts c;
        mttk::HotaCounts h{};
        mttk::MotInputError e;
        const mttk::Status s = mttk::evaluateMotSequence(gt, res, rules, c, &h, &e);
        if (s == mttk::Status::kBadInput) {
            f.reason = kBadInput;
            std::snprintf(f.message, sizeof f.message, "%s row %zu: %s", e.inResult ? "RES" : "GT",
                          e.row + 1, e.why);
        } else if (s == mttk::Status::kNoMemory) {
            f.reason = gw::reason::kNoMemory;
            std::snprintf(f.message, sizeof f.message,
                          "not enough memory to evaluate %zu ground-truth and %zu result rows",
                          gt.n, res.n);
        } else {
            countsRow(c, h, row);
        }
    } catch (...) {
        f.reason = gw::reason::kNoMemory;
        std::snprintf(f.message, sizeof f.message, "not enough memory");
    }
    if (f.reason != nullptr) {
        mxDestroyArray(plhs[0]);
        gw::fail(call, f.reason, "%s", f.message);
    }
    if (gw::wants(call, 1)) countNames(plhs);
}

void combine(const gw::Call& call, mxArray* plhs[]) {
    gw::checkArity(call, 2, 4);
    const gw::Array c = gw::realDouble(call, IN_COUNTS);
    if (c.cols != kRowLength || c.rows == 0)
        gw::fail(call, gw::reason::kBadShape,
                 "C is %zu-by-%zu; need n-by-%zu rows of counts, n >= 1", c.rows, c.cols,
                 kRowLength);
    // Counts are whole numbers that a size_t holds exactly (below 2^53 and
    // below SIZE_MAX, whichever is smaller).
    const double countLimit = std::min(9007199254740992.0, static_cast<double>(SIZE_MAX / 2));
    for (std::size_t k = 0; k < c.numel; ++k)
        if (!std::isfinite(c.data[k]) ||
            (k / c.rows < kNumCounts &&
             (c.data[k] < 0.0 || c.data[k] != std::floor(c.data[k]) || c.data[k] >= countLimit)))
            gw::fail(call, gw::reason::kOutOfRange,
                     "C(%zu,%zu) is %g; need counts as MOTEVALUATE gives them", k % c.rows + 1,
                     k / c.rows + 1, c.data[k]);
    const std::size_t n = c.rows;
    mttk::MotCounts* counts = gw::workspaceOf<mttk::MotCounts>(call, n);
    mttk::HotaCounts* hota = gw::workspaceOf<mttk::HotaCounts>(call, n);
    for (std::size_t i = 0; i < n; ++i) {
        mttk::MotCounts& m = counts[i];
        m = mttk::MotCounts();
        std::size_t k = 0;
        for (const CountField& cf : kCounts)
            m.*(cf.count) = static_cast<std::size_t>(c.data[i + (k++) * n]);
        m.similaritySum = c.data[i + (k++) * n];
        for (const HotaField& hf : kHota)
            for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a)
                (hota[i].*(hf.curve))[a] = c.data[i + (k++) * n];
    }
    const std::size_t cols = kNumMetrics + kNumCounts;
    double* out = gw::createMatrix(plhs, 0, n + 1, cols);
    constexpr std::size_t kNumCurves = 1 + std::size(mttk::kHotaCurveFields);  // alpha first
    double* curves = nullptr;
    if (gw::wants(call, 2)) {
        const mwSize dims[3] = {static_cast<mwSize>(n + 1), static_cast<mwSize>(mttk::kHotaAlphas),
                                static_cast<mwSize>(kNumCurves)};
        plhs[2] = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
        curves = mxGetPr(plhs[2]);
    }
    mttk::MotCounts total;
    for (std::size_t i = 0; i <= n; ++i) {
        const bool all = i == n;
        if (!all) mttk::addMotCounts(total, counts[i]);
        const mttk::MotCounts& s = all ? total : counts[i];
        const mttk::MotMetrics m = mttk::motMetrics(s, all ? hota : hota + i, all ? n : 1);
        std::size_t k = 0;
        for (const MetricField& mf : kMetrics) out[i + (k++) * (n + 1)] = m.*(mf.value);
        for (const CountField& cf : kCounts)
            out[i + (k++) * (n + 1)] = static_cast<double>(s.*(cf.count));
        if (curves == nullptr) continue;
        std::size_t j = 0;
        for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a)
            curves[i + (j++) * (n + 1)] = mttk::hotaAlpha(a);
        for (const mttk::HotaCurveField& f : mttk::kHotaCurveFields)
            for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a)
                curves[i + (j++) * (n + 1)] = (m.perAlpha.*(f.curve))[a];
    }
    mxFree(counts);
    mxFree(hota);
    if (gw::wants(call, 1)) {
        mxArray* names = mxCreateCellMatrix(1, cols);
        std::size_t k = 0;
        for (const MetricField& mf : kMetrics) setName(names, k++, mxCreateString(mf.name));
        for (const CountField& cf : kCounts) setName(names, k++, mxCreateString(cf.name));
        plhs[1] = names;
    }
    if (gw::wants(call, 3)) {
        mxArray* names = mxCreateCellMatrix(1, kNumCurves);
        std::size_t k = 0;
        setName(names, k++, mxCreateString("alpha"));
        for (const mttk::HotaCurveField& f : mttk::kHotaCurveFields)
            setName(names, k++, mxCreateString(f.name));
        plhs[3] = names;
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"motevaluate", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, 1, 4);
    char mode[12] = {0};
    const char* const modes[] = {"sequence", "combine", "threshold", "files",
                                 "layout",   "columns", "output",    "csv"};
    std::size_t which = std::size(modes);
    if (mxIsChar(prhs[IN_MODE]) && mxGetString(prhs[IN_MODE], mode, sizeof mode) == 0)
        for (std::size_t k = 0; k < std::size(modes); ++k)
            if (std::strcmp(mode, modes[k]) == 0) which = k;
    if (which == std::size(modes))
        gw::fail(call, kBadMode,
                 "mode must be 'sequence', 'combine', 'threshold', 'files', 'layout', "
                 "'columns', 'output' or 'csv'");
    switch (which) {
        case 0: sequence(call, plhs); break;
        case 1: {
            const gw::Call combineCall{"motevaluate", nlhs, nrhs, prhs, kCombineNames};
            combine(combineCall, plhs);
            break;
        }
        case 2: threshold(call); break;
        case 3: files(call, plhs); break;
        case 4: layout(call, plhs); break;
        case 5: columns(call, plhs); break;
        case 6: output(call); break;
        default: csv(call, plhs);
    }
}
