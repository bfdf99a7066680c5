// What the fuzzers need of the stand-in host beyond the MEX API itself.
#pragma once

#include <functional>
#include <string>

#include "mex.h"

namespace fakemex {

// The error mexErrMsgIdAndTxt throws, and the one the host raises when an
// array or block is larger than it will give.
struct Error {
    std::string id, message;
};
inline const char* const kOutOfMemory = "host:outOfMemory";

// Builds arrays for a fuzz input.
mxArray* doubleArray(std::size_t rows, std::size_t cols, std::size_t pages, bool complex,
                     bool sparse);
mxArray* otherArray(mxClassID id, std::size_t rows, std::size_t cols);

// How a call back into the interpreter answers: fills the results, or
// returns an exception array. The default answers every call with empty
// doubles.
using Interpreter =
    std::function<mxArray*(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name)>;
void setInterpreter(Interpreter fn);

// A 1-by-1 struct with one field, as the ErrorHandler of cellfun gives
// back, or with count 0 a 0-by-0 struct with that field.
mxArray* structWithField(const char* name, mxArray* value, std::size_t count = 1);

// Destroys everything still alive: what the host does when a call ends.
void reclaimAll();

}  // namespace fakemex
