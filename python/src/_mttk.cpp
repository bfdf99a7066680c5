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

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "mttk/assign.hpp"
#include "mttk/audit.hpp"
#include "mttk/identity.hpp"
#include "mttk/tracks.hpp"

namespace py = pybind11;

namespace {

using Doubles = py::array_t<double, py::array::c_style>;

// A kernel's status type (one per kernel family, or the shared mttk::Status)
// is compared in this one place.
template <class Status>
bool failed(Status status) {
    return status != Status::kOk;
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
        throw py::type_error(std::string(fn) + ": " + name + " must be a numpy float64 array; got " +
                             std::string(py::str(py::type::handle_of(h).attr("__name__"))));
    const auto a = py::reinterpret_borrow<py::array>(h);
    if (!py::array_t<double>::check_(h))  // the dtype alone
        throw py::type_error(std::string(fn) + ": " + name + " has dtype " +
                             std::string(py::str(a.dtype())) +
                             "; need float64 (convert with numpy.asarray(" + name +
                             ", dtype=numpy.float64))");
    if (!(a.flags() & py::array::c_style) || !(a.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_))
        throw py::type_error(std::string(fn) + ": " + name +
                             " is not an aligned C-contiguous array; need one (convert with "
                             "numpy.ascontiguousarray(" + name + "))");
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
    if (std::isnan(td)) throw py::value_error(std::string(fn) + ": td is nan; need a distance >= 0");
    if (td < 0.0)
        throw py::value_error(std::string(fn) + ": td is " + py::str(py::float_(td)).cast<std::string>() +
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
    py::array_t<std::ptrdiff_t> a = cols == 0 ? py::array_t<std::ptrdiff_t>(n)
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
    mttk::AuditStatus status;
    {
        py::gil_scoped_release unlocked;
        status = mttk::auditTracks(in, r);
    }
    if (failed(status)) throw std::bad_alloc();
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
    mttk::IdentityStatus status;
    {
        py::gil_scoped_release unlocked;
        status = mttk::identityAudit(in, r);
    }
    if (failed(status)) throw std::bad_alloc();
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
                throw py::value_error(std::string(fn) + ": cost[" + std::to_string(i) + ", " +
                                      std::to_string(j) + "] is " +
                                      py::str(py::float_(v)).cast<std::string>() +
                                      "; need a number, or " + (maximise ? "-inf" : "inf") +
                                      " for a pair that cannot be chosen");
            rowIndex.push_back(i);
            values.push_back(maximise ? -v : v);
        }
        colStart[j + 1] = rowIndex.size();
    }
    std::vector<std::size_t> rowToCol(rows), colToRow(cols);
    double total = 0.0;
    mttk::AssignStatus status;
    {
        py::gil_scoped_release unlocked;
        const mttk::SparseCost sc{rows, cols, colStart.data(), rowIndex.data(), values.data()};
        status = mttk::assignSparse(sc, unmatched, rowToCol.data(), colToRow.data(), total);
    }
    if (failed(status)) throw std::bad_alloc();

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

}  // namespace

PYBIND11_MODULE(_mttk, m) {
    m.doc() = "mttk kernels: the evaluation and assignment kernels over numpy arrays";
    m.def("trackaudit", &trackaudit, py::arg("xgt"), py::arg("ygt"), py::arg("xres"),
          py::arg("yres"), py::arg("td"), py::arg("per_frame") = true,
          "CLEAR MOT metrics of tracks of shape (frames, targets); see mttk.trackaudit.");
    m.def("idaudit", &idaudit, py::arg("xgt"), py::arg("ygt"), py::arg("xres"), py::arg("yres"),
          py::arg("td"), "Identity metrics of tracks of shape (frames, targets); see mttk.idaudit.");
    m.def("assignpairs", &assignpairs, py::arg("cost"), py::arg("unmatched"),
          py::arg("goal") = "min", "Optimal one-to-one pairing; see mttk.assignpairs.");
}
