// The Python host layer over the kernels, as thin as a MEX gateway: it reads
// and checks numpy arrays in place (no copies), releases the GIL around each
// kernel, and returns dicts with named entries, which the package wraps.
//
// Orientation of tracks. The kernels read target-major tracks: row i is
// target i, column t frame t, column-major, so that the targets of one frame
// lie next to each other in memory. A C-contiguous numpy array of shape
// (frames, targets), x[t, i], has exactly that memory, so it is handed to
// the kernel as it is: numpy's (F, N) in C order is the kernels' N-by-F in
// column order, the same bytes as the Octave plug-ins' Ng-by-Fg arguments.
// Per-frame results come back in the same orientation, (frames, targets).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "mttk/assign.hpp"
#include "mttk/audit.hpp"
#include "mttk/benchmark.hpp"
#include "mttk/hota.hpp"
#include "mttk/identity.hpp"
#include "mttk/moteval.hpp"
#include "mttk/motfile.hpp"
#include "mttk/point_similarity.hpp"
#include "mttk/seqinfo.hpp"
#include "mttk/track.hpp"
#include "mttk/tracks.hpp"

namespace py = pybind11;

namespace {

using Doubles = py::array_t<double, py::array::c_style>;

// A kernel's status type (one per kernel family, or the shared mttk::Status)
// is compared in this one place, and never named elsewhere.
template <class Status>
bool failed(Status status) {
    return status != Status::kOk;
}

// Runs kernel() with the GIL released and returns what it returns. The
// arrays it reads stay alive: the caller holds them.
template <class Kernel>
auto unlocked(Kernel kernel) {
    py::gil_scoped_release released;
    return kernel();
}

std::string shapeText(const py::array& a) {
    std::string s = "(";
    for (py::ssize_t k = 0; k < a.ndim(); ++k) {
        if (k > 0) s += ", ";
        s += std::to_string(a.shape(k));
    }
    return s + (a.ndim() == 1 ? ",)" : ")");
}

// Argument `name` of `fn`: a numpy float64 array (native byte order, aligned,
// C-contiguous) with `ndim` dimensions, used in place. Anything else is a
// TypeError (kind, dtype, layout) or a ValueError (dimensions) naming it.
Doubles doubles(py::handle h, const char* fn, const char* name, py::ssize_t ndim) {
    if (!py::isinstance<py::array>(h))
        throw py::type_error(std::string(fn) + ": " + name +
                             " must be a numpy float64 array; got " +
                             std::string(py::str(py::type::handle_of(h).attr("__name__"))));
    const auto a = py::reinterpret_borrow<py::array>(h);
    if (!py::array_t<double>::check_(h))  // the dtype alone
        throw py::type_error(
            std::string(fn) + ": " + name + " has dtype " + std::string(py::str(a.dtype())) +
            "; need float64 (convert with numpy.asarray(" + name + ", dtype=numpy.float64))");
    if (!(a.flags() & py::array::c_style) || !(a.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_))
        throw py::type_error(std::string(fn) + ": " + name +
                             " is not an aligned C-contiguous array; need one (convert with "
                             "numpy.ascontiguousarray(" +
                             name + "))");
    if (a.ndim() != ndim)
        throw py::value_error(std::string(fn) + ": " + name + " has shape " + shapeText(a) +
                              "; need " + std::to_string(ndim) + " dimensions");
    return py::reinterpret_borrow<Doubles>(h);
}

std::size_t dim(const py::array& a, py::ssize_t k) { return static_cast<std::size_t>(a.shape(k)); }

// Tracks x and y of shape (frames, targets), as the kernels' target-major
// view (see the top of this file).
struct Tracks {
    Doubles x, y;
    mttk::TrackView view;
};

Tracks tracks(py::handle hx, py::handle hy, const char* fn, const char* xName, const char* yName) {
    Tracks t{doubles(hx, fn, xName, 2), doubles(hy, fn, yName, 2), {}};
    if (t.y.shape(0) != t.x.shape(0) || t.y.shape(1) != t.x.shape(1))
        throw py::value_error(std::string(fn) + ": " + yName + " has shape " + shapeText(t.y) +
                              " and " + xName + " " + shapeText(t.x) + "; they must be the same");
    for (mttk::TrackMatrix* m : {&t.view.x, &t.view.y}) {
        m->rows = dim(t.x, 1);
        m->cols = dim(t.x, 0);
    }
    t.view.x.values = t.x.data();
    t.view.y.values = t.y.data();
    return t;
}

// A distance threshold: not NaN, not negative; 0 and infinity are allowed.
double threshold(double td, const char* fn) {
    if (std::isnan(td))
        throw py::value_error(std::string(fn) + ": td is nan; need a distance >= 0");
    if (td < 0.0)
        throw py::value_error(std::string(fn) + ": td is " +
                              py::str(py::float_(td)).cast<std::string>() +
                              "; need a distance >= 0");
    return td;
}

// The arguments of an evaluation: ground truth (Fg, Ng), result (F, Nr) with
// F <= Fg, and the threshold.
struct Evaluation {
    Tracks gt, res;
    double td;
};

Evaluation evaluation(py::handle xgt, py::handle ygt, py::handle xres, py::handle yres, double td,
                      const char* fn) {
    Evaluation e{tracks(xgt, ygt, fn, "xgt", "ygt"), tracks(xres, yres, fn, "xres", "yres"),
                 threshold(td, fn)};
    if (e.gt.view.frames() < e.res.view.frames())
        throw py::value_error(std::string(fn) + ": xgt has " + std::to_string(e.gt.view.frames()) +
                              " frames (rows) and xres " + std::to_string(e.res.view.frames()) +
                              "; the ground truth must cover every frame of the result");
    return e;
}

// A zero-filled (rows, cols) float64 array.
Doubles zeros(std::size_t rows, std::size_t cols) {
    Doubles a({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
    std::fill(a.mutable_data(), a.mutable_data() + a.size(), 0.0);
    return a;
}

py::array_t<std::ptrdiff_t> indexArray(const std::vector<std::ptrdiff_t>& v, std::size_t cols) {
    const auto n = static_cast<py::ssize_t>(cols == 0 ? v.size() : v.size() / cols);
    py::array_t<std::ptrdiff_t> a =
        cols == 0 ? py::array_t<std::ptrdiff_t>(n)
                  : py::array_t<std::ptrdiff_t>({n, static_cast<py::ssize_t>(cols)});
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

py::dict trackaudit(py::handle xgt, py::handle ygt, py::handle xres, py::handle yres, double td,
                    bool perFrame) {
    const Evaluation e = evaluation(xgt, ygt, xres, yres, td, "trackaudit");
    const mttk::AuditInput in{e.gt.view, e.res.view, e.td};
    const std::size_t Ng = in.gt.targets(), Nr = in.res.targets(), F = in.res.frames();

    // Column-major Ng-by-F is (F, Ng) in C order: the same orientation as
    // the tracks.
    py::dict out;
    mttk::AuditResult r{};
    if (perFrame) {
        Doubles corr = zeros(F, Ng), fpIds = zeros(F, Nr), dist = zeros(F, Ng);
        r.correspondences.full = corr.mutable_data();
        r.falsePositiveIds.full = fpIds.mutable_data();
        r.matchDistances.full = dist.mutable_data();
        out["correspondences"] = corr;
        out["false_positive_ids"] = fpIds;
        out["match_distances"] = dist;
    }
    if (failed(unlocked([&] { return mttk::auditTracks(in, r); }))) throw std::bad_alloc();
    const std::pair<const char*, double> scalars[] = {
        {"MOTA", r.MOTA},
        {"MOTP", r.MOTP},
        {"miss_rate", r.missRate},
        {"false_positive_rate", r.falsePositiveRate},
        {"mismatch_rate", r.mismatchRate},
        {"mismatches_per_target_frame", r.mismatchesPerTargetFrame},
        {"misses", r.misses},
        {"false_positives", r.falsePositives},
        {"mismatches", r.mismatches},
        {"mostly_tracked", r.mostlyTracked},
        {"partially_tracked", r.partiallyTracked},
        {"mostly_lost", r.mostlyLost},
        {"recall", r.recall},
        {"precision", r.precision},
        {"false_alarms_per_frame", r.falseAlarmsPerFrame},
        {"MOTAL", r.MOTAL},
    };
    for (const auto& s : scalars) out[s.first] = s.second;
    return out;
}

py::dict idaudit(py::handle xgt, py::handle ygt, py::handle xres, py::handle yres, double td) {
    const Evaluation e = evaluation(xgt, ygt, xres, yres, td, "idaudit");
    const mttk::IdentityInput in{e.gt.view, e.res.view, e.td};
    Doubles match(static_cast<py::ssize_t>(in.gt.targets()));
    std::fill(match.mutable_data(), match.mutable_data() + match.size(), 0.0);
    mttk::IdentityResult r{};
    r.match = match.mutable_data();
    if (failed(unlocked([&] { return mttk::identityAudit(in, r); }))) throw std::bad_alloc();
    py::dict out;
    out["IDF1"] = r.IDF1;
    out["IDP"] = r.IDP;
    out["IDR"] = r.IDR;
    out["IDTP"] = r.IDTP;
    out["IDFN"] = r.IDFN;
    out["IDFP"] = r.IDFP;
    out["match"] = match;
    return out;
}

py::dict assignpairs(py::handle hcost, double unmatched, const std::string& goal) {
    const char* fn = "assignpairs";
    const Doubles cost = doubles(hcost, fn, "cost", 2);
    if (!std::isfinite(unmatched))
        throw py::value_error(std::string(fn) + ": unmatched is " +
                              py::str(py::float_(unmatched)).cast<std::string>() +
                              "; need a finite number");
    if (goal != "min" && goal != "max")
        throw py::value_error(std::string(fn) + ": goal is '" + goal + "'; need 'min' or 'max'");
    const bool maximise = goal == "max";
    const double blocked = maximise ? -HUGE_VAL : HUGE_VAL;
    const std::size_t rows = dim(cost, 0), cols = dim(cost, 1);
    const double* c = cost.data();

    // The admissible pairs, column by column (the C-order matrix read down
    // its columns): every entry but the blocked infinity, sign flipped when
    // maximising; any other value that is not finite is refused.
    std::vector<std::size_t> colStart(cols + 1, 0), rowIndex;
    std::vector<double> values;
    for (std::size_t j = 0; j < cols; ++j) {
        for (std::size_t i = 0; i < rows; ++i) {
            const double v = c[i * cols + j];
            if (v == blocked) continue;
            if (!std::isfinite(v))
                throw py::value_error(
                    std::string(fn) + ": cost[" + std::to_string(i) + ", " + std::to_string(j) +
                    "] is " + py::str(py::float_(v)).cast<std::string>() + "; need a number, or " +
                    (maximise ? "-inf" : "inf") + " for a pair that cannot be chosen");
            rowIndex.push_back(i);
            values.push_back(maximise ? -v : v);
        }
        colStart[j + 1] = rowIndex.size();
    }
    std::vector<std::size_t> rowToCol(rows), colToRow(cols);
    double total = 0.0;
    const mttk::SparseCost sc{rows, cols, colStart.data(), rowIndex.data(), values.data()};
    if (failed(unlocked([&] {
            return mttk::assignSparse(sc, unmatched, rowToCol.data(), colToRow.data(), total);
        })))
        throw std::bad_alloc();

    std::vector<std::ptrdiff_t> pairs, freeRows, freeCols;
    for (std::size_t j = 0; j < cols; ++j) {
        if (colToRow[j] == mttk::kUnassigned) {
            freeCols.push_back(static_cast<std::ptrdiff_t>(j));
        } else {
            pairs.push_back(static_cast<std::ptrdiff_t>(colToRow[j]));
            pairs.push_back(static_cast<std::ptrdiff_t>(j));
        }
    }
    for (std::size_t i = 0; i < rows; ++i)
        if (rowToCol[i] == mttk::kUnassigned) freeRows.push_back(static_cast<std::ptrdiff_t>(i));
    py::dict out;
    out["pairs"] = indexArray(pairs, 2);
    out["unassigned_rows"] = indexArray(freeRows, 0);
    out["unassigned_cols"] = indexArray(freeCols, 0);
    return out;
}

// ---- HOTA -----------------------------------------------------------------

constexpr std::size_t kA = mttk::kHotaAlphas;

Doubles row(const double (&v)[kA]) {
    Doubles a(static_cast<py::ssize_t>(kA));
    std::copy(std::begin(v), std::end(v), a.mutable_data());
    return a;
}

// The fields of HotaCounts: one sequence's counts per threshold alpha.
using Q = mttk::HotaCounts;
const std::pair<const char*, double (Q::*)[kA]> kHotaCounts[] = {
    {"TP", &Q::TP},       {"FN", &Q::FN},       {"FP", &Q::FP},    {"AssA", &Q::AssA},
    {"AssRe", &Q::AssRe}, {"AssPr", &Q::AssPr}, {"LocA", &Q::LocA}};

py::dict hotaCountsDict(const Q& c) {
    py::dict d;
    for (const auto& f : kHotaCounts) d[f.first] = row(c.*f.second);
    return d;
}

// The counts as plain Python lists, for the folder evaluation: it reads,
// counts and combines without numpy, which the command line then never
// imports.
py::dict hotaCountsLists(const Q& c) {
    py::dict d;
    for (const auto& f : kHotaCounts) {
        py::list values(kA);
        for (std::size_t a = 0; a < kA; ++a) values[a] = py::float_((c.*f.second)[a]);
        d[f.first] = values;
    }
    return d;
}

// A ValueError naming a dict of counts' field and its value.
[[noreturn]] void badCount(const char* field, const py::handle& v, const char* need) {
    throw py::value_error(std::string("combine: ") + field + " is " + std::string(py::repr(v)) +
                          "; need " + need);
}

// d[field], present and a Python number.
py::handle countEntry(const py::dict& d, const char* field) {
    if (!d.contains(field))
        throw py::value_error(std::string("combine: a dict of counts lacks '") + field + "'");
    const py::handle v = d[field];
    if (!(py::isinstance<py::int_>(v) || py::isinstance<py::float_>(v)) ||
        py::isinstance<py::bool_>(v))
        badCount(field, v, "a number");
    return v;
}

// A count: a whole number from 0 that fits the kernel's counts (a float
// such as a JSON round trip gives is taken where it is whole).
std::size_t countValue(const py::dict& d, const char* field) {
    const char* need = "a whole number >= 0 (a count)";
    const py::handle v = countEntry(d, field);
    if (py::isinstance<py::float_>(v)) {
        const double x = v.cast<double>();
        if (!(x >= 0.0 && x < 18446744073709551616.0 && x == std::floor(x)))
            badCount(field, v, need);
        return static_cast<std::size_t>(x);
    }
    const unsigned long long n = PyLong_AsUnsignedLongLong(v.ptr());
    if (PyErr_Occurred()) {  // negative, or beyond 64 bits
        PyErr_Clear();
        badCount(field, v, need);
    }
    if (n > std::numeric_limits<std::size_t>::max()) badCount(field, v, need);
    return static_cast<std::size_t>(n);
}

// A sum of similarities: finite and >= 0.
double sumValue(const py::dict& d, const char* field) {
    const py::handle v = countEntry(d, field);
    const double x = v.cast<double>();
    if (!(x >= 0.0 && std::isfinite(x))) badCount(field, v, "a finite number >= 0");
    return x;
}

Q hotaCountsOf(const py::handle& h) {
    Q c{};
    const auto d = py::reinterpret_borrow<py::dict>(h);
    for (const auto& f : kHotaCounts) {
        if (!d.contains(f.first))
            throw py::value_error(std::string("combine: hota lacks '") + f.first + "'");
        const py::handle v = d[f.first];
        const std::string field = std::string("hota ") + f.first;
        if (!py::isinstance<py::sequence>(v) || py::isinstance<py::str>(v) || py::len(v) != kA)
            badCount(field.c_str(), v, "a sequence of 19 numbers, one per alpha");
        const auto values = py::reinterpret_borrow<py::sequence>(v);
        for (std::size_t a = 0; a < kA; ++a) {
            const py::object x = values[a];
            const std::string at = field + "[" + std::to_string(a) + "]";
            if (!py::isinstance<py::float_>(x) && !py::isinstance<py::int_>(x) &&
                !py::hasattr(x, "__float__"))
                badCount(at.c_str(), x, "a finite number >= 0");
            const double value = x.cast<double>();
            if (!(std::isfinite(value) && value >= 0.0))
                badCount(at.c_str(), x, "a finite number >= 0");
            (c.*f.second)[a] = value;
        }
    }
    return c;
}

// A curve as a plain list of floats (an evaluation's rows are plain data).
py::list plainRow(const double (&v)[kA]) {
    py::list l;
    for (const double x : v) l.append(x);
    return l;
}

// The thresholds alpha, as `convert` (row or plainRow) gives them.
template <class Convert>
auto alphas(Convert convert) {
    double alpha[kA];
    for (std::size_t a = 0; a < kA; ++a) alpha[a] = mttk::hotaAlpha(a);
    return convert(alpha);
}

// The curves a benchmark table reports, by the kernel's names.
template <class Convert>
py::dict curvesDict(const mttk::HotaCurve& c, Convert convert) {
    py::dict d;
    for (const mttk::HotaCurveField& f : mttk::kHotaCurveFields) d[f.name] = convert(c.*(f.curve));
    return d;
}

py::dict hotaMetricsDict(const mttk::HotaMetrics& m) {
    using M = mttk::HotaMetrics;
    const std::pair<const char*, double M::*> scalars[] = {
        {"HOTA", &M::HOTA},   {"DetA", &M::DetA},   {"AssA", &M::AssA},
        {"DetRe", &M::DetRe}, {"DetPr", &M::DetPr}, {"AssRe", &M::AssRe},
        {"AssPr", &M::AssPr}, {"LocA", &M::LocA},   {"OWTA", &M::OWTA},
        {"HOTA0", &M::HOTA0}, {"LocA0", &M::LocA0}, {"HOTALocA0", &M::HOTALocA0}};
    py::dict d;
    for (const auto& f : scalars) d[f.first] = m.*f.second;
    d["alpha"] = alphas(row);
    py::dict perAlpha = curvesDict(m.perAlpha, row);
    perAlpha["OWTA"] = row(m.perAlpha.OWTA);
    d["per_alpha"] = perAlpha;
    return d;
}

py::dict hotaudit(py::handle xgt, py::handle ygt, py::handle xres, py::handle yres, double td) {
    const Evaluation e = evaluation(xgt, ygt, xres, yres, td, "hotaudit");
    Q counts{};
    mttk::HotaMetrics m{};
    const mttk::Status status = unlocked([&] {
        mttk::SimilarityStore store;
        mttk::Status s = mttk::pointSimilarity(e.gt.view, e.res.view, e.td, store);
        if (!failed(s)) s = mttk::hotaCount(store.view(), counts);
        if (!failed(s)) m = mttk::hotaMetrics(&counts, 1);
        return s;
    });
    if (failed(status)) throw std::bad_alloc();
    py::dict out = hotaMetricsDict(m);
    out["counts"] = hotaCountsDict(counts);
    return out;
}

// ---- MOT files ---------------------------------------------------------------

// A file that cannot be read (a missing file, a folder, a FIFO): OSError,
// raised where the GIL is held again (see the module's translator).
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The outcome of a failed read: OSError for a file that cannot be read,
// ValueError naming the text and quoting its bad line.
[[noreturn]] void readFailed(const std::string& name, const mttk::MotReadError& e) {
    if (e.line == 0 && !e.cannotRead) throw std::bad_alloc();
    if (e.cannotRead) throw Unreadable(e.why);
    throw py::value_error(mttk::motReadMessage(name, e));
}

// Parses MOT text; a ValueError naming `name` and quoting the bad line.
mttk::MotTable parseMot(const std::string& text, const std::string& name) {
    mttk::MotTable t;
    mttk::MotReadError e;
    if (!mttk::readMotText(text.data(), text.size(), t, e)) readFailed(name, e);
    return t;
}

// Reads a MOT file through the kernel's reader, which refuses anything
// but a regular file before opening it.
mttk::MotTable readMotTable(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        throw py::value_error("read_mot: path holds a NUL character");
    mttk::MotTable t;
    mttk::MotReadError e;
    if (!mttk::readMotFile(path.c_str(), t, e)) readFailed(path, e);
    return t;
}

// A parsed table as a (rows, fields) float64 array, the fields a line lacks NaN.
Doubles tableArray(const mttk::MotTable& t) {
    Doubles a({static_cast<py::ssize_t>(t.rows), static_cast<py::ssize_t>(t.fields)});
    double* out = a.mutable_data();
    for (std::size_t r = 0; r < t.rows; ++r)
        for (std::size_t k = 0; k < t.fields; ++k) out[r * t.fields + k] = t.field[k][r];
    return a;
}

Doubles readMot(const std::string& path) {
    return tableArray(unlocked([&] { return readMotTable(path); }));
}

Doubles parseMotText(const std::string& text, const std::string& name) {
    return tableArray(parseMot(text, name));
}

// The boxes as MOT result text, checked by the writer's rule (the same as
// the writemot plug-in's); with a path, written there instead (None
// returned), every failed write or close an OSError.
py::object writeMot(py::handle hboxes, py::object path) {
    const char* fn = "write_mot";
    const Doubles b = doubles(hboxes, fn, "boxes", 2);
    const std::size_t n = dim(b, 0), cols = dim(b, 1);
    if (cols != 6 && cols != 7)
        throw py::value_error(
            std::string(fn) + ": boxes has shape " + shapeText(b) +
            "; need (n, 6) or (n, 7): frame, id, left, top, width, height[, conf]");
    const bool toFile = !path.is_none();
    const std::string file = toFile ? py::str(path).cast<std::string>() : std::string();
    if (file.find('\0') != std::string::npos)
        throw py::value_error(std::string(fn) + ": path holds a NUL character");
    std::vector<double> field[7];
    for (std::size_t k = 0; k < 7; ++k) field[k].resize(n, 1.0);
    const double* d = b.data();
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t k = 0; k < cols; ++k) field[k][r] = d[r * cols + k];
    mttk::MotWriteError bad;
    std::string failure;
    const std::string text = unlocked([&] {
        if (!mttk::checkMotResults(n, field[0].data(), field[1].data(), field[2].data(),
                                   field[3].data(), field[4].data(), field[5].data(),
                                   field[6].data(), bad))
            return std::string();
        std::string t = mttk::writeMotResults(n, field[0].data(), field[1].data(), field[2].data(),
                                              field[3].data(), field[4].data(), field[5].data(),
                                              field[6].data());
        if (toFile) mttk::writeTextFile(file.c_str(), t.data(), t.size(), failure);
        return t;
    });
    if (!bad.why.empty())
        throw py::value_error(std::string(fn) + ": boxes[" + std::to_string(bad.row) +
                              "]: " + bad.why);
    if (!failure.empty()) {
        PyErr_SetString(PyExc_OSError, (std::string(fn) + ": " + failure).c_str());
        throw py::error_already_set();
    }
    if (toFile) return py::none();
    return py::str(text);
}

// A seqinfo.ini's values by key (None where the file gives none); a bad
// line is a ValueError naming the file and the line, an unreadable file an
// OSError.
py::dict readSeqInfo(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        throw py::value_error("read_seqinfo: path holds a NUL character");
    mttk::SeqInfo info{};
    mttk::SeqInfoError e;
    if (!unlocked([&] { return mttk::readSeqInfoFile(path.c_str(), info, e); })) {
        if (e.line != 0)
            throw py::value_error(path + " line " + std::to_string(e.line) + ": " + e.why);
        PyErr_SetString(PyExc_OSError, e.why.c_str());
        throw py::error_already_set();
    }
    py::dict d;
    for (const auto& f : mttk::kSeqInfoFields) {
        const double v = info.*f.value;
        d[f.key] = std::isnan(v) ? py::object(py::none()) : py::object(py::float_(v));
    }
    // The name as the file spells it; bytes that are not UTF-8 are replaced.
    d["name"] = info.name.empty()
                    ? py::object(py::none())
                    : py::object(py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(
                          info.name.data(), static_cast<Py_ssize_t>(info.name.size()), "replace")));
    return d;
}

// ---- Sequence evaluation -----------------------------------------------------

using MC = mttk::MotCounts;

py::dict countsDict(const MC& c, const Q& hota) {
    py::dict d;
    for (const auto& f : mttk::kMotCountFields) d[f.snakeName] = c.*f.count;
    d["similarity_sum"] = c.similaritySum;
    d["hota"] = hotaCountsLists(hota);
    return d;
}

MC countsOf(const py::handle& h) {
    if (!py::isinstance<py::dict>(h))
        throw py::type_error(
            "combine: each entry must be a dict of counts, as evaluate_sequence "
            "returns; got " +
            std::string(py::str(py::type::handle_of(h).attr("__name__"))));
    const auto d = py::reinterpret_borrow<py::dict>(h);
    MC c{};
    for (const auto& f : mttk::kMotCountFields) c.*f.count = countValue(d, f.snakeName);
    c.similaritySum = sumValue(d, "similarity_sum");
    return c;
}

// A rule's choice: None for its default.
mttk::MotChoice choiceOf(const py::object& choice) {
    if (choice.is_none()) return mttk::MotChoice::kDefault;
    return choice.cast<bool>() ? mttk::MotChoice::kOn : mttk::MotChoice::kOff;
}

// One sequence's counts from its files, by the kernel's rules
// (evaluateMotFiles); res_path '' for an empty result.
// The similarity a front end names: 'iou', 'bottom' or 'center'.
mttk::MotSimilarity similarityOf(const std::string& similarity, const char* fn) {
    if (similarity == "iou") return mttk::MotSimilarity::kIoU;
    if (similarity == "bottom") return mttk::MotSimilarity::kBottomPoint;
    if (similarity == "center" || similarity == "centre") return mttk::MotSimilarity::kCentrePoint;
    throw py::value_error(std::string(fn) + ": similarity is '" + similarity +
                          "'; need 'iou', 'bottom' or 'center'");
}

// Raises ValueError where the threshold cannot be meant for the similarity
// (the kernel's rule, which evaluate_mot_files checks first too).
void checkThreshold(const std::string& similarity, double threshold) {
    const std::string problem =
        mttk::motThresholdProblem(similarityOf(similarity, "check_threshold"), threshold);
    if (!problem.empty()) throw py::value_error(problem);
}

py::dict evaluateSequence(const std::string& gtPath, const std::string& resPath,
                          const std::string& similarity, double threshold,
                          const py::object& zeroMarked, const py::object& pedestriansOnly,
                          const py::object& distractors, std::size_t seqLength) {
    const char* fn = "evaluate_sequence";
    mttk::MotFileJob job;
    job.similarity = similarityOf(similarity, fn);
    if (gtPath.find('\0') != std::string::npos || resPath.find('\0') != std::string::npos)
        throw py::value_error(std::string(fn) + ": a path holds a NUL character");
    job.threshold = threshold;
    job.choices.zeroMarked = choiceOf(zeroMarked);
    job.choices.pedestriansOnly = choiceOf(pedestriansOnly);
    job.choices.distractors = choiceOf(distractors);
    job.seqLength = seqLength;
    job.gt = gtPath;
    job.result = resPath;
    MC counts{};
    Q hota{};
    mttk::MotFileError err;
    if (!unlocked([&] { return mttk::evaluateMotFiles(job, counts, hota, err); })) {
        using P = mttk::MotFileProblem;
        if (err.problem == P::kNoMemory) throw std::bad_alloc();
        if (err.problem == P::kCannotRead) {
            PyErr_SetString(PyExc_OSError, err.message.c_str());
            throw py::error_already_set();
        }
        if (err.problem == P::kBadFile) throw py::value_error(err.message);
        throw py::value_error(std::string(fn) + ": " + err.message);
    }
    return countsDict(counts, hota);
}

// The sequences and result files of an evaluation, by the kernel's layout
// rules (resolveMotBenchmark): {"sequences": [(name, gt, seq_length)],
// "trackers": [(name, [result or '' a sequence])]}.
py::dict resolveBenchmark(const std::string& gt, const py::list& given, const std::string& seqmap,
                          bool missingAsEmpty) {
    std::vector<std::string> results;
    for (const py::handle r : given) results.push_back(py::str(r).cast<std::string>());
    mttk::MotBenchmarkFiles b;
    mttk::MotLayoutError err;
    if (!unlocked([&] {
            return mttk::resolveMotBenchmark(gt, results, seqmap, missingAsEmpty, b, err);
        })) {
        using P = mttk::MotLayoutProblem;
        PyObject* kind = PyExc_ValueError;
        std::string message = err.message;
        switch (err.problem) {
            case P::kNoMemory: throw std::bad_alloc();
            case P::kNotFound: kind = PyExc_FileNotFoundError; break;
            case P::kMissingResults:
                kind = PyExc_FileNotFoundError;
                message +=
                    " (--missing-as-empty, or missing_as_empty=True, scores a missing result as "
                    "empty)";
                break;
            case P::kIsFolder: kind = PyExc_IsADirectoryError; break;
            default: break;
        }
        PyErr_SetString(kind, message.c_str());
        throw py::error_already_set();
    }
    py::list sequences, trackers;
    for (const mttk::MotSequenceFiles& q : b.sequences)
        sequences.append(py::make_tuple(q.name, q.gt, q.seqLength));
    for (const mttk::MotTrackerFiles& t : b.trackers) {
        py::list files;
        for (const std::string& f : t.results) files.append(f);
        trackers.append(py::make_tuple(t.name, files));
    }
    py::dict d;
    d["sequences"] = sequences;
    d["trackers"] = trackers;
    return d;
}

// Raises where the evaluation could not write its output file `path` (a
// CSV file, or with png the picture), before any sequence is read
// (motOutputProblem): FileNotFoundError for a missing folder,
// IsADirectoryError for a folder, ValueError for a picture's bad name.
void checkOutput(const std::string& path, bool png) {
    std::string message;
    const mttk::MotOutputProblem p = mttk::motOutputProblem(path, png, message);
    if (p == mttk::MotOutputProblem::kNone) return;
    PyErr_SetString(p == mttk::MotOutputProblem::kNoFolder   ? PyExc_FileNotFoundError
                    : p == mttk::MotOutputProblem::kIsFolder ? PyExc_IsADirectoryError
                                                             : PyExc_ValueError,
                    message.c_str());
    throw py::error_already_set();
}

// CSV lines of rows of names and values, by the kernel's rule (the one
// evaluate_mot_files writes with): values marked whole as integers.
std::string csvLines(const py::sequence& names, const py::sequence& values,
                     const py::sequence& whole) {
    const std::size_t rows = py::len(names);
    if (py::len(values) != rows)
        throw py::value_error("csv_lines: " + std::to_string(py::len(values)) +
                              " rows of values for " + std::to_string(rows) + " rows of names");
    const std::size_t valueColumns = py::len(whole);
    std::vector<char> w;
    for (const py::handle h : whole) w.push_back(h.cast<bool>() ? 1 : 0);
    std::size_t nameColumns = 0;
    std::vector<std::string> flat;
    std::vector<double> byRow;
    for (std::size_t r = 0; r < rows; ++r) {
        const py::sequence n = names[r], v = values[r];
        if (r == 0) nameColumns = py::len(n);
        if (py::len(n) != nameColumns || py::len(v) != valueColumns)
            throw py::value_error("csv_lines: row " + std::to_string(r) +
                                  " has another number of names or values than the first");
        for (const py::handle h : n) flat.push_back(h.cast<std::string>());
        for (const py::handle h : v) byRow.push_back(h.cast<double>());
    }
    return mttk::motCsvLines(rows, nameColumns, flat, valueColumns, byRow.data(), w);
}

// The benchmark table's columns after the sequence's name: (heading, the
// key of the combined metrics it shows, whether it is a metric, width).
py::list reportColumns() {
    py::list out;
    for (const mttk::MotReportColumn& c : mttk::kMotReportColumns) {
        std::string key = c.field;
        for (const mttk::MotCountField& f : mttk::kMotCountFields)
            if (key == f.name) key = f.snakeName;
        out.append(py::make_tuple(c.heading, key, c.metric, c.width));
    }
    return out;
}

// The metrics of a list of per-sequence counts (one for a sequence's own
// row), combined by the kernel's rules in the order given.
py::dict combine(const py::list& all) {
    MC summed{};
    std::vector<Q> hota;
    for (const py::handle h : all) {
        addMotCounts(summed, countsOf(h));
        hota.push_back(hotaCountsOf(py::reinterpret_borrow<py::dict>(h)["hota"]));
    }
    if (hota.empty()) throw py::value_error("combine: need the counts of at least one sequence");
    const mttk::MotMetrics m = mttk::motMetrics(summed, hota.data(), hota.size());
    py::dict d = countsDict(summed, Q{});
    d.attr("pop")("hota");
    for (const auto& f : mttk::kMotMetricFields) d[f.name] = m.*f.value;
    d["alpha"] = alphas(plainRow);
    d["per_alpha"] = curvesDict(m.perAlpha, plainRow);
    return d;
}

// ---- Tracking ------------------------------------------------------------------

// The tracker's option table, for the package's signature, help and command
// line: one dict an option.
py::list trackOptions() {
    py::list out;
    for (std::size_t k = 0; k < mttk::trackOptionCount(); ++k) {
        const mttk::TrackOptionInfo& o = mttk::trackOptionTable()[k];
        py::dict d;
        d["name"] = o.name;
        d["snake_name"] = o.snakeName;
        d["count"] = o.count;
        d["optional"] = o.optional;
        d["default"] = o.defaultText;
        d["rule"] = o.rule;
        d["help"] = o.help;
        out.append(d);
    }
    return out;
}

// An option's value as numbers: None is empty, a bool 1 or 0, a number one
// number, a sequence its numbers; anything else a TypeError naming it. A
// complex value is refused, as the toolkit refuses it, even with a zero
// imaginary part (float() would drop the part or fail naming no option).
std::vector<double> optionNumbers(const std::string& name, py::handle v) {
    const auto number = [](py::handle e) {
        return PyNumber_Check(e.ptr()) && !py::isinstance<py::str>(e) &&
               !py::isinstance<py::bytes>(e);
    };
    if (v.is_none()) return {};
    if (py::module_::import("numpy").attr("iscomplexobj")(v).cast<bool>())
        throw py::type_error("track: option " + name + " is " + std::string(py::str(py::repr(v))) +
                             ", complex; need real numbers");
    if (py::isinstance<py::bool_>(v)) return {v.cast<bool>() ? 1.0 : 0.0};
    if (number(v)) return {py::float_(py::reinterpret_borrow<py::object>(v))};
    if (py::isinstance<py::sequence>(v) && !py::isinstance<py::str>(v)) {
        std::vector<double> out;
        for (py::handle e : py::reinterpret_borrow<py::sequence>(v)) {
            if (!number(e)) break;
            out.push_back(py::float_(py::reinterpret_borrow<py::object>(e)));
        }
        if (out.size() == py::len(v)) return out;
    }
    throw py::type_error("track: option " + name + " is " + std::string(py::str(py::repr(v))) +
                         "; need a number, a bool, a pair of numbers or None");
}

// The engine's refusal as Python's, its options named by `name`: OSError
// for files that cannot be read or written, MemoryError, TypeError for an
// unknown option, ValueError for bad lines and options.
[[noreturn]] void raiseTrackError(const mttk::TrackError& e, const mttk::TrackOptionNamer& name,
                                  bool unknown = false) {
    const std::string m = "track: " + e.message(name);
    if (e.reason() == "cannotRead" || e.reason() == "cannotWrite") {
        PyErr_SetString(PyExc_OSError, m.c_str());
        throw py::error_already_set();
    }
    if (e.reason() == "noMemory") throw std::bad_alloc();
    if (unknown) throw py::type_error(m);
    throw py::value_error(m);
}

// flags: name the options in messages as the shell's flags (--max-gap);
// else as the caller typed them, the others in snake_case.
py::dict track(py::handle det, const std::string& result, py::dict options, py::object progress,
               bool flags) {
    mttk::TrackOptions o;
    std::vector<std::string> typed(mttk::trackOptionCount());
    // Each option as the front end's user knows it (the shell's flag, or
    // snake_case), and as the caller typed it.
    const mttk::TrackOptionNamer own = [flags](std::size_t k) {
        std::string snake = mttk::trackOptionTable()[k].snakeName;
        if (!flags) return snake;
        std::replace(snake.begin(), snake.end(), '_', '-');
        return "--" + snake;
    };
    const mttk::TrackOptionNamer name = [&typed, &own, flags](std::size_t k) {
        return flags || typed[k].empty() ? own(k) : typed[k];
    };
    for (auto item : options) {
        const std::string key = py::str(item.first);
        const mttk::TrackOptionInfo* info = mttk::findTrackOption(key);
        try {
            if (info == nullptr) mttk::setTrackOption(o, key, nullptr, 0);  // refused by name
            const auto k = static_cast<std::size_t>(info - mttk::trackOptionTable());
            typed[k] = key;
            const std::vector<double> v = optionNumbers(name(k), item.second);
            mttk::setTrackOption(o, key, v.data(), v.size());
        } catch (const mttk::TrackError& e) {
            raiseTrackError(e, info == nullptr ? own : name, info == nullptr);
        }
    }
    mttk::TrackProgressFn report;
    if (!progress.is_none())
        report = [&progress](const mttk::TrackProgress& p) {
            py::gil_scoped_acquire held;
            progress(p.stage, p.round, p.energy, p.tracks, p.moves);
        };
    mttk::TrackResult r;
    try {
        if (py::isinstance<py::str>(det)) {
            const std::string path = det.cast<std::string>();
            r = unlocked([&] { return mttk::trackFile(path, result, o, report); });
        } else {
            // MOT rows, (n, 6 to 10), checked as the reader checks a line.
            const Doubles a = doubles(det, "track", "det", 2);
            const std::size_t n = dim(a, 0), fields = dim(a, 1);
            if (fields < mttk::kMotMinFields || fields > mttk::kMotMaxFields)
                throw py::value_error("track: det has shape " + shapeText(a) +
                                      "; need (n, 6) to (n, 10): frame, id, left, top, width, "
                                      "height[, conf, ...]");
            mttk::MotTable t;
            t.rows = n;
            t.fields = fields;
            for (std::size_t k = 0; k < fields; ++k) t.field[k].resize(n);
            const double* d = a.data();
            for (std::size_t row = 0; row < n; ++row) {
                const std::string why = mttk::motValuesProblem(d + row * fields, fields);
                if (!why.empty())
                    throw py::value_error("track: det row " + std::to_string(row) + ": " + why);
                for (std::size_t k = 0; k < fields; ++k) t.field[k][row] = d[row * fields + k];
            }
            r = unlocked([&] {
                mttk::TrackResult tracked = mttk::trackDetections(t, o, report);
                if (!result.empty()) mttk::writeTrackResult(tracked, result);
                return tracked;
            });
        }
    } catch (const mttk::TrackError& e) {
        raiseTrackError(e, name);
    }
    const std::size_t n = r.frame.size();
    Doubles rows({static_cast<py::ssize_t>(n), py::ssize_t{10}});
    double* out = rows.mutable_data();
    for (std::size_t k = 0; k < n; ++k) {
        const double v[10] = {r.frame[k],  r.id[k],   r.left[k], r.top[k], r.width[k],
                              r.height[k], r.conf[k], -1.0,      -1.0,     -1.0};
        std::copy(v, v + 10, out + 10 * k);
    }
    Doubles spans({static_cast<py::ssize_t>(r.tracks), py::ssize_t{2}});
    std::copy(r.spans.begin(), r.spans.end(), spans.mutable_data());
    py::dict d;
    d["rows"] = rows;
    d["spans"] = spans;
    d["energy_linked"] = r.energyLinked;
    d["energy_final"] = r.energyFinal;
    d["noise"] = r.noise;
    d["motion"] = r.motion;
    d["detection_scale"] = r.detectionScale;
    d["dynamic"] = r.dynamic;
    py::list notes;
    for (const std::string& note : r.notes) notes.append(note);
    d["notes"] = notes;
    return d;
}

}  // namespace

PYBIND11_MODULE(_mttk, m) {
    m.doc() = "mttk kernels: the evaluation and assignment kernels over numpy arrays";
    m.attr("__version__") = MTTK_VERSION;
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Unreadable& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });
    m.def("trackaudit", &trackaudit, py::arg("xgt"), py::arg("ygt"), py::arg("xres"),
          py::arg("yres"), py::arg("td"), py::arg("per_frame") = true,
          "CLEAR MOT metrics of tracks of shape (frames, targets); see mttk.trackaudit.");
    m.def("idaudit", &idaudit, py::arg("xgt"), py::arg("ygt"), py::arg("xres"), py::arg("yres"),
          py::arg("td"),
          "Identity metrics of tracks of shape (frames, targets); see mttk.idaudit.");
    m.def("assignpairs", &assignpairs, py::arg("cost"), py::arg("unmatched"),
          py::arg("goal") = "min", "Optimal one-to-one pairing; see mttk.assignpairs.");
    m.def("hotaudit", &hotaudit, py::arg("xgt"), py::arg("ygt"), py::arg("xres"), py::arg("yres"),
          py::arg("td"), "HOTA of point tracks of shape (frames, targets); see mttk.hotaudit.");
    m.def("read_mot", &readMot, py::arg("path"), "A MOT text file as a (rows, fields) array.");
    m.def("parse_mot", &parseMotText, py::arg("text"), py::arg("name") = "text",
          "MOT text as a (rows, fields) array.");
    m.def("write_mot", &writeMot, py::arg("boxes"), py::arg("path") = py::none(),
          "Result boxes as MOT text, or written to path.");
    m.def(
        "read_seqinfo", &readSeqInfo, py::arg("path"),
        "A seqinfo.ini's seqLength, frameRate, imWidth, imHeight and name (None where not given).");
    m.def("evaluate_sequence", &evaluateSequence, py::arg("gt_path"), py::arg("res_path"),
          py::arg("similarity") = "iou", py::arg("threshold") = 0.5,
          py::arg("zero_marked") = py::none(), py::arg("pedestrians_only") = py::none(),
          py::arg("distractors") = py::none(), py::arg("seq_length") = 0,
          "The raw counts of one sequence; see mttk.eval.");
    m.def("resolve_benchmark", &resolveBenchmark, py::arg("gt"), py::arg("results"),
          py::arg("seqmap") = "", py::arg("missing_as_empty") = false,
          "The sequences and result files of an evaluation; see mttk.eval.");
    m.def("keep_freed_heap", &mttk::keepFreedHeap, py::arg("keep"),
          "Keeps freed heap for the next sequence (True) or gives it back (False); see mttk.eval.");
    m.def("check_threshold", &checkThreshold, py::arg("similarity"), py::arg("threshold"),
          "Raises where the threshold cannot be meant for the similarity; see mttk.eval.");
    m.def("check_output", &checkOutput, py::arg("path"), py::arg("png") = false,
          "Raises where the evaluation could not write this output file; see mttk.eval.");
    m.def("report_columns", &reportColumns, "The benchmark table's columns; see mttk.eval.");
    m.def("csv_lines", &csvLines, py::arg("names"), py::arg("values"), py::arg("whole"),
          "CSV lines of rows of names and values; see mttk.eval.");
    m.def("combine", &combine, py::arg("counts"),
          "The metrics of per-sequence counts combined; see mttk.eval.");
    m.def("track_options", &trackOptions, "The tracker's options; see mttk.track.");
    m.def("track", &track, py::arg("det"), py::arg("result"), py::arg("options"),
          py::arg("progress"), py::arg("flags") = false,
          "MOT detections to tracks; see mttk.track.");
}
