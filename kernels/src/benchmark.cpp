#include "mttk/benchmark.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "mttk/motfile.hpp"
#include "mttk/seqinfo.hpp"
#include "mttk/textfile.hpp"

namespace mttk {

namespace fs = std::filesystem;

bool motHasClasses(std::size_t fields, MotGtFormat format) {
    if (format == MotGtFormat::kAuto) return fields == 8 || fields == 9;
    return format == MotGtFormat::kClasses;
}

namespace {

bool choose(MotChoice c, bool fallback) {
    return c == MotChoice::kDefault ? fallback : c == MotChoice::kOn;
}

// The rows of a read table: ground truth with conf (1 where a line lacks
// it) and, with classes, the class field (NaN where a line lacks it); a
// result with neither.
struct FileRows {
    MotTable table;
    std::vector<double> conf, cls;
    MotRows rows;
};

void viewRows(FileRows& r, bool groundTruth, bool hasClasses) {
    const MotTable& t = r.table;
    r.rows.n = t.rows;
    if (t.rows == 0) return;
    r.rows.frame = t.field[0].data();
    r.rows.id = t.field[1].data();
    r.rows.left = t.field[2].data();
    r.rows.top = t.field[3].data();
    r.rows.width = t.field[4].data();
    r.rows.height = t.field[5].data();
    if (!groundTruth) return;
    r.conf.assign(t.rows, 1.0);
    if (t.fields >= 7)
        for (std::size_t k = 0; k < t.rows; ++k)
            if (!std::isnan(t.field[6][k])) r.conf[k] = t.field[6][k];
    r.rows.conf = r.conf.data();
    if (!hasClasses) return;
    if (t.fields >= 8) {
        r.rows.cls = t.field[7].data();
    } else {
        r.cls.assign(t.rows, std::nan(""));
        r.rows.cls = r.cls.data();
    }
}

// Reads a file's fields up to `keep`: the ground truth's up to the class
// (8), a result's box (6).
bool readRows(const std::string& path, std::size_t keep, FileRows& r, MotFileError& err) {
    MotReadError e;
    if (readMotFile(path.c_str(), r.table, e, keep)) return true;
    err.problem = e.cannotRead  ? MotFileProblem::kCannotRead
                  : e.line == 0 ? MotFileProblem::kNoMemory
                                : MotFileProblem::kBadFile;
    err.message = motReadMessage(path, e);
    return false;
}

}  // namespace

bool evaluateMotFiles(const MotFileJob& job, MotCounts& counts, HotaCounts& hota,
                      MotFileError& err) {
    const std::string problem = motThresholdProblem(job.similarity, job.threshold);
    if (!problem.empty()) {
        err.problem = MotFileProblem::kBadThreshold;
        err.message = problem;
        return false;
    }
    FileRows gt, res;
    if (!readRows(job.gt, 8, gt, err)) return false;
    if (!job.result.empty() && !readRows(job.result, 6, res, err)) return false;
    const bool hasClasses = motHasClasses(gt.table.fields, job.gtFormat);
    viewRows(gt, true, hasClasses);
    viewRows(res, false, false);
    if (job.seqLength != 0 && res.rows.n != 0) {
        const std::vector<double>& frames = res.table.field[0];
        const double last = *std::max_element(frames.begin(), frames.end());
        if (last > static_cast<double>(job.seqLength)) {
            err.problem = MotFileProblem::kBadFile;
            err.message = job.result + " has frame " + shortestNumber(last) +
                          "; the sequence has " + std::to_string(job.seqLength) + " frames";
            return false;
        }
    }
    MotRules rules;
    rules.similarity = job.similarity;
    rules.threshold = job.threshold;
    rules.zeroMarked = choose(job.choices.zeroMarked, true);
    rules.pedestriansOnly = choose(job.choices.pedestriansOnly, hasClasses);
    rules.distractors = choose(job.choices.distractors, hasClasses);
    if ((rules.pedestriansOnly || rules.distractors) && gt.rows.n != 0 && !hasClasses) {
        err.problem = MotFileProblem::kNoClasses;
        err.message = job.gt + " has no class field (" + std::to_string(gt.table.fields) +
                      " fields); the class rules (pedestrians only, distractors) need one";
        return false;
    }
    if (gt.rows.n == 0) rules.pedestriansOnly = rules.distractors = false;
    MotInputError e;
    counts = MotCounts();
    hota = HotaCounts{};
    const Status s = evaluateMotSequence(gt.rows, res.rows, rules, counts, &hota, &e);
    if (s == Status::kBadInput) {
        const FileRows& bad = e.inResult ? res : gt;
        err.problem = MotFileProblem::kBadFile;
        err.message = (e.inResult ? job.result : job.gt) + " line " +
                      std::to_string(bad.table.line[e.row]) + ": " + e.why;
        return false;
    }
    if (s == Status::kNoMemory) {
        err.problem = MotFileProblem::kNoMemory;
        err.message = "not enough memory to evaluate " + job.gt;
        return false;
    }
    return true;
}

void keepFreedHeap(bool keep) {
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (glibc's own ceiling for its moving threshold)
    // come from the heap, where freed memory can be kept, rather than from
    // maps of their own, given back at once. Back at the default pad, the
    // next free gives the kept top back as usual.
    if (keep) mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, keep ? 64 << 20 : 128 << 10);
#else
    (void)keep;
#endif
}

bool evaluateMotFileJobs(const std::vector<MotFileJob>& jobs, std::size_t threads,
                         std::vector<MotCounts>& counts, std::vector<HotaCounts>& hota,
                         MotFileError& err, std::size_t& failed) {
    const std::size_t n = jobs.size();
    counts.assign(n, MotCounts());
    hota.assign(n, HotaCounts{});
    std::vector<MotFileError> errors(n);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k; (k = next++) < n;) {
            try {
                evaluateMotFiles(jobs[k], counts[k], hota[k], errors[k]);
            } catch (...) {
                errors[k].problem = MotFileProblem::kNoMemory;
            }
        }
    };
    keepFreedHeap(true);
    std::vector<std::thread> pool;
    try {
        for (std::size_t t = 1; t < std::min(threads, n); ++t) pool.emplace_back(work);
    } catch (...) {  // fewer threads: the jobs are shared all the same
    }
    work();
    for (std::thread& t : pool) t.join();
    keepFreedHeap(false);
    for (failed = 0; failed < n; ++failed)
        if (errors[failed].problem != MotFileProblem::kNone) {
            err = errors[failed];
            if (err.problem == MotFileProblem::kNoMemory && err.message.empty())
                err.message = "not enough memory to evaluate " + jobs[failed].gt;
            return false;
        }
    return true;
}

bool parseSeqmap(const char* text, std::size_t size, std::vector<std::string>& names,
                 std::string& why) {
    names.clear();
    const char* p = text;
    const char* end = text + size;
    if (size >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (p < end) {
        const char* e = p;
        while (e < end && *e != '\n' && *e != '\r') ++e;
        const char* b = p;
        const char* f = e;
        while (b < f && blank(*b)) ++b;
        while (f > b && blank(f[-1])) --f;
        if (b < f) names.emplace_back(b, f);
        p = e + 1;
    }
    if (!names.empty()) {
        std::string first = names.front();
        std::transform(first.begin(), first.end(), first.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (first == "name") names.erase(names.begin());
    }
    std::set<std::string> seen;
    for (const std::string& n : names)
        if (!seen.insert(n).second) {
            why = "names the sequence " + n + " twice";
            return false;
        }
    return true;
}

namespace {

fs::file_type kindOf(const std::string& path) {
    std::error_code ec;
    return fs::status(fs::u8path(path), ec).type();
}

bool isFile(const std::string& path) { return kindOf(path) == fs::file_type::regular; }
bool isFolder(const std::string& path) { return kindOf(path) == fs::file_type::directory; }
// Whether anything stands at path, a broken link too.
bool standsAt(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(fs::u8path(path), ec).type() != fs::file_type::not_found && !ec;
}

std::string join(const std::string& a, const std::string& b) {
    return (fs::u8path(a) / fs::u8path(b)).u8string();
}

// The name of a folder and the folder above it, with ".", ".." and a
// trailing separator resolved against the working folder.
void folderName(const std::string& folder, std::string& parent, std::string& name) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::u8path(folder), ec).lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    name = p.filename().u8string();
    parent = p.parent_path().u8string();
}

bool fail(MotLayoutError& err, MotLayoutProblem problem, std::string message) {
    err.problem = problem;
    err.message = std::move(message);
    return false;
}

std::string inQuotes(const std::string& s) { return "'" + s + "'"; }

// The ground truth of the sequence folder seq: <seq>/gt/gt.txt, or else
// <seq>/gt.txt; empty where there is neither. Whatever stands there counts
// (a folder, a FIFO, a broken link), so that its sequence fails by name
// when it is read rather than drop out of the scores.
std::string groundTruthIn(const std::string& seq) {
    const std::string standard = join(join(seq, "gt"), "gt.txt");
    if (standsAt(standard)) return standard;
    const std::string beside = join(seq, "gt.txt");
    return standsAt(beside) ? beside : std::string();
}

// The ground truth of sequence `name` in folder gt.
std::string groundTruthOf(const std::string& gt, const std::string& name) {
    return groundTruthIn(join(gt, name));
}

bool sequencesOf(const std::string& gt, std::string seqmap, std::vector<MotSequenceFiles>& out,
                 MotLayoutError& err) {
    std::vector<std::string> names;
    if (seqmap.empty()) {
        std::string parent, name;
        folderName(gt, parent, name);
        const std::string beside = join(join(parent, "seqmaps"), name + ".txt");
        if (isFile(beside)) seqmap = beside;
    }
    if (!seqmap.empty()) {
        if (!isFile(seqmap))
            return fail(err, MotLayoutProblem::kNotFound,
                        "cannot find the seqmap file " + inQuotes(seqmap));
        std::string text, why;
        if (!readTextFile(seqmap.c_str(), std::size_t(1) << 26, text, why))
            return fail(err, MotLayoutProblem::kNotFound, why);
        if (!parseSeqmap(text.data(), text.size(), names, why))
            return fail(err, MotLayoutProblem::kBadFile,
                        "the seqmap file " + inQuotes(seqmap) + " " + why);
    } else {
        std::error_code ec;
        for (fs::directory_iterator it(fs::u8path(gt), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().u8string();
            if (!name.empty() && name[0] != '.' && !groundTruthOf(gt, name).empty())
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
    }
    // A sequence's own folder in place of the folder of sequences is the
    // likely slip: its gt.txt finds nothing, and its gt/gt.txt reads as a
    // sequence named gt. Say which file to give instead.
    const std::string own = seqmap.empty() ? groundTruthIn(gt) : std::string();
    if (!own.empty() && (names.empty() || (names.size() == 1 && names[0] == "gt")))
        return fail(err, MotLayoutProblem::kNotFound,
                    inQuotes(gt) + " is one sequence (it holds " + inQuotes(own) +
                        "): give that file and a result file, or the folder that holds the "
                        "sequences' folders");
    if (names.empty())
        return fail(err, MotLayoutProblem::kNotFound,
                    "no sequence folders <seq>/gt/gt.txt (or <seq>/gt.txt) in " + inQuotes(gt));
    for (const std::string& name : names) {
        MotSequenceFiles s;
        s.name = name;
        s.gt = groundTruthOf(gt, name);
        if (s.gt.empty())
            return fail(err, MotLayoutProblem::kNotFound,
                        "sequence " + name + ": no ground truth " +
                            inQuotes(join(join(join(gt, name), "gt"), "gt.txt")));
        const std::string ini = join(join(gt, name), "seqinfo.ini");
        if (kindOf(ini) != fs::file_type::not_found) {
            SeqInfo info{};
            SeqInfoError e;
            if (!readSeqInfoFile(ini.c_str(), info, e))
                return fail(
                    err, e.line == 0 ? MotLayoutProblem::kNotFound : MotLayoutProblem::kBadFile,
                    e.line == 0 ? e.why : ini + " line " + std::to_string(e.line) + ": " + e.why);
            if (!std::isnan(info.seqLength)) s.seqLength = static_cast<std::size_t>(info.seqLength);
        }
        out.push_back(std::move(s));
    }
    return true;
}

}  // namespace

bool resolveMotBenchmark(const std::string& gt, const std::vector<std::string>& results,
                         const std::string& seqmap, bool missingAsEmpty, MotBenchmarkFiles& out,
                         MotLayoutError& err) {
    try {
        out = MotBenchmarkFiles();
        if (results.empty()) return fail(err, MotLayoutProblem::kNotFound, "no result given");
        const bool folderForm = isFolder(gt);
        std::vector<std::string> folders(results.size());
        if (folderForm) {
            if (!sequencesOf(gt, seqmap, out.sequences, err)) return false;
            for (std::size_t t = 0; t < results.size(); ++t) {
                std::string r = results[t];
                if (isFile(r))
                    return fail(err, MotLayoutProblem::kIsFile,
                                "the results folder " + inQuotes(r) +
                                    " is a file; GT is a folder, so each result must be one too "
                                    "(the folders of <seq>/gt/gt.txt and of <seq>.txt)");
                if (!isFolder(r))
                    return fail(err, MotLayoutProblem::kNotFound,
                                "cannot find the results folder " + inQuotes(r));
                if (isFolder(join(r, "data"))) r = join(r, "data");
                folders[t] = r;
            }
        } else {
            if (!isFile(gt))
                return fail(err, MotLayoutProblem::kNotFound,
                            "cannot find the ground-truth folder (or file) " + inQuotes(gt));
            const fs::path p = fs::u8path(gt);
            std::string parent, name;
            folderName(p.has_parent_path() ? p.parent_path().u8string() : ".", parent, name);
            if (name == "gt" && p.stem() == "gt") name = fs::u8path(parent).filename().u8string();
            if (name.empty()) name = p.stem().u8string();
            out.sequences.push_back({name, gt, 0});
            for (std::size_t t = 0; t < results.size(); ++t) {
                const std::string& r = results[t];
                if (isFolder(r))
                    return fail(err, MotLayoutProblem::kIsFolder,
                                "GT is a file, so RES must be one too; " + inQuotes(r) +
                                    " is a folder (for a benchmark folder layout, GT is the folder "
                                    "of <seq>/gt/gt.txt)");
                const fs::path rp = fs::u8path(r);
                std::string folder = rp.has_parent_path() ? rp.parent_path().u8string() : ".";
                if (!isFolder(folder)) folder = ".";  // a missing file, named below
                folders[t] = folder;
            }
        }
        const std::size_t S = out.sequences.size(), T = results.size();
        out.trackers.resize(T);
        for (std::size_t t = 0; t < T; ++t) {
            MotTrackerFiles& tracker = out.trackers[t];
            std::string parent;
            folderName(folders[t], parent, tracker.name);
            if (tracker.name == "data") {
                std::string above;
                folderName(parent, above, tracker.name);
            }
            for (const MotSequenceFiles& s : out.sequences)
                tracker.results.push_back(folderForm ? join(folders[t], s.name + ".txt")
                                                     : results[t]);
        }
        const auto sameName = [&](std::size_t& first, std::size_t& second) {
            for (second = 1; second < T; ++second)
                for (first = 0; first < second; ++first)
                    if (out.trackers[first].name == out.trackers[second].name) return true;
            return false;
        };
        std::size_t first = 0, second = 0;
        if (!folderForm &&
            sameName(first, second))  // result files side by side: named after the files
            for (std::size_t t = 0; t < T; ++t)
                out.trackers[t].name = fs::u8path(results[t]).stem().u8string();
        if (sameName(first, second))
            return fail(err, MotLayoutProblem::kSameName,
                        "two results folders give the tracker name " +
                            inQuotes(out.trackers[second].name) + ": " + inQuotes(results[first]) +
                            " and " + inQuotes(results[second]) +
                            " (a tracker is named after its folder)");
        // A result laid out where it is not looked for must not score as a
        // tracker that found nothing: a folder is an error, and missing
        // files are named, all of them, unless they are to count as empty.
        std::vector<std::string> missing;
        for (MotTrackerFiles& tracker : out.trackers)
            for (std::size_t s = 0; s < S; ++s) {
                std::string& r = tracker.results[s];
                const fs::file_type kind = kindOf(r);
                if (kind == fs::file_type::directory)
                    return fail(err, MotLayoutProblem::kIsFolder,
                                "the result of sequence " + out.sequences[s].name + ", " +
                                    inQuotes(r) + ", is a folder");
                if (kind == fs::file_type::not_found) {
                    missing.push_back(inQuotes(r));
                    r.clear();
                }
            }
        if (!missing.empty() && !missingAsEmpty) {
            std::string list;
            for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
            return fail(err, MotLayoutProblem::kMissingResults,
                        "no result file for " + std::to_string(missing.size()) + " of " +
                            std::to_string(S * T) + " sequences: " + list);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return fail(err, MotLayoutProblem::kNoMemory, "not enough memory");
    } catch (const fs::filesystem_error& e) {
        return fail(err, MotLayoutProblem::kNotFound, e.what());
    }
}

MotOutputProblem motOutputProblem(const std::string& path, bool png, std::string& message) {
    const std::string what = std::string("cannot write the ") + (png ? "PNG" : "CSV") + " file '" +
                             quoteBytes(path.data(), path.data() + path.size(), 400) + "': ";
    if (png) {
        std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        const bool odd = std::any_of(path.begin(), path.end(), [](char c) {
            return c == '\'' || c == '"' || static_cast<unsigned char>(c) < 32 || c == 127;
        });
        if (path.size() < 5 || tail != ".png" || odd) {
            message = what + (odd ? "its name holds a quote or a control character"
                                  : "its name must end in .png");
            return MotOutputProblem::kBadName;
        }
    }
    if (isFolder(path)) {
        message = what + "it is a folder";
        return MotOutputProblem::kIsFolder;
    }
    std::error_code ec;
    fs::path folder = fs::absolute(fs::u8path(path), ec).parent_path();
    if (!isFolder(folder.u8string())) {
        message = what + "there is no folder '" + folder.u8string() + "'";
        return MotOutputProblem::kNoFolder;
    }
    return MotOutputProblem::kNone;
}

std::string motCsvLines(std::size_t rows, std::size_t nameColumns,
                        const std::vector<std::string>& names, std::size_t valueColumns,
                        const double* values, const std::vector<char>& whole) {
    std::string out;
    char number[40];
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < nameColumns; ++c) {
            const std::string& n = names[r * nameColumns + c];
            if (c > 0) out += ',';
            if (n.find_first_of(",\"\r\n") == std::string::npos) {
                out += n;
                continue;
            }
            out += '"';
            for (char ch : n) {
                if (ch == '"') out += '"';
                out += ch;
            }
            out += '"';
        }
        for (std::size_t c = 0; c < valueColumns; ++c) {
            const double v = values[r * valueColumns + c];
            if (nameColumns > 0 || c > 0) out += ',';
            if (std::isnan(v))
                out += "NaN";
            else if (std::isinf(v))
                out += v > 0 ? "Inf" : "-Inf";
            else {
                std::snprintf(number, sizeof number, whole[c] ? "%.0f" : "%.17g", v);
                out += number;
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace mttk
