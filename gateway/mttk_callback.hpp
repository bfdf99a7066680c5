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
        used += static_cast<std::size_t>(std::snprintf(buf + used, size - used, d ? "x%llu" : "%llu",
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

// Field `name` of the error struct that cellfun's ErrorHandler receives, as
// text in buf ("" when it has none).
inline void errorText(const mxArray* ex, const char* name, char* buf, std::size_t size) {
    buf[0] = '\0';
    if (ex == nullptr || !mxIsStruct(ex) || mxGetNumberOfElements(ex) == 0) return;
    const mxArray* f = mxGetField(ex, 0, name);
    if (f != nullptr && mxIsChar(f)) {
        char* text = mxArrayToString(f);
        if (text != nullptr) {
            keepEnds(text, buf, size);
            mxFree(text);
        }
    }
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

// Whether `a` is the char array `text`.
inline bool isText(const mxArray* a, const char* text) {
    char buf[96];
    const std::size_t length = std::strlen(text);
    return a != nullptr && mxIsChar(a) && length < sizeof buf &&
           static_cast<std::size_t>(mxGetNumberOfElements(a)) == length &&
           mxGetString(a, buf, sizeof buf) == 0 && std::strcmp(buf, text) == 0;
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
    fail(call, reason::kCallbackFailed, "%s failed: %s%s%s%s", function, message,
         id[0] ? " (" : "", id, id[0] ? ")" : "");
}

// Calls `function` with the nargs arguments args (at most kMaxCallbackArgs)
// asking for nout results (2 to kMaxCallbackResults: the error handler
// answers with two), and fills out with them, all non-null. Raises callbackFailed when the function raises an error
// or returns fewer results.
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
    // @(a1, a2) cellfun(@(varargin) function(a1, a2), {0}, 'ErrorHandler',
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
    char source[512], unwrap[256];
    std::snprintf(source, sizeof source,
                  "@(%s) cellfun(@(varargin) %s(%s), {0}, 'ErrorHandler', "
                  "@(e, varargin) deal('%s', e%s), 'UniformOutput', false)",
                  list, function, list, token, empties);
    std::snprintf(unwrap, sizeof unwrap, "@(%s) deal(%s)", cells, contents);

    mxArray* caller = handleFrom(source);
    mxArray* taker = handleFrom(unwrap);
    if (caller == nullptr || taker == nullptr)
        fail(call, reason::kCallbackFailed, "could not make a function handle to call %s",
             function);
    mxArray* in[kMaxCallbackArgs + 1] = {caller};
    for (int k = 0; k < nargs; ++k) in[k + 1] = const_cast<mxArray*>(args[k]);
    mxArray* wrapped[kMaxCallbackResults + 1] = {taker};
    mxArray* ex = mexCallMATLABWithTrap(nout, wrapped + 1, nargs + 1, in, "feval");
    mxDestroyArray(caller);
    if (ex != nullptr) {
        // The handler takes every error the function raises, so cellfun
        // itself failed: the function gave fewer results than it was asked
        // for.
        mxDestroyArray(ex);
        mxDestroyArray(taker);
        fail(call, reason::kCallbackFailed, "%s returned fewer than %s results", function,
             kCount[nout]);
    }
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
