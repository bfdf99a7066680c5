// [M, lines] = motio('read', text, name)    text = motio('write', B)
// [M, lines] = motio('readfile', file)       motio('write', B, file)
// [S, keys, name] = motio('seqinfo', file)
//
// The MOT benchmark's text format: 'read' parses the characters of a file
// into one row a line and one column a field, and 'readfile' reads a file
// so (a regular file only: a FIFO or a device is refused before it is
// opened, so that it cannot block); 'write' formats result boxes
// as result lines, and with a file name writes them there, reporting every
// failed write or close; 'seqinfo' reads a sequence's seqinfo.ini. The
// toolkit's readmot reads through 'readfile'.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "mttk/motfile.hpp"
#include "mttk/seqinfo.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_MODE, IN_DATA, IN_NAME, NUM_IN };
const char* const kArgNames[NUM_IN] = {"mode", "text, B or file", "name or file"};
const char* const kBadLine = "badLine";
const char* const kCannotWrite = "cannotWrite";
const char* const kCannotRead = "cannotRead";
const char* const kBadMode = "badMode";

// Why a call failed, held on the stack so that it can be raised after every
// owning object is gone.
struct Failure {
    const char* reason = nullptr;
    char message[4096] = {0};
};

// A read table into plhs[0] (and its line numbers into plhs[1]), or the
// failure of the read.
void tableOut(bool ok, const mttk::MotTable& t, const mttk::MotReadError& e, const char* name,
              bool wantLines, mxArray* plhs[], Failure& f) {
    if (!ok) {
        f.reason = e.cannotRead ? kCannotRead : e.line == 0 ? gw::reason::kNoMemory : kBadLine;
        std::snprintf(f.message, sizeof f.message, "%s", mttk::motReadMessage(name, e).c_str());
        return;
    }
    double* M = gw::createMatrix(plhs, 0, t.rows, t.fields);
    for (std::size_t k = 0; k < t.fields; ++k)
        if (t.rows != 0) std::memcpy(M + k * t.rows, t.field[k].data(), t.rows * sizeof(double));
    if (wantLines) {
        double* L = gw::createMatrix(plhs, 1, t.rows, 1);
        for (std::size_t r = 0; r < t.rows; ++r) L[r] = static_cast<double>(t.line[r]);
    }
}

// 'read': the text's table, or the failure.
void readText(const char* text, std::size_t size, const char* name, bool wantLines, mxArray* plhs[],
              Failure& f) {
    mttk::MotTable t;
    mttk::MotReadError e;
    const bool ok = mttk::readMotText(text, size, t, e);
    tableOut(ok, t, e, name, wantLines, plhs, f);
}

// 'readfile': the file's table, read by the kernel's one reader (a
// regular file only), or the failure.
void readFile(const char* file, bool wantLines, mxArray* plhs[], Failure& f) {
    mttk::MotTable t;
    mttk::MotReadError e;
    const bool ok = mttk::readMotFile(file, t, e);
    tableOut(ok, t, e, file, wantLines, plhs, f);
}

// The host's copy of the characters ends at the first NUL, the text's
// characters before it being `size`: a NUL in a file is a fault of the
// file, never its end, so it fails as a bad line rather than dropping the
// rest of the file unread.
void nulCharacter(const char* text, std::size_t size, const char* name, Failure& f) {
    std::size_t line = 1, column = 1;
    for (std::size_t at = 0; at < size; ++at, ++column)
        if (text[at] == '\n') {
            ++line;
            column = 0;
        }
    f.reason = kBadLine;
    std::snprintf(f.message, sizeof f.message,
                  "%s line %zu: a NUL character (byte 0) at column %zu", name, line, column);
}

// 'write': B is n-by-6 or n-by-7 (without conf: 1). With a file (not
// null) the text goes there, else into plhs[0].
void writeBoxes(const gw::Array& B, const char* file, mxArray* plhs[], Failure& f) {
    // An empty B of any shape writes nothing.
    const std::size_t n = B.numel == 0 ? 0 : B.rows;
    const double* col[7] = {nullptr};
    for (std::size_t k = 0; k < 6; ++k) col[k] = B.data + k * n;
    std::vector<double> conf;
    if (B.cols >= 7) {
        col[6] = B.data + 6 * n;
    } else {
        conf.assign(n, 1.0);
        col[6] = conf.data();
    }
    mttk::MotWriteError e;
    if (!mttk::checkMotResults(n, col[0], col[1], col[2], col[3], col[4], col[5], col[6], e)) {
        f.reason = gw::reason::kOutOfRange;
        std::snprintf(f.message, sizeof f.message, "B row %zu: %s", e.row + 1, e.why.c_str());
        return;
    }
    const std::string text =
        mttk::writeMotResults(n, col[0], col[1], col[2], col[3], col[4], col[5], col[6]);
    std::string why;
    if (file == nullptr) {
        plhs[0] = mxCreateString(text.c_str());
    } else if (!mttk::writeTextFile(file, text.data(), text.size(), why)) {
        f.reason = kCannotWrite;
        std::snprintf(f.message, sizeof f.message, "%s", why.c_str());
    }
}

// 'seqinfo': the values of kSeqInfoFields as a row (NaN where the file
// gives none) and, when asked, their keys and the sequence's name.
void seqInfo(const char* file, bool wantKeys, bool wantName, mxArray* plhs[], Failure& f) {
    mttk::SeqInfo info{};
    mttk::SeqInfoError e;
    if (!mttk::readSeqInfoFile(file, info, e)) {
        f.reason = e.line == 0 ? kCannotRead : kBadLine;
        if (e.line == 0)
            std::snprintf(f.message, sizeof f.message, "%s", e.why.c_str());
        else
            std::snprintf(f.message, sizeof f.message, "%s line %zu: %s", file, e.line,
                          e.why.c_str());
        return;
    }
    constexpr std::size_t n = std::size(mttk::kSeqInfoFields);
    double* S = gw::createMatrix(plhs, 0, 1, n);
    for (std::size_t k = 0; k < n; ++k) S[k] = info.*(mttk::kSeqInfoFields[k].value);
    if (wantKeys) {
        mxArray* keys = mxCreateCellMatrix(1, n);
        for (std::size_t k = 0; k < n; ++k)
            mxSetCell(keys, static_cast<mwIndex>(k), mxCreateString(mttk::kSeqInfoFields[k].key));
        plhs[1] = keys;
    }
    if (wantName) plhs[2] = mxCreateString(info.name.c_str());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"motio", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, 2, 3);
    char mode[16] = {0};
    if (!mxIsChar(prhs[IN_MODE]) || mxGetString(prhs[IN_MODE], mode, sizeof mode) != 0 ||
        (std::strcmp(mode, "read") != 0 && std::strcmp(mode, "readfile") != 0 &&
         std::strcmp(mode, "write") != 0 && std::strcmp(mode, "seqinfo") != 0))
        gw::fail(call, kBadMode, "mode must be 'read', 'readfile', 'write' or 'seqinfo'");
    const bool seqinfo = std::strcmp(mode, "seqinfo") == 0;
    if (!seqinfo && nlhs > 2)
        gw::fail(call, gw::reason::kNargout, "'%s' returns at most 2 results; %d were asked for",
                 mode, nlhs);
    Failure f;
    if (seqinfo || std::strcmp(mode, "readfile") == 0) {
        const mxArray* a = prhs[IN_DATA];
        if (!mxIsChar(a) || mxGetM(a) > 1)
            gw::fail(call, kCannotRead, "file must be a file name; got a %s", mxGetClassName(a));
        // The host's own copy of the name, freed below.
        char* file = mxArrayToString(a);
        if (file == nullptr)
            gw::fail(call, gw::reason::kNoMemory, "file: the name could not be copied");
        try {
            if (seqinfo)
                seqInfo(file, gw::wants(call, 1), gw::wants(call, 2), plhs, f);
            else
                readFile(file, gw::wants(call, 1), plhs, f);
        } catch (...) {
            f.reason = gw::reason::kNoMemory;
            std::snprintf(f.message, sizeof f.message, "%s: not enough memory", file);
        }
        mxFree(file);
    } else if (mode[0] == 'r') {
        const mxArray* t = prhs[IN_DATA];
        if (!mxIsChar(t) || (mxGetM(t) > 1 && mxGetN(t) > 1))
            gw::fail(call, gw::reason::kNotRealDouble, "text must be a character row; got a %s",
                     mxGetClassName(t));
        // The name of a file: room for a long path (a name too long even
        // for this is left as "text").
        char name[2048] = "text";
        if (nrhs > IN_NAME && mxIsChar(prhs[IN_NAME]))
            mxGetString(prhs[IN_NAME], name, sizeof name);
        // The host's own copy of the characters, freed below.
        char* text = mxArrayToString(t);
        if (text == nullptr)
            gw::fail(call, gw::reason::kNoMemory, "text: the characters could not be copied");
        const std::size_t size = std::strlen(text);
        try {
            if (size < static_cast<std::size_t>(mxGetNumberOfElements(t)))
                nulCharacter(text, size, name, f);
            else
                readText(text, size, name, gw::wants(call, 1), plhs, f);
        } catch (...) {
            f.reason = gw::reason::kNoMemory;
            std::snprintf(f.message, sizeof f.message, "%s: not enough memory", name);
        }
        mxFree(text);
    } else {
        const gw::Array B = gw::realDouble(call, IN_DATA);
        if (B.numel != 0 && (B.cols < 6 || B.cols > 7))
            gw::fail(call, gw::reason::kBadShape,
                     "B is %zu-by-%zu; need n-by-6 or n-by-7: frame, id, left, top, width, "
                     "height[, score]",
                     B.rows, B.cols);
        const bool toFile = nrhs > IN_NAME;
        if (toFile && (!mxIsChar(prhs[IN_NAME]) || mxGetM(prhs[IN_NAME]) > 1))
            gw::fail(call, kCannotWrite, "file must be a file name; got a %s",
                     mxGetClassName(prhs[IN_NAME]));
        if (toFile && nlhs > 0)
            gw::fail(call, gw::reason::kNargout, "with a file, write returns nothing");
        // The host's own copy of the name, freed below.
        char* file = toFile ? mxArrayToString(prhs[IN_NAME]) : nullptr;
        if (toFile && file == nullptr)
            gw::fail(call, gw::reason::kNoMemory, "file: the name could not be copied");
        try {
            writeBoxes(B, file, plhs, f);
        } catch (...) {
            f.reason = gw::reason::kNoMemory;
            std::snprintf(f.message, sizeof f.message, "not enough memory to format %zu boxes",
                          B.rows);
        }
        mxFree(file);
    }
    if (f.reason != nullptr) gw::fail(call, f.reason, "%s", f.message);
}
