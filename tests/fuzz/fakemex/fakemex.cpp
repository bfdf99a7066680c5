#include "fakemex.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

struct mxArray {
    mxClassID id = mxDOUBLE_CLASS;
    bool complex = false;
    bool sparse = false;
    std::vector<mwSize> dims;
    // Heap blocks of exactly the array's size, so that AddressSanitizer
    // catches an access one past the end.
    double* real = nullptr;
    double* imag = nullptr;
    std::size_t stored = 0;       // doubles held in real (fewer than numel if sparse)
    std::vector<mwIndex> ir, jc;  // sparse: rows of the stored values, column starts
    std::string text;             // char arrays
    std::vector<mxArray*> cells;  // cell arrays (owned)
    std::vector<std::pair<std::string, mxArray*>> fields;  // 1-by-1 structs (owned)
};

namespace {

std::set<mxArray*>& live() {
    static std::set<mxArray*> arrays;
    return arrays;
}
std::set<void*>& blocks() {
    static std::set<void*> b;
    return b;
}
fakemex::Interpreter& interpreter() {
    static fakemex::Interpreter fn;
    return fn;
}

std::size_t numel(const mxArray* a) {
    std::size_t n = 1;
    for (mwSize d : a->dims) n *= d;
    return n;
}

// Like a host, refuse what it cannot give with an out-of-memory error
// instead of taking it: a valid call may ask for a gradient of a billion
// entries, and the fuzzer runs within a memory limit.
constexpr std::size_t kMaxBytes = std::size_t(1) << 28;

void* hostAlloc(std::size_t bytes) {
    if (bytes > kMaxBytes) throw fakemex::Error{fakemex::kOutOfMemory, "out of memory"};
    return std::calloc(bytes != 0 ? bytes : 1, 1);
}

double* zeros(std::size_t n) {
    if (n > kMaxBytes / sizeof(double))
        throw fakemex::Error{fakemex::kOutOfMemory, "out of memory"};
    return static_cast<double*>(hostAlloc(n * sizeof(double)));
}

mxArray* track(mxArray* a) {
    live().insert(a);
    return a;
}

// Releases an array and what it owns, whether tracked or not.
void release(mxArray* a) {
    if (a == nullptr) return;
    live().erase(a);
    for (mxArray* c : a->cells) release(c);
    for (auto& f : a->fields) release(f.second);
    std::free(a->real);
    std::free(a->imag);
    delete a;
}

// An owned child stops being a free-standing array of the call.
mxArray* adopt(mxArray* a) {
    live().erase(a);
    return a;
}

}  // namespace

namespace fakemex {

mxArray* doubleArray(std::size_t rows, std::size_t cols, std::size_t pages, bool complex,
                     bool sparse) {
    // Tracked before its data is allocated, so an out-of-memory error
    // still leaves it to be reclaimed.
    mxArray* a = track(new mxArray);
    a->dims = {rows, cols};
    if (pages != 1) a->dims.push_back(pages);
    a->complex = complex;
    a->sparse = sparse;
    const std::size_t n = numel(a);
    a->stored = sparse ? n / 2 : n;  // a sparse array keeps fewer values
    if (sparse) {
        // It stores every other element in column-major order: positions
        // 0, 2, 4, ..., so that columns and rows have gaps.
        const std::size_t columns = mxGetN(a);
        a->jc.assign(columns + 1, 0);
        for (std::size_t k = 0; k < a->stored; ++k) {
            a->ir.push_back((2 * k) % rows);
            ++a->jc[(2 * k) / rows + 1];
        }
        for (std::size_t j = 0; j < columns; ++j) a->jc[j + 1] += a->jc[j];
    }
    a->real = zeros(a->stored);
    if (complex) a->imag = zeros(a->stored);
    return a;
}

mxArray* otherArray(mxClassID id, std::size_t rows, std::size_t cols) {
    auto* a = new mxArray;
    a->id = id;
    a->dims = {rows, cols};
    if (id == mxCELL_CLASS) a->cells.assign(rows * cols, nullptr);
    if (id == mxCHAR_CLASS) a->text.assign(rows * cols, 'x');
    return track(a);
}

void setInterpreter(Interpreter fn) { interpreter() = std::move(fn); }

mxArray* structWithField(const char* name, mxArray* value, std::size_t count) {
    auto* a = new mxArray;
    a->id = mxSTRUCT_CLASS;
    a->dims = {count, count};
    a->fields.emplace_back(name, adopt(value));
    return track(a);
}

void reclaimAll() {
    while (!live().empty()) release(*live().begin());
    for (void* p : blocks()) std::free(p);
    blocks().clear();
}

}  // namespace fakemex

extern "C" {

bool mxIsDouble(const mxArray* a) { return a->id == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray* a) { return a->complex; }
bool mxIsSparse(const mxArray* a) { return a->sparse; }
bool mxIsChar(const mxArray* a) { return a->id == mxCHAR_CLASS; }
bool mxIsCell(const mxArray* a) { return a->id == mxCELL_CLASS; }
bool mxIsStruct(const mxArray* a) { return a->id == mxSTRUCT_CLASS; }

const char* mxGetClassName(const mxArray* a) {
    switch (a->id) {
        case mxDOUBLE_CLASS: return "double";
        case mxINT32_CLASS: return "int32";
        case mxCHAR_CLASS: return "char";
        case mxCELL_CLASS: return "cell";
        case mxSTRUCT_CLASS: return "struct";
        case mxLOGICAL_CLASS: return "logical";
        default: return "unknown";
    }
}

std::size_t mxGetM(const mxArray* a) { return a->dims[0]; }
std::size_t mxGetN(const mxArray* a) {  // the product of the trailing dimensions
    std::size_t n = 1;
    for (std::size_t d = 1; d < a->dims.size(); ++d) n *= a->dims[d];
    return n;
}
std::size_t mxGetNumberOfElements(const mxArray* a) { return numel(a); }
mwSize mxGetNumberOfDimensions(const mxArray* a) { return a->dims.size(); }
const mwSize* mxGetDimensions(const mxArray* a) { return a->dims.data(); }
double* mxGetPr(const mxArray* a) { return a->real; }
mwIndex* mxGetIr(const mxArray* a) { return const_cast<mwIndex*>(a->ir.data()); }
mwIndex* mxGetJc(const mxArray* a) { return const_cast<mwIndex*>(a->jc.data()); }

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c) {
    return fakemex::doubleArray(m, n, 1, c == mxCOMPLEX, false);
}

mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c) {
    // Tracked and empty before anything is allocated for it.
    mxArray* a = fakemex::doubleArray(0, 0, 1, false, false);
    a->dims = {m, n};
    a->sparse = true;
    a->complex = c == mxCOMPLEX;
    if (nzmax > kMaxBytes / sizeof(double))
        throw fakemex::Error{fakemex::kOutOfMemory, "out of memory"};
    a->stored = nzmax;
    std::free(a->real);
    a->real = nullptr;
    a->real = zeros(nzmax);
    if (a->complex) a->imag = zeros(nzmax);
    a->ir.assign(nzmax, 0);
    a->jc.assign(n + 1, 0);
    return a;
}

void mxSetNzmax(mxArray* a, mwSize nzmax) {
    // Shrinking only, as the gateways use it: the values past nzmax go.
    if (!a->sparse || nzmax > a->stored) std::abort();
    a->stored = nzmax;
    a->ir.resize(nzmax);
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID, mxComplexity c) {
    mxArray* a = mxCreateDoubleMatrix(0, 0, c);
    a->dims.assign(dims, dims + ndim);
    a->stored = numel(a);
    std::free(a->real);
    std::free(a->imag);
    a->real = a->imag = nullptr;  // nothing dangles if the next line throws
    a->real = zeros(a->stored);
    if (c == mxCOMPLEX) a->imag = zeros(a->stored);
    return a;
}

mxArray* mxCreateString(const char* s) {
    mxArray* a = fakemex::otherArray(mxCHAR_CLASS, 1, std::strlen(s));
    a->text = s;
    return a;
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) { return fakemex::otherArray(mxCELL_CLASS, m, n); }

mxArray* mxCreateLogicalScalar(bool) { return fakemex::otherArray(mxLOGICAL_CLASS, 1, 1); }

mxArray* mxCreateDoubleScalar(double v) {
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    a->real[0] = v;
    return a;
}

mxArray* mxDuplicateArray(const mxArray* a) {
    // Tracked, and owning nothing yet, before anything is allocated for it.
    mxArray* b = track(new mxArray(*a));
    b->real = b->imag = nullptr;
    b->cells.assign(a->cells.size(), nullptr);
    b->fields.clear();
    if (a->real != nullptr) {
        b->real = zeros(a->stored);
        std::memcpy(b->real, a->real, a->stored * sizeof(double));
    }
    if (a->imag != nullptr) {
        b->imag = zeros(a->stored);
        std::memcpy(b->imag, a->imag, a->stored * sizeof(double));
    }
    for (std::size_t k = 0; k < a->cells.size(); ++k)
        if (a->cells[k] != nullptr) b->cells[k] = adopt(mxDuplicateArray(a->cells[k]));
    for (const auto& f : a->fields)
        b->fields.emplace_back(f.first, adopt(mxDuplicateArray(f.second)));
    return b;
}

void mxDestroyArray(mxArray* a) { release(a); }

void mxSetCell(mxArray* cell, mwIndex i, mxArray* v) {
    if (i >= cell->cells.size()) std::abort();
    release(cell->cells[i]);
    cell->cells[i] = v != nullptr ? adopt(v) : nullptr;
}

mxArray* mxGetCell(const mxArray* cell, mwIndex i) {
    if (i >= cell->cells.size()) std::abort();
    return cell->cells[i];
}

mxArray* mxGetField(const mxArray* s, mwIndex i, const char* name) {
    if (i >= numel(s)) std::abort();  // an element the struct does not have
    for (const auto& f : s->fields)
        if (f.first == name) return f.second;
    return nullptr;
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names) {
    if (m * n != 1) std::abort();  // only the 1-by-1 structs the gateways make
    mxArray* a = fakemex::otherArray(mxSTRUCT_CLASS, 1, 1);
    for (int k = 0; k < nfields; ++k) a->fields.emplace_back(names[k], nullptr);
    return a;
}

void mxSetField(mxArray* s, mwIndex i, const char* name, mxArray* v) {
    if (i >= numel(s)) std::abort();
    for (auto& f : s->fields)
        if (f.first == name) {
            release(f.second);
            f.second = v != nullptr ? adopt(v) : nullptr;
            return;
        }
    std::abort();  // a field the struct does not have
}

int mxGetString(const mxArray* a, char* buf, mwSize size) {
    if (a->id != mxCHAR_CLASS || size == 0) return 1;
    const std::size_t n = a->text.size() < size - 1 ? a->text.size() : size - 1;
    std::memcpy(buf, a->text.data(), n);
    buf[n] = '\0';
    return n == a->text.size() ? 0 : 1;
}

char* mxArrayToString(const mxArray* a) {
    auto* s = static_cast<char*>(mxMalloc(a->text.size() + 1));
    std::memcpy(s, a->text.c_str(), a->text.size() + 1);
    return s;
}

void* mxMalloc(std::size_t n) {
    void* p = hostAlloc(n);
    blocks().insert(p);
    return p;
}

void* mxCalloc(std::size_t n, std::size_t size) {
    if (size != 0 && n > kMaxBytes / size)
        throw fakemex::Error{fakemex::kOutOfMemory, "out of memory"};
    return mxMalloc(n * size);  // hostAlloc's blocks start zeroed
}

void mxFree(void* p) {
    if (p == nullptr) return;
    blocks().erase(p);
    std::free(p);
}

bool fakemexCanAllocate(std::size_t bytes) { return bytes <= kMaxBytes; }

void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...) {
    char message[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    throw fakemex::Error{id, message};
}

int mexPrintf(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return n;
}

mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                               const char* name) {
    if (interpreter()) return interpreter()(nlhs, plhs, nrhs, prhs, name);
    for (int k = 0; k < nlhs; ++k) plhs[k] = mxCreateDoubleMatrix(0, 0, mxREAL);
    return nullptr;
}

}  // extern "C"
