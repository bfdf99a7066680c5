// libFuzzer target for one gateway, compiled against the stand-in host of
// fakemex/: whatever arguments the input describes go through the gateway's
// validation, and whatever it accepts runs through the kernel. The target
// fails (aborts) when the call reads or writes outside an array (the
// sanitizers), raises an error that is neither "mttk:..." nor the host's
// out-of-memory error for a huge valid request, or changes an argument.
//
// Input layout, bytes read front to back (missing bytes read as 0):
//   nlhs % 22, nrhs % 14, then per argument
//     kind:  bits 0-2 class (0-4 double, 5 int32, 6 char, 7 cell),
//            bit 3 complex, bit 4 sparse, bit 5 a third dimension
//     rows % 9, cols % 9, [pages % 3 when bit 5]
//     per stored double: a code; codes 0-15 pick from kPalette, others are
//            followed by 8 raw bytes of a double; a sparse array stores
//            every other element, in column-major order
//     a char array of 1 row and 0-8 columns is the word kWords[cols]; one
//            of 2 rows is a 1-row text of cols*8 raw bytes that follow (up
//            to the first zero byte; '/' and '\\' read as '_'); any other is
//            rows-by-cols of 'x'
//   then, for evidencefit's callback, what computeOcclusions2 does (see
//   interpret).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fakemex.hpp"

namespace {

const double kPalette[16] = {0.0,
                             1.0,
                             2.0,
                             3.0,
                             -1.0,
                             0.5,
                             2.9,
                             -0.5,
                             __builtin_nan(""),
                             __builtin_inf(),
                             -__builtin_inf(),
                             1e300,
                             -0.0,
                             2147483648.0,
                             4.0,
                             10.0};

const char* const kWords[9] = {"min",      "max",     "MAX", "read",  "write",
                               "sequence", "combine", "iou", "bottom"};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    double value() {
        const std::uint8_t code = byte();
        if (code < 16) return kPalette[code];
        std::uint8_t raw[8] = {};
        for (std::uint8_t& b : raw) b = byte();
        double v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
};

mxArray* readArray(Reader& r) {
    const std::uint8_t kind = r.byte();
    const unsigned cls = kind & 7u;
    const std::size_t rows = r.byte() % 9, cols = r.byte() % 9;
    const std::size_t pages = (kind & 0x20) != 0 ? r.byte() % 3 : 1;
    if (cls == 5) return fakemex::otherArray(mxINT32_CLASS, rows, cols);
    if (cls == 6 && rows == 1) return mxCreateString(kWords[cols]);
    if (cls == 6 && rows == 2) {
        // No path separators: a text that a plug-in takes as a file name
        // (motio writes and reads files) names one in the working folder.
        std::string text(cols * 8, ' ');
        for (char& c : text) {
            c = static_cast<char>(r.byte());
            if (c == '/' || c == '\\') c = '_';
        }
        return mxCreateString(text.c_str());
    }
    if (cls == 6) return fakemex::otherArray(mxCHAR_CLASS, rows, cols);
    if (cls == 7) return fakemex::otherArray(mxCELL_CLASS, rows, cols);
    mxArray* a = fakemex::doubleArray(rows, cols, pages, (kind & 8) != 0, (kind & 16) != 0);
    double* p = mxGetPr(a);
    const std::size_t n = (kind & 16) != 0 ? rows * cols * pages / 2 : rows * cols * pages;
    for (std::size_t k = 0; k < n; ++k) p[k] = r.value();
    return a;
}

// The text of a char array.
std::string textOf(const mxArray* a) {
    char* t = mxArrayToString(a);
    std::string s = t != nullptr ? t : "";
    mxFree(t);
    return s;
}

// A 1-by-1 cell holding v.
mxArray* cellOf(mxArray* v) {
    mxArray* c = mxCreateCellMatrix(1, 1);
    mxSetCell(c, 0, v);
    return c;
}

// The host's side of a call back, as the gateways make it: str2func gives a
// "handle" (here the source text itself); cellfun, given the callback and
// its ErrorHandler, answers as the input chooses: it fails, the error
// handler answers (with the call's token and an error struct, whole or
// malformed), six arrays come back inside 1-by-1 cells (one of them possibly
// empty), or not in cells at all; feval of the handle that takes the cells
// apart returns their contents, or fails as the host would on a cell that
// holds nothing or on what is no cell. lasterr fails or answers with text or
// with anything; builtin (for zeros) fails, answers with anything, or with
// the matrix asked for.
mxArray* interpret(Reader& r, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                   const char* name) {
    if (std::strcmp(name, "str2func") == 0) {
        plhs[0] = mxCreateString(textOf(prhs[0]).c_str());
        return nullptr;
    }
    if (std::strcmp(name, "lasterr") == 0 || std::strcmp(name, "builtin") == 0) {
        const unsigned mode = r.byte() % 3;
        if (mode == 0) return mxCreateString("an error");
        for (int k = 0; k < nlhs; ++k) {
            if (mode == 1)
                plhs[k] = readArray(r);
            else if (name[0] == 'l')
                plhs[k] = mxCreateString(k == 0 ? "kept" : "kept:id");
            else
                plhs[k] = mxCreateDoubleMatrix(static_cast<mwSize>(mxGetPr(prhs[1])[0]),
                                               static_cast<mwSize>(mxGetPr(prhs[2])[0]), mxREAL);
        }
        return nullptr;
    }
    if (std::strcmp(name, "feval") == 0 && nrhs >= 1) {
        for (int k = 0; k < nlhs; ++k) {
            const mxArray* c = k + 1 < nrhs ? prhs[k + 1] : nullptr;
            if (c == nullptr || !mxIsCell(c) || mxGetNumberOfElements(c) != 1 ||
                mxGetCell(c, 0) == nullptr)
                return mxCreateString("an error");
            plhs[k] = mxDuplicateArray(mxGetCell(c, 0));
        }
        return nullptr;
    }
    if (std::strcmp(name, "cellfun") != 0) return mxCreateString("unknown function");
    // The error handler: the handle whose text holds "deal('".
    std::string handler;
    for (int k = 0; k < nrhs && handler.empty(); ++k)
        if (mxIsChar(prhs[k]) && textOf(prhs[k]).find("deal('") != std::string::npos)
            handler = textOf(prhs[k]);
    const unsigned mode = r.byte() % 5;
    if (mode == 0 || handler.empty()) return mxCreateString("an error");
    if (mode == 1 || mode == 4) {
        // The token stands between the first pair of quotes after "deal(".
        const std::size_t from = handler.find("deal('") + 6;
        const std::string token = handler.substr(from, handler.find('\'', from) - from);
        mxArray* error;
        if (mode == 1) {
            error = fakemex::structWithField("message", mxCreateString("boom"));
        } else {
            const char* field = r.byte() % 2 ? "identifier" : "other";
            const std::size_t count = r.byte() % 2;
            error = fakemex::structWithField(field, readArray(r), count);
        }
        for (int k = 0; k < nlhs; ++k)
            plhs[k] = cellOf(k == 0   ? mxCreateString(token.c_str())
                             : k == 1 ? error
                                      : mxCreateDoubleMatrix(0, 0, mxREAL));
        return nullptr;
    }
    for (int k = 0; k < nlhs; ++k) {
        mxArray* v = readArray(r);
        if (mode == 3) {
            plhs[k] = v;
        } else if (k == 4 && r.byte() % 2 == 1) {
            plhs[k] = mxCreateCellMatrix(1, 1);  // a cell holding nothing
            mxDestroyArray(v);
        } else {
            plhs[k] = cellOf(v);
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    const int nlhs = r.byte() % 22;
    const int nrhs = r.byte() % 14;
    std::vector<const mxArray*> prhs;
    std::vector<std::vector<double>> before;
    for (int k = 0; k < nrhs; ++k) {
        mxArray* a = readArray(r);
        prhs.push_back(a);
        const double* p = mxGetPr(a);
        const std::size_t n =
            mxIsDouble(a) ? mxGetNumberOfElements(a) / (mxIsSparse(a) ? 2 : 1) : 0;
        before.emplace_back(p, p + (p != nullptr ? n : 0));
    }
    fakemex::setInterpreter([&r](int n, mxArray* out[], int nin, mxArray* in[], const char* name) {
        return interpret(r, n, out, nin, in, name);
    });

    // The host offers max(nlhs, 1) result slots, and not one more.
    std::vector<mxArray*> plhs(static_cast<std::size_t>(nlhs > 1 ? nlhs : 1), nullptr);
    try {
        mexFunction(nlhs, plhs.data(), nrhs, prhs.data());
    } catch (const fakemex::Error& e) {
        // MTTK_FUZZ_VERBOSE=1 shows why an input was refused (to check seeds).
        if (std::getenv("MTTK_FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "%s: %s\n", e.id.c_str(), e.message.c_str());
        if (e.id.compare(0, 5, "mttk:") != 0 && e.id != fakemex::kOutOfMemory) std::abort();
    }
    for (std::size_t k = 0; k < prhs.size(); ++k) {
        const double* p = mxGetPr(prhs[k]);
        if (!before[k].empty() &&
            std::memcmp(before[k].data(), p, before[k].size() * sizeof(double)) != 0)
            std::abort();  // an argument was written
    }
    fakemex::setInterpreter(nullptr);
    fakemex::reclaimAll();
    return 0;
}
