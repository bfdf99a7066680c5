// The evaluation's bookkeeping written as small index-list routines, the
// way the frame walk is defined step by step. Only the oracle walk and the
// tests use them; the fast walk keeps its lists its own way.
//
// A list is an array of 0-based indices with a separate count. A routine
// that fills a list sets its count to 0 and appends in the order in which
// it scans its first input; it never touches entries beyond the count.
// Output buffers must have room for the longest list the routine can make.
#pragma once

#include <cstdint>

namespace mttk::testing {

using Index = std::int32_t;
inline constexpr Index kInvalidIndex = -1;  // "no partner"

// a*a + b*b, and its square root.
double squaredNorm(double a, double b);
double norm(double a, double b);

// The number of present values (not equal to 0; NaN is present).
Index countPresent(Index n, const double* values);

// Every k in 0..n-1, ascending, with values[k] != key. out may equal values.
void positionsNotEqual(Index n, const Index* values, Index key, Index* out, Index& count);

// Every k, ascending, with values[k] present.
void presentPositions(Index n, const double* values, Index* out, Index& count);

// Every k, ascending, with x[k] present and partner[k] == kInvalidIndex.
void presentWithoutPartner(Index n, const double* x, const Index* partner, Index* out,
                           Index& count);

// The sum of the values in ascending order, starting from 0.0.
double sumInOrder(const Index* values, Index n);
double sumInOrder(const double* values, Index n);

// Every element of a, in a's order and with a's repetitions, that equals no
// element of b (elementsNotIn) or at least one element of b (elementsAlsoIn).
void elementsNotIn(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count);
void elementsAlsoIn(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count);

// Every k in 0..n-1, ascending, with x[k] present and k equal to no entry
// of list (kInvalidIndex entries are ignored; the others lie in 0..n-1).
// flags is scratch of n bytes.
void presentPositionsNotListed(Index n, const double* x, const Index* list, Index len, Index* out,
                               Index& count, unsigned char* flags);

}  // namespace mttk::testing
