// The argument layer shared by every mttk gateway.
//
// A gateway names its argument and result positions, checks the counts,
// reads every argument through the checked accessors below, validates what
// the kernel will index, and only then creates its results and calls the
// kernel.
//
// Errors are raised with mexErrMsgIdAndTxt under the id
// "mttk:<plugin>:<reason>", with one of the reasons below, and a message that
// names the argument and the offending value. MATLAB unwinds a MEX error
// without running C++ destructors, so every helper here raises only from a
// scope that owns nothing: the views it hands out are plain, trivially
// destructible structs, and messages are formatted into stack buffers.
// Arguments are never written.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "mex.h"
#include "mttk/convert.hpp"
#include "mttk/state.hpp"
#include "mttk/tracks.hpp"

namespace mttk::gateway {

// The fixed set of error reasons, the last part of every error id.
namespace reason {
inline constexpr const char* kNargin = "nargin";                // too few arguments
inline constexpr const char* kNargout = "nargout";              // too many results asked for
inline constexpr const char* kNotRealDouble = "notRealDouble";  // class, complexity, sparsity
inline constexpr const char* kBadShape = "badShape";            // size or element count
inline constexpr const char* kNotFinite = "notFinite";  // NaN or Inf where a number is needed
inline constexpr const char* kOutOfRange =
    "outOfRange";                                     // a count, length or switch outside its range
inline constexpr const char* kBadIndex = "badIndex";  // a position outside the array it addresses
inline constexpr const char* kBadSpan = "badSpan";    // a TrackSpans row outside the sequence
inline constexpr const char* kNoMemory = "noMemory";  // working memory could not be had
inline constexpr const char* kCallbackFailed =
    "callbackFailed";                                         // a call back into the host failed
inline constexpr const char* kBadOcclusion = "badOcclusion";  // unreadable occlusion arrays
}  // namespace reason

// One call of a plug-in: what every checked accessor needs to read an
// argument and to name it in a message.
struct Call {
    const char* plugin;  // the MATLAB-callable name
    int nlhs;
    int nrhs;
    const mxArray* const* prhs;
    const char* const* argNames;  // argument names, by position
};

// A read-only view of a real full double argument.
struct Array {
    const double* data;  // column-major; may be null when numel == 0
    std::size_t rows;    // mxGetM
    std::size_t cols;    // mxGetN: the product of all trailing dimensions
    std::size_t numel;
};

static_assert(std::is_trivially_destructible<Call>::value, "raised over");
static_assert(std::is_trivially_destructible<Array>::value, "raised over");

// Raises "mttk:<plugin>:<reason>" with a printf-style message. The hosts
// name the plug-in themselves (MATLAB's "Error using", Octave's prefix), so
// the message starts with the argument. Does not return.
[[noreturn]] inline void fail(const Call& call, const char* why, const char* format, ...) {
    char id[96];
    char message[4096];
    std::snprintf(id, sizeof id, "mttk:%s:%s", call.plugin, why);
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    mexErrMsgIdAndTxt(id, "%s", message);
    std::abort();  // not reached: the host unwinds out of mexErrMsgIdAndTxt
}

inline const char* argName(const Call& call, int pos) { return call.argNames[pos]; }

// Too few arguments is an error, extra ones are ignored; asking for more
// than numOut results is an error.
inline void checkArity(const Call& call, int numIn, int numOut) {
    if (call.nrhs < numIn)
        fail(call, reason::kNargin, "needs %d arguments; got %d", numIn, call.nrhs);
    if (call.nlhs > numOut)
        fail(call, reason::kNargout, "returns at most %d results; %d were asked for", numOut,
             call.nlhs);
}

// Whether result slot `slot` exists: the host offers max(nlhs, 1) slots.
inline bool wants(const Call& call, int slot) { return slot < (call.nlhs > 1 ? call.nlhs : 1); }

// Argument `pos` as a real, full double matrix (2-D) of any size.
inline Array realDouble(const Call& call, int pos) {
    const mxArray* a = call.prhs[pos];
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a)) {
        const char* kind = mxIsSparse(a) ? "sparse " : (mxIsComplex(a) ? "complex " : "");
        fail(call, reason::kNotRealDouble, "%s must be a real full double array; got %s%s",
             argName(call, pos), kind, mxGetClassName(a));
    }
    // The column count of a non-empty array is derived, not asked for, and
    // its dimensions are asked for only after its data: Octave 7 leaks
    // memory on every call that asks for mxGetN, mxGetDimensions or
    // mxGetNumberOfDimensions of a range, diagonal or other lazy value before
    // taking its data (taking the data turns it into a plain array).
    Array v;
    v.numel = static_cast<std::size_t>(mxGetNumberOfElements(a));
    v.rows = static_cast<std::size_t>(mxGetM(a));
    if (v.numel == 0) {
        v.data = nullptr;
        v.cols = static_cast<std::size_t>(mxGetN(a));
    } else {
        v.data = mxGetPr(a);
        v.cols = v.numel / v.rows;
    }
    // An N-D array would otherwise be read as rows-by-(product of the
    // trailing dimensions), a shape the caller never gave.
    const std::size_t nd = static_cast<std::size_t>(mxGetNumberOfDimensions(a));
    if (nd > 2) {
        const mwSize* d = mxGetDimensions(a);
        fail(call, reason::kBadShape, "%s is %zu-by-%zu-by-%zu%s, %zu-D; need a matrix (2-D)",
             argName(call, pos), static_cast<std::size_t>(d[0]), static_cast<std::size_t>(d[1]),
             static_cast<std::size_t>(d[2]), nd > 3 ? "-by-..." : "", nd);
    }
    return v;
}

// The hosts' sparse index arrays (mwIndex: size_t in MATLAB, a signed
// 64-bit integer in Octave) are read, and written, as size_t: a signed
// integer and its unsigned counterpart may alias, and indices are never
// negative.
static_assert(std::is_same<std::make_unsigned<mwIndex>::type, std::size_t>::value,
              "sparse indices are read as size_t");
inline std::size_t* sparseIndices(mwIndex* p) { return reinterpret_cast<std::size_t*>(p); }
inline const std::size_t* sparseIndices(const mwIndex* p) {
    return reinterpret_cast<const std::size_t*>(p);
}

// A read-only view of a real double matrix, full or sparse. A sparse one
// holds column j's stored entries at data[jc[j]] .. data[jc[j+1]-1], in rows
// ir[...], ascending; for a full one ir and jc are null.
struct MaybeSparse {
    const double* data;
    const mwIndex* ir;
    const mwIndex* jc;
    std::size_t rows, cols;
};
static_assert(std::is_trivially_destructible<MaybeSparse>::value, "raised over");

// Argument `pos` as a real double matrix, full (of any shape, as
// realDouble) or sparse.
inline MaybeSparse realDoubleOrSparse(const Call& call, int pos) {
    const mxArray* a = call.prhs[pos];
    MaybeSparse v{nullptr, nullptr, nullptr, 0, 0};
    if (mxIsSparse(a) && (!mxIsDouble(a) || mxIsComplex(a)))
        fail(call, reason::kNotRealDouble,
             "%s must be a real double matrix, full or sparse; got sparse %s%s", argName(call, pos),
             mxIsComplex(a) ? "complex " : "", mxGetClassName(a));
    if (!mxIsSparse(a)) {
        const Array full = realDouble(call, pos);
        v.data = full.data;
        v.rows = full.rows;
        v.cols = full.cols;
        return v;
    }
    v.rows = static_cast<std::size_t>(mxGetM(a));
    v.cols = static_cast<std::size_t>(mxGetN(a));
    v.data = mxGetPr(a);
    v.ir = mxGetIr(a);
    v.jc = mxGetJc(a);
    return v;
}

// Argument `pos` as a real full double array of at least minNumel elements.
inline Array atLeast(const Call& call, int pos, std::size_t minNumel) {
    const Array v = realDouble(call, pos);
    if (v.numel < minNumel)
        fail(call, reason::kBadShape, "%s has %zu elements; need at least %zu", argName(call, pos),
             v.numel, minNumel);
    return v;
}

// Argument `pos` as a real full double matrix of exactly rows-by-cols.
inline Array matrix(const Call& call, int pos, std::size_t rows, std::size_t cols) {
    const Array v = realDouble(call, pos);
    if (v.rows != rows || v.cols != cols)
        fail(call, reason::kBadShape, "%s is %zu-by-%zu; need %zu-by-%zu", argName(call, pos),
             v.rows, v.cols, rows, cols);
    return v;
}

// Argument `pos` as a scalar: a real double with exactly one element.
inline double scalar(const Call& call, int pos) {
    const Array v = realDouble(call, pos);
    if (v.numel != 1)
        fail(call, reason::kBadShape, "%s must be a scalar; got a %zu-by-%zu array",
             argName(call, pos), v.rows, v.cols);
    return v.data[0];
}

// A value taken as an integer by the truncation rule (toward zero, 32-bit
// signed), which must then lie in lo..hi. `what` names it in the message.
inline std::int32_t toInteger(const Call& call, const char* what, double value, std::int32_t lo,
                              std::int32_t hi) {
    if (std::isnan(value) || std::isinf(value))
        fail(call, reason::kNotFinite, "%s is %s; need a finite number", what,
             std::isnan(value) ? "NaN" : (value > 0 ? "Inf" : "-Inf"));
    std::int32_t k = 0;
    if (!truncateToInt32(value, k) || k < lo || k > hi)
        fail(call, reason::kOutOfRange, "%s is %.17g; need %ld <= %s <= %ld", what, value,
             static_cast<long>(lo), what, static_cast<long>(hi));
    return k;
}

// Argument `pos` as a scalar integer in lo..hi (see toInteger).
inline std::int32_t integer(const Call& call, int pos, std::int32_t lo, std::int32_t hi) {
    return toInteger(call, argName(call, pos), scalar(call, pos), lo, hi);
}

// Argument `pos` as a count or length: a scalar integer >= 0.
inline std::size_t count(const Call& call, int pos) {
    return static_cast<std::size_t>(integer(call, pos, 0, INT32_MAX));
}

// A distance threshold: a 1-by-1 real double that is not NaN and not
// negative; 0 and Inf are allowed.
inline double threshold(const Call& call, int pos) {
    const double td = scalar(call, pos);
    if (std::isnan(td))
        fail(call, reason::kNotFinite, "%s is NaN; need a distance >= 0", argName(call, pos));
    if (td < 0.0)
        fail(call, reason::kOutOfRange, "%s is %.17g; need a distance >= 0", argName(call, pos),
             td);
    return td;
}

// Argument `pos` (see realDoubleOrSparse) as the kernels' view of a track
// matrix; numel receives rows*cols.
inline mttk::TrackMatrix trackMatrix(const Call& call, int pos, std::size_t& numel) {
    const MaybeSparse a = realDoubleOrSparse(call, pos);
    if (!checkedProduct(a.rows, a.cols, numel))
        fail(call, reason::kBadShape, "%s is %zu-by-%zu, more elements than can be addressed",
             argName(call, pos), a.rows, a.cols);
    mttk::TrackMatrix m;
    m.rows = a.rows;
    m.cols = a.cols;
    m.values = a.data;
    m.rowIndex = sparseIndices(a.ir);
    m.colStart = sparseIndices(a.jc);
    return m;
}

// Target-major tracks (rows targets, columns frames): x from argument posX,
// full or sparse, and y from posY, full or sparse, with at least as many
// elements as x (any shape: y is read at x's linear positions).
inline mttk::TrackView trackView(const Call& call, int posX, int posY) {
    mttk::TrackView v;
    std::size_t nx = 0, ny = 0;
    v.x = trackMatrix(call, posX, nx);
    v.y = trackMatrix(call, posY, ny);
    if (ny < nx)
        fail(call, reason::kBadShape, "%s has %zu elements; need at least %zu (as %s)",
             argName(call, posY), ny, nx, argName(call, posX));
    return v;
}

// The arguments of an evaluation: ground truth x and y (Ng-by-Fg) at
// positions first and first+1, result x and y (Nr-by-F) at first+2 and
// first+3, and a distance threshold at first+4; the ground truth must cover
// every frame of the result (Fg >= F).
struct Evaluation {
    mttk::TrackView gt, res;
    double td;
};
static_assert(std::is_trivially_destructible<Evaluation>::value, "raised over");

inline Evaluation evaluationArguments(const Call& call, int first) {
    Evaluation e;
    e.gt = trackView(call, first, first + 1);
    e.res = trackView(call, first + 2, first + 3);
    e.td = threshold(call, first + 4);
    if (e.gt.frames() < e.res.frames())
        fail(call, reason::kBadShape,
             "%s has %zu frames (columns) and %s %zu; the ground truth must cover every frame "
             "of the result",
             argName(call, first), e.gt.frames(), argName(call, first + 2), e.res.frames());
    return e;
}

// TrackMatrices: X as a real double F-by-N matrix (F its rows, N its columns)
// and Y of the same size.
struct Tracks {
    Array X, Y;
    std::size_t F, N;
};
static_assert(std::is_trivially_destructible<Tracks>::value, "raised over");

inline Tracks trackMatrices(const Call& call, int posX, int posY) {
    Tracks t;
    t.X = realDouble(call, posX);
    t.F = t.X.rows;
    t.N = t.X.cols;
    t.Y = matrix(call, posY, t.F, t.N);
    return t;
}

// TrackSpans for N targets, by shape only: an N-by-2 real double matrix, or
// any empty array when N = 0.
inline Array trackSpansArray(const Call& call, int pos, std::size_t N) {
    const Array s = N == 0 ? realDouble(call, pos) : matrix(call, pos, N, 2);
    if (N == 0 && s.numel != 0)
        fail(call, reason::kBadShape, "%s is %zu-by-%zu; need 0-by-2 (there are no targets)",
             argName(call, pos), s.rows, s.cols);
    return s;
}

// TrackSpans for N targets over F frames (see trackSpansArray) whose every
// row satisfies 1 <= fix(first) <= fix(last) <= F. Returns its data;
// stateLength receives the StateVector length it implies.
inline const double* trackSpans(const Call& call, int pos, std::size_t N, std::size_t F,
                                std::size_t& stateLength) {
    const Array s = trackSpansArray(call, pos, N);
    const std::size_t bad = findBadSpan(s.data, N, F, stateLength);
    if (bad != kAllValid)
        fail(call, reason::kBadSpan, "%s row %zu is [%.17g %.17g]; need 1 <= first <= last <= %zu",
             argName(call, pos), bad + 1, s.data[bad], s.data[N + bad], F);
    return s.data;
}

// The gradient length argument: a count, which must reach the StateVector
// length when the gradient is produced.
inline std::size_t gradientLength(const Call& call, int pos, bool produced,
                                  std::size_t stateLength) {
    const std::size_t n = count(call, pos);
    if (produced && n < stateLength)
        fail(call, reason::kOutOfRange, "%s is %zu; need at least the StateVector length %zu",
             argName(call, pos), n, stateLength);
    return n;
}

// Results and working memory above this many bytes are probed before they
// are created (see requireMemory).
inline constexpr std::size_t kProbeBytes = std::size_t(1) << 30;

// Whether `bytes` can be had right now: an allocation from the C library,
// released at once. Called through a volatile pointer, because a compiler
// may assume that malloc succeeds and drop an unused allocation. A stand-in
// host that keeps its process within a memory limit of its own names its own
// probe in its mex.h as MTTK_HOST_CAN_ALLOCATE.
inline bool canAllocate(std::size_t bytes) {
#ifdef MTTK_HOST_CAN_ALLOCATE
    return MTTK_HOST_CAN_ALLOCATE(bytes);
#else
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void* block = allocate(bytes);
    std::free(block);
    return block != nullptr;
#endif
}

// a + b * c (* d) doubles, saturating at SIZE_MAX: the size of the results a
// call creates, added up without overflow. SIZE_MAX stands for "more than
// can be addressed".
inline std::size_t addDoubles(std::size_t total, std::size_t b, std::size_t c, std::size_t d = 1) {
    std::size_t bc = 0, bcd = 0;
    if (!checkedProduct(b, c, bc) || !checkedProduct(bc, d, bcd) ||
        bcd > static_cast<std::size_t>(-1) - total)
        return static_cast<std::size_t>(-1);
    return total + bcd;
}

// Raises mttk:<plugin>:noMemory, naming `what` and its size, unless `count`
// values of `size` bytes (called `unit` in the message) can be had. Every gateway calls it (or
// requireMemory, for doubles) before creating a result or
// working memory whose size the caller chooses: larger than kProbeBytes, the
// block is probed first (canAllocate), so that a request the host cannot
// meet ends in this error rather than in the host's own out-of-memory error,
// which has no identifier, or in the zero fill of a block the kernel has
// promised but cannot deliver. The probe sees an address-space limit and
// what the kernel refuses at once; it cannot see past the kernel's
// overcommit, nor memory that the host needs beyond the block itself.
inline void requireBytes(const Call& call, std::size_t count, std::size_t size, const char* unit,
                         const char* what) {
    std::size_t bytes = 0;
    if (!checkedProduct(count, size, bytes))
        fail(call, reason::kNoMemory, "%s needs %zu %s, more than can be addressed", what, count,
             unit);
    if (bytes > kProbeBytes && !canAllocate(bytes))
        fail(call, reason::kNoMemory, "%s needs %zu %s (%.1f GiB), more memory than can be had now",
             what, count, unit,
             static_cast<double>(bytes) / static_cast<double>(std::size_t(1) << 30));
}

// The same for `count` doubles.
inline void requireMemory(const Call& call, std::size_t count, const char* what) {
    requireBytes(call, count, sizeof(double), "doubles", what);
}

// Creates a zero-filled real rows-by-cols double matrix in result slot `slot`
// and returns its data (null when it is empty).
inline double* createMatrix(mxArray* plhs[], int slot, std::size_t rows, std::size_t cols) {
    mxArray* a = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
    plhs[slot] = a;
    return rows != 0 && cols != 0 ? mxGetPr(a) : nullptr;
}

// A sparse real rows-by-cols double result in slot `slot` with room for
// nzmax entries, to be filled through its compressed columns.
struct SparseResult {
    double* values;
    std::size_t* rowIndex;
    std::size_t* colStart;  // cols + 1 entries
};

inline SparseResult createSparse(mxArray* plhs[], int slot, std::size_t rows, std::size_t cols,
                                 std::size_t nzmax) {
    mxArray* a = mxCreateSparse(static_cast<mwSize>(rows), static_cast<mwSize>(cols),
                                static_cast<mwSize>(nzmax != 0 ? nzmax : 1), mxREAL);
    plhs[slot] = a;
    return {mxGetPr(a), sparseIndices(mxGetIr(a)), sparseIndices(mxGetJc(a))};
}

// Shrinks a sparse result made by createSparse to the nnz entries it holds.
inline void fitSparse(mxArray* a, std::size_t nnz) {
    mxSetNzmax(a, static_cast<mwSize>(nnz != 0 ? nnz : 1));
}

// The results of an energy term: the 1-by-1 value in slot 0 and, when the
// caller asks for it, the n-by-1 GradientVector in slot 1 (null otherwise).
struct EnergyResults {
    double* value;
    double* gradient;
};

inline EnergyResults createEnergyResults(const Call& call, mxArray* plhs[], std::size_t n) {
    if (wants(call, 1)) requireMemory(call, n, "the GradientVector");
    EnergyResults r;
    r.value = createMatrix(plhs, 0, 1, 1);
    r.gradient = wants(call, 1) ? createMatrix(plhs, 1, n, 1) : nullptr;
    return r;
}

// Working memory of `count` values of type T from the host's allocator, or
// null for none. A block too large to be had raises noMemory, probed as
// requireMemory does; the host reclaims the memory itself if the call ends in
// an error, and the gateway frees it with mxFree once the kernel is done.
template <class T>
T* workspaceOf(const Call& call, std::size_t count) {
    if (count == 0) return nullptr;
    requireBytes(call, count, sizeof(T), "values", "the working memory");
    return static_cast<T*>(mxMalloc(count * sizeof(T)));
}

// Working memory of `count` doubles (see workspaceOf).
inline double* workspace(const Call& call, std::size_t count) {
    return workspaceOf<double>(call, count);
}

}  // namespace mttk::gateway
