// Calling a MATLAB function from a gateway with every error trapped, so that
// a failure of the function becomes a "mttk:<plugin>:callbackFailed" error
// whose message carries the function's own message and identifier.
//
// mexCallMATLABWithTrap alone loses both in Octave, so the function runs
// inside cellfun with an ErrorHandler. The handler hands back a token made
// for this call, which no value of the function can equal, and the error it
// was given: the gateway tells a failure from a result by comparing the
// token, never by looking at what the function returned. The arguments go to
// the function as they are (the host copies on write, so the function cannot
// change them), and its results come back as the host's own arrays, which a
// gateway can read and hand on to its caller without copying them.
#pragma once

#include <chrono>
#include <cstring>

#include "mttk_gateway.hpp"

namespace mttk::gateway {

inline constexpr int kMaxCallbackArgs = 4;
inline constexpr int kMaxCallbackResults = 8;

// "2x3x4 int32" into buf: the size and class of a host array.
inline void describe(const mxArray* a, char* buf, std::size_t size) {
    const mwSize nd = mxGetNumberOfDimensions(a);
    const mwSize* dims = mxGetDimensions(a);
    std::size_t used = 0;
    for (mwSize d = 0; d < nd && used < size; ++d)
        used +=
            static_cast<std::size_t>(std::snprintf(buf + used, size - used, d ? "x%llu" : "%llu",
                                                   static_cast<unsigned long long>(dims[d])));
    if (used < size)
        std::snprintf(buf + used, size - used, " %s%s%s", mxIsSparse(a) ? "sparse " : "",
                      mxIsComplex(a) ? "complex " : "", mxGetClassName(a));
}

// text into buf; when it does not fit, its start and its end (where the
// innermost reason of a chain of wrapped messages stands) joined by " ... ".
inline void keepEnds(const char* text, char* buf, std::size_t size) {
    const std::size_t length = std::strlen(text);
    if (length < size) {
        std::memcpy(buf, text, length + 1);
        return;
    }
    const std::size_t head = size / 8, gap = 5, tail = size - 1 - head - gap;
    std::memcpy(buf, text, head);
    std::memcpy(buf + head, " ... ", gap);
    std::memcpy(buf + head + gap, text + length - tail, tail + 1);
}

// The char array a as text in buf, its ends kept (keepEnds); "" when a is
// null or no char array.
inline void textOf(const mxArray* a, char* buf, std::size_t size) {
    buf[0] = '\0';
    char* text = a != nullptr && mxIsChar(a) ? mxArrayToString(a) : nullptr;
    if (text != nullptr) {
        keepEnds(text, buf, size);
        mxFree(text);
    }
}

// Field `name` of the error struct that cellfun's ErrorHandler receives, as
// text in buf ("" when it has none).
inline void errorText(const mxArray* ex, const char* name, char* buf, std::size_t size) {
    buf[0] = '\0';
    if (ex == nullptr || !mxIsStruct(ex) || mxGetNumberOfElements(ex) == 0) return;
    textOf(mxGetField(ex, 0, name), buf, size);
}

// Calls a host function by name with one argument, returning its one result,
// or null when it fails. Destroys the argument.
inline mxArray* callForOne(const char* fn, mxArray* arg) {
    mxArray* out = nullptr;
    mxArray* ex = mexCallMATLABWithTrap(1, &out, 1, &arg, fn);
    mxDestroyArray(arg);
    if (ex != nullptr) {
        mxDestroyArray(ex);
        return nullptr;
    }
    return out;
}

// A function handle made from source text, or null.
inline mxArray* handleFrom(const char* source) {
    return callForOne("str2func", mxCreateString(source));
}

// Results of at least this many doubles are made by the host (hostZeros):
// below it the call into the host costs more than the copy it saves.
inline constexpr std::size_t kHostMadeDoubles = std::size_t(1) << 14;

// A zero-filled real rows-by-cols double matrix for a result that the
// gateway fills through mxGetPr. Octave copies an array that a plug-in made
// with mxCreate* into fresh memory of its own when the plug-in returns it;
// an array the host made (builtin zeros) goes back as it is. Fresh memory is
// what a large result costs most (every page is faulted in), so a large one
// is made by the host, which halves that cost. Made with
// mxCreateDoubleMatrix when it is small or the host gives anything else (a
// stand-in host). rows * cols must have been checked (requireMemory).
inline mxArray* hostZeros(std::size_t rows, std::size_t cols) {
    if (rows * cols < kHostMadeDoubles)
        return mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
    mxArray* in[3] = {mxCreateString("zeros"), mxCreateDoubleScalar(static_cast<double>(rows)),
                      mxCreateDoubleScalar(static_cast<double>(cols))};
    mxArray* out = nullptr;
    mxArray* ex = mexCallMATLABWithTrap(1, &out, 3, in, "builtin");
    for (mxArray* a : in) mxDestroyArray(a);
    if (ex != nullptr) {
        mxDestroyArray(ex);
        out = nullptr;
    }
    if (out != nullptr && (!mxIsDouble(out) || mxIsComplex(out) || mxIsSparse(out) ||
                           static_cast<std::size_t>(mxGetM(out)) != rows ||
                           static_cast<std::size_t>(mxGetNumberOfElements(out)) != rows * cols)) {
        mxDestroyArray(out);
        out = nullptr;
    }
    return out != nullptr
               ? out
               : mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
}

// Whether `a` is the char array `text`.
inline bool isText(const mxArray* a, const char* text) {
    char buf[96];
    const std::size_t length = std::strlen(text);
    return a != nullptr && mxIsChar(a) && length < sizeof buf &&
           static_cast<std::size_t>(mxGetNumberOfElements(a)) == length &&
           mxGetString(a, buf, sizeof buf) == 0 && std::strcmp(buf, text) == 0;
}

// A 1-by-1 cell holding a. The host makes it (horzcat({}, a)) sharing a's
// data, where Octave copies the data of an argument that the gateway
// duplicates into a cell of its own; a cell, which horzcat would not wrap,
// is duplicated.
inline mxArray* cellHolding(const mxArray* a) {
    if (!mxIsCell(a)) {
        mxArray* in[2] = {mxCreateCellMatrix(0, 0), const_cast<mxArray*>(a)};
        mxArray* out = nullptr;
        mxArray* ex = mexCallMATLABWithTrap(1, &out, 2, in, "horzcat");
        mxDestroyArray(in[0]);
        if (ex == nullptr && out != nullptr && mxIsCell(out) && mxGetNumberOfElements(out) == 1)
            return out;
        if (ex != nullptr) mxDestroyArray(ex);
        if (out != nullptr) mxDestroyArray(out);
    }
    mxArray* c = mxCreateCellMatrix(1, 1);
    mxSetCell(c, 0, mxDuplicateArray(a));
    return c;
}

// Sets the host's last error (lasterr) to message and id, destroying both,
// and puts the previous message and identifier into was (null where the
// host has no lasterr).
inline void swapLastError(mxArray* message, mxArray* id, mxArray* was[2]) {
    mxArray* in[2] = {message, id};
    was[0] = was[1] = nullptr;
    mxArray* ex = mexCallMATLABWithTrap(2, was, 2, in, "lasterr");
    mxDestroyArray(message);
    mxDestroyArray(id);
    if (ex != nullptr) {
        mxDestroyArray(ex);
        for (int k = 0; k < 2; ++k)
            if (was[k] != nullptr) mxDestroyArray(was[k]);
        was[0] = was[1] = nullptr;
    }
}

// Raises callbackFailed for an error with this message and identifier. An
// error that is itself a callbackFailed of an mttk plug-in (a callback that
// calls a plug-in that calls back) already says what failed, so it passes on
// as it is instead of being wrapped once more at every level.
[[noreturn]] inline void failCallback(const Call& call, const char* function, const char* message,
                                      const char* id) {
    const std::size_t idLength = std::strlen(id);
    const char* suffix = ":callbackFailed";
    const std::size_t suffixLength = std::strlen(suffix);
    if (std::strncmp(id, "mttk:", 5) == 0 && idLength > suffixLength &&
        std::strcmp(id + idLength - suffixLength, suffix) == 0) {
        // Octave puts "<plugin>: " in front of a plug-in's message.
        const char* plugin = id + 5;
        const std::size_t pluginLength = idLength - 5 - suffixLength;
        if (std::strncmp(message, plugin, pluginLength) == 0 &&
            std::strncmp(message + pluginLength, ": ", 2) == 0)
            message += pluginLength + 2;
        fail(call, reason::kCallbackFailed, "%s", message);
    }
    fail(call, reason::kCallbackFailed, "%s failed: %s%s%s%s", function, message, id[0] ? " (" : "",
         id, id[0] ? ")" : "");
}

// Calls `function` with the nargs arguments args (at most kMaxCallbackArgs)
// asking for nout results (2 to kMaxCallbackResults: the error handler
// answers with two), and fills out with them, all non-null. Raises
// callbackFailed when the function raises an error or returns fewer results.
//
// The gateway calls cellfun itself, so that the first frame the host pushes
// for the call is the function's own, under cellfun's ErrorHandler. An error
// the handler cannot take, because the handler fails in turn (at the
// recursion limit the handler stands as deep as the function), escapes
// cellfun with no trace of it in what the host hands back; but cellfun has
// kept the function's own error as the host's last error. So the last error
// holds the token during the call: if it has changed after an escape, it is
// the function's own error; if not, nothing was caught, and cellfun failed
// because the function gave fewer results. The caller's last error is put
// back afterwards.
inline void callBack(const Call& call, const char* function, int nargs, const mxArray* const* args,
                     int nout, mxArray* out[]) {
    static const char* const kCount[kMaxCallbackResults + 1] = {
        "zero", "one", "two", "three", "four", "five", "six", "seven", "eight"};
    // The token: this call's clock reading and stack address.
    char token[80];
    std::snprintf(token, sizeof token, "mttk_callback_failed_%llx_%llx",
                  static_cast<unsigned long long>(
                      std::chrono::steady_clock::now().time_since_epoch().count()),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&token)));
    // cellfun(@(a1, a2) function(a1, a2), {arg1}, {arg2}, 'ErrorHandler',
    //     @(e, varargin) deal(token, e, [], ...), 'UniformOutput', false)
    // gives nout 1-by-1 cells; @(c1, ..., cn) deal(c1{1}, ..., cn{1}) takes
    // them apart without copying their contents.
    char list[64] = "", empties[64] = "", cells[64] = "", contents[128] = "";
    for (int k = 0; k < nargs; ++k)
        std::snprintf(list + std::strlen(list), sizeof list - std::strlen(list), "%sa%d",
                      k ? ", " : "", k);
    for (int k = 2; k < nout; ++k) std::strcat(empties, ", []");
    for (int k = 0; k < nout; ++k) {
        std::snprintf(cells + std::strlen(cells), sizeof cells - std::strlen(cells), "%sc%d",
                      k ? ", " : "", k);
        std::snprintf(contents + std::strlen(contents), sizeof contents - std::strlen(contents),
                      "%sc%d{1}", k ? ", " : "", k);
    }
    char source[256], handler[256], unwrap[256];
    std::snprintf(source, sizeof source, "@(%s) %s(%s)", list, function, list);
    std::snprintf(handler, sizeof handler, "@(e, varargin) deal('%s', e%s)", token, empties);
    std::snprintf(unwrap, sizeof unwrap, "@(%s) deal(%s)", cells, contents);

    mxArray* callee = handleFrom(source);
    mxArray* onError = handleFrom(handler);
    mxArray* taker = handleFrom(unwrap);
    if (callee == nullptr || onError == nullptr || taker == nullptr)
        fail(call, reason::kCallbackFailed, "could not make a function handle to call %s",
             function);
    mxArray* in[kMaxCallbackArgs + 5] = {callee};
    for (int k = 0; k < nargs; ++k) in[k + 1] = cellHolding(args[k]);
    in[nargs + 1] = mxCreateString("ErrorHandler");
    in[nargs + 2] = onError;
    in[nargs + 3] = mxCreateString("UniformOutput");
    in[nargs + 4] = mxCreateLogicalScalar(false);
    mxArray* wrapped[kMaxCallbackResults + 1] = {taker};
    mxArray* saved[2];
    swapLastError(mxCreateString(token), mxCreateString(""), saved);
    mxArray* ex = mexCallMATLABWithTrap(nout, wrapped + 1, nargs + 5, in, "cellfun");
    for (int k = 0; k < nargs + 5; ++k) mxDestroyArray(in[k]);
    mxArray* kept[2] = {nullptr, nullptr};
    if (saved[0] != nullptr) swapLastError(saved[0], saved[1], kept);
    if (ex != nullptr) {
        mxDestroyArray(ex);
        mxDestroyArray(taker);
        char id[256] = "", message[2048] = "";
        const bool own = kept[0] != nullptr && mxIsChar(kept[0]) && !isText(kept[0], token);
        if (own) {
            textOf(kept[0], message, sizeof message);
            textOf(kept[1], id, sizeof id);
        }
        for (mxArray* a : kept)
            if (a != nullptr) mxDestroyArray(a);
        if (own) failCallback(call, function, message, id);
        fail(call, reason::kCallbackFailed, "%s returned fewer than %s results", function,
             kCount[nout]);
    }
    for (mxArray* a : kept)
        if (a != nullptr) mxDestroyArray(a);
    for (int k = 0; k < nout; ++k) out[k] = nullptr;
    ex = mexCallMATLABWithTrap(nout, out, nout + 1, wrapped, "feval");
    for (mxArray* a : wrapped)
        if (a != nullptr) mxDestroyArray(a);
    bool complete = ex == nullptr;
    for (int k = 0; k < nout; ++k) complete = complete && out[k] != nullptr;
    if (ex != nullptr) mxDestroyArray(ex);
    if (!complete)
        fail(call, reason::kCallbackFailed, "could not take the results of %s apart", function);
    if (isText(out[0], token)) {
        char id[256], message[2048];
        errorText(out[1], "identifier", id, sizeof id);
        errorText(out[1], "message", message, sizeof message);
        failCallback(call, function, message, id);
    }
}

}  // namespace mttk::gateway
