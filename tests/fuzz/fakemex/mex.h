// A stand-in for the MEX API, enough to run the gateways without a host:
// the fuzzers compile each gateway against it. Arrays live on the heap at
// their exact sizes, so AddressSanitizer sees any read or write outside
// them; mexErrMsgIdAndTxt throws, as the host unwinds; and every array and
// mxMalloc block the call leaves behind is reclaimed afterwards, as the host
// does.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::size_t mwSize;
typedef std::size_t mwIndex;

typedef enum {
    mxUNKNOWN_CLASS,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

struct mxArray;

// The gateways probe large blocks with the stand-in host's own limit, not
// with a real allocation: the fuzzers run within a memory limit.
#define MTTK_HOST_CAN_ALLOCATE fakemexCanAllocate

extern "C" {
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

bool mxIsDouble(const mxArray* a);
bool mxIsComplex(const mxArray* a);
bool mxIsSparse(const mxArray* a);
bool mxIsChar(const mxArray* a);
bool mxIsCell(const mxArray* a);
bool mxIsStruct(const mxArray* a);
const char* mxGetClassName(const mxArray* a);
std::size_t mxGetM(const mxArray* a);
std::size_t mxGetN(const mxArray* a);
std::size_t mxGetNumberOfElements(const mxArray* a);
mwSize mxGetNumberOfDimensions(const mxArray* a);
const mwSize* mxGetDimensions(const mxArray* a);
double* mxGetPr(const mxArray* a);
mwIndex* mxGetIr(const mxArray* a);
mwIndex* mxGetJc(const mxArray* a);

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c);
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c);
void mxSetNzmax(mxArray* a, mwSize nzmax);
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID id, mxComplexity c);
mxArray* mxCreateString(const char* s);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
mxArray* mxCreateLogicalScalar(bool v);
mxArray* mxCreateDoubleScalar(double v);
mxArray* mxDuplicateArray(const mxArray* a);
void mxDestroyArray(mxArray* a);
void mxSetCell(mxArray* cell, mwIndex i, mxArray* v);
mxArray* mxGetCell(const mxArray* cell, mwIndex i);
mxArray* mxGetField(const mxArray* s, mwIndex i, const char* name);
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names);
void mxSetField(mxArray* s, mwIndex i, const char* name, mxArray* v);
int mxGetString(const mxArray* a, char* buf, mwSize size);
char* mxArrayToString(const mxArray* a);

void* mxMalloc(std::size_t n);
void* mxCalloc(std::size_t n, std::size_t size);
void mxFree(void* p);

// Whether the stand-in host would give `bytes`: the gateways' memory probe.
bool fakemexCanAllocate(std::size_t bytes);

[[noreturn]] void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...);
// Formats the text as the host would print it, and drops it.
int mexPrintf(const char* fmt, ...);
mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                               const char* name);
}
