// The benchmark's rules for files and folders, written once for every front
// end: which sequences a ground-truth folder holds (our layout, TrackEval's,
// and mttk-track's), where each tracker's result files lie, the seqmap, the
// class rules' defaults, the evaluation of one sequence from its files, and
// the table of reported fields. Octave's evaluate_mot_files and Python's
// mttk.eval are loops over these answers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mttk/hota.hpp"
#include "mttk/moteval.hpp"

namespace mttk {

// ---- Files of one sequence ----------------------------------------------------

// How the ground truth's fields 8 and 9 are read: kAuto, class and
// visibility when the file has 8 or 9 fields (the 2016 and later
// benchmarks), world coordinates otherwise (the 2015 format has 10).
enum class MotGtFormat { kAuto, kClasses, kWorld };

// Whether a ground truth whose lines hold at most `fields` fields has a
// class field, read as `format` says.
bool motHasClasses(std::size_t fields, MotGtFormat format);

// A rule left to its default, or chosen.
enum class MotChoice { kDefault, kOff, kOn };

// The benchmark's rules as a caller chooses them. By default rows with
// conf 0 are never targets, and the class rules (pedestrians only,
// distractors) apply where the ground truth has classes.
struct MotRuleChoices {
    MotChoice zeroMarked = MotChoice::kDefault;
    MotChoice pedestriansOnly = MotChoice::kDefault;
    MotChoice distractors = MotChoice::kDefault;
};

// Why a sequence's files could not be evaluated.
enum class MotFileProblem {
    kNone,
    kCannotRead,    // a file is missing, a folder, or unreadable
    kBadFile,       // a malformed line, or a result frame beyond seqLength
    kNoClasses,     // a class rule chosen for ground truth without classes
    kBadThreshold,  // motThresholdProblem
    kNoMemory,
};

struct MotFileError {
    MotFileProblem problem = MotFileProblem::kNone;
    std::string message;  // names the file, and the line where there is one
};

// What evaluating one sequence from its files needs.
struct MotFileJob {
    std::string gt;             // the ground-truth file
    std::string result;         // the result file; empty: an empty result
    std::size_t seqLength = 0;  // the sequence's frames (0: not known); a result beyond is an error
    MotSimilarity similarity = MotSimilarity::kIoU;
    double threshold = 0.5;
    MotRuleChoices choices;
    MotGtFormat gtFormat = MotGtFormat::kAuto;
};

// Reads both files (readMotFile: a result's conf and fields 8 to 10 are no
// rule; the ground truth's conf is 1 where a line lacks it), applies the
// rules' defaults (motHasClasses), and counts the sequence
// (evaluateMotSequence). False, with err, where a file cannot be read or is
// malformed (naming it and its line), a result frame lies beyond seqLength,
// a class rule is chosen for ground truth without classes, or the threshold
// cannot be meant. Ground truth without rows has nothing to classify: the
// class rules are then off.
bool evaluateMotFiles(const MotFileJob& job, MotCounts& counts, HotaCounts& hota,
                      MotFileError& err);

// Evaluates jobs[k] into counts[k] and hota[k] (evaluateMotFiles) on up to
// `threads` threads (1: in order on this one), the freed heap kept for the
// next job meanwhile (keepFreedHeap). False, with err, where a job failed:
// failed is then the first such job, whatever order the threads ran in.
bool evaluateMotFileJobs(const std::vector<MotFileJob>& jobs, std::size_t threads,
                         std::vector<MotCounts>& counts, std::vector<HotaCounts>& hota,
                         MotFileError& err, std::size_t& failed);

// Where the C library is glibc, keep(true) keeps up to 64 MiB of freed heap
// at the top of the heap instead of giving it back to the system at each
// free, and keep(false) restores glibc's default (128 KiB), after which
// the next free gives back what is kept. A run of sequences frees and takes again memory of the
// same sizes: given back, every page of it is faulted in and zeroed anew for the next sequence,
// which costs the benchmark-scale folder more time than its counting (13,500 page faults against
// 3,500 kept). glibc then no longer moves its mmap threshold by itself. Elsewhere it does nothing.
void keepFreedHeap(bool keep);

// ---- Folders ------------------------------------------------------------------

// The sequence names of a seqmap's text: one a line, white space around a
// name dropped, blank lines skipped, a first line "name" (any case) taken
// as the header, a UTF-8 byte order mark at the start skipped. False, with
// why, when a name comes twice (it would count twice in the combination).
bool parseSeqmap(const char* text, std::size_t size, std::vector<std::string>& names,
                 std::string& why);

struct MotSequenceFiles {
    std::string name;
    std::string gt;             // its ground-truth file
    std::size_t seqLength = 0;  // from its seqinfo.ini; 0 where there is none
};

struct MotTrackerFiles {
    std::string name;
    std::vector<std::string> results;  // a sequence each; empty: missing, scored as empty
};

struct MotBenchmarkFiles {
    std::vector<MotSequenceFiles> sequences;
    std::vector<MotTrackerFiles> trackers;
};

// Why a benchmark's files could not be resolved.
enum class MotLayoutProblem {
    kNone,
    kNotFound,        // a file or folder that is not there (or cannot be read)
    kIsFolder,        // a folder where a file is needed
    kIsFile,          // a file where a folder is needed
    kMissingResults,  // result files missing, not to be scored as empty
    kBadFile,         // a malformed seqmap or seqinfo.ini
    kSameName,        // two trackers of one name
    kNoMemory,
};

struct MotLayoutError {
    MotLayoutProblem problem = MotLayoutProblem::kNone;
    std::string message;
};

// The sequences and result files of an evaluation of `results` (one or
// several trackers) against `gt`.
//
// gt a folder: the sequences are those of the seqmap (`seqmap`, or else
// TrackEval's gt/seqmaps/<benchmark>-<split>.txt beside a folder
// gt/<benchmark>-<split>, where there is one), in its order, or else every
// folder of gt (not starting with '.') holding a ground truth, by name. A
// sequence's ground truth is <seq>/gt/gt.txt, or else <seq>/gt.txt
// (mttk-track's layout, the detections beside it); its length is
// <seq>/seqinfo.ini's seqLength. Each result is a folder of <seq>.txt, the
// tracker named after it, or TrackEval's <name>/data/<seq>.txt, given as
// <name> or <name>/data, named <name>.
//
// gt a file: one sequence, named after the file's folder (<seq> of
// <seq>/gt/gt.txt); each result is a file, the tracker named after its
// folder, or after the file where the results share a folder.
//
// A result that is a folder is an error; so are missing result files (all
// named in one message) unless missingAsEmpty, when their entry is empty.
// Paths are joined to those given, as given.
bool resolveMotBenchmark(const std::string& gt, const std::vector<std::string>& results,
                         const std::string& seqmap, bool missingAsEmpty, MotBenchmarkFiles& out,
                         MotLayoutError& err);

// Why the evaluation could not write its output file `path` (a CSV file,
// or with png the picture), checked before any sequence is read, so that a
// mistyped path does not waste a whole evaluation: kNone where it can.
// kNoFolder: its folder is not there; kIsFolder: path is a folder;
// kBadName: a picture's name that does not end in ".png" (any case) or
// holds a quote or a control character (Octave's plotting passes it on to
// gnuplot's commands). message names the path and the reason.
enum class MotOutputProblem { kNone, kNoFolder, kIsFolder, kBadName };
MotOutputProblem motOutputProblem(const std::string& path, bool png, std::string& message);

// ---- The table ------------------------------------------------------------------

// A column of the benchmark table (the printed table and the CSV file), in
// order after the sequence's name: its heading, the field it shows (a name
// of kMotMetricFields, or of kMotCountFields), whether it is a metric (a
// fraction, printed as a percentage) or a count, and its printed width.
struct MotReportColumn {
    const char* heading;
    const char* field;
    bool metric;
    int width;
};
inline constexpr MotReportColumn kMotReportColumns[] = {{"MOTA", "MOTA", true, 6},
                                                        {"MOTP", "MOTP", true, 6},
                                                        {"IDF1", "IDF1", true, 6},
                                                        {"HOTA", "HOTA", true, 6},
                                                        {"DetA", "DetA", true, 6},
                                                        {"AssA", "AssA", true, 6},
                                                        {"LocA", "LocA", true, 6},
                                                        {"FP", "falsePositives", false, 6},
                                                        {"FN", "misses", false, 6},
                                                        {"IDSW", "mismatches", false, 5},
                                                        {"Frag", "fragmentations", false, 5},
                                                        {"MT", "mostlyTracked", false, 4},
                                                        {"PT", "partiallyTracked", false, 4},
                                                        {"ML", "mostlyLost", false, 4}};

// Lines of the evaluation's CSV files (the table, the curves), the same
// from every front end: each line the `nameColumns` names of its row
// (quoted, quotes doubled, where a name holds a comma, a quote or a line
// break: a sequence's folder name may), then its `valueColumns` values:
// those marked whole as integers, the rest to 17 significant digits, so
// that they read back exactly, with NaN, Inf and -Inf spelled so. names
// and values are row by row; each line ends in a line feed.
std::string motCsvLines(std::size_t rows, std::size_t nameColumns,
                        const std::vector<std::string>& names, std::size_t valueColumns,
                        const double* values, const std::vector<char>& whole);

// MotCounts by name, in the order every host's counts are named: the name
// Octave's results carry, and the one of Python's plain counts.
struct MotCountField {
    const char* name;
    const char* snakeName;
    std::size_t MotCounts::*count;
};
inline constexpr MotCountField kMotCountFields[] = {
    {"sequences", "sequences", &MotCounts::sequences},
    {"frames", "frames", &MotCounts::frames},
    {"gtDets", "gt_dets", &MotCounts::gtDets},
    {"resDets", "res_dets", &MotCounts::resDets},
    {"gtTracks", "gt_tracks", &MotCounts::gtTracks},
    {"resTracks", "res_tracks", &MotCounts::resTracks},
    {"truePositives", "tp", &MotCounts::tp},
    {"misses", "fn", &MotCounts::fn},
    {"falsePositives", "fp", &MotCounts::fp},
    {"mismatches", "idsw", &MotCounts::idsw},
    {"fragmentations", "frag", &MotCounts::frag},
    {"mostlyTracked", "mostly_tracked", &MotCounts::mostlyTracked},
    {"partiallyTracked", "partially_tracked", &MotCounts::partiallyTracked},
    {"mostlyLost", "mostly_lost", &MotCounts::mostlyLost},
    {"IDTP", "idtp", &MotCounts::idtp},
    {"IDFN", "idfn", &MotCounts::idfn},
    {"IDFP", "idfp", &MotCounts::idfp},
    {"removedZeroMarked", "removed_zero_marked", &MotCounts::removedZeroMarked},
    {"removedNotPedestrian", "removed_not_pedestrian", &MotCounts::removedNotPedestrian},
    {"removedDistractorMatches", "removed_distractor_matches",
     &MotCounts::removedDistractorMatches}};

}  // namespace mttk
