// Floating-point promises every kernel relies on, checked at compile time.
//
// The kernels' results are the same bit for bit on every platform only when
// each double operation rounds to double. On 32-bit x86 the default x87
// unit keeps 80-bit intermediates instead, which changes sums, ratios and
// the comparisons made on them (a tracked ratio of 4/5 then falls below
// 0.8); such builds must use SSE2 (GCC and Clang: -msse2 -mfpmath=sse,
// which the project's CMake sets; MSVC does so by default).
#pragma once

#include <cfloat>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559, "doubles must be IEEE 754");
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "double arithmetic is evaluated in extended precision; build with -msse2 -mfpmath=sse"
#endif
