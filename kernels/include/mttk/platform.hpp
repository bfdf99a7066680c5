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

// A kernel whose loops vectorise may be built twice, for AVX and for the
// baseline, and the processor's own picked when the library loads (GCC on
// x86-64 Linux, through ifunc). Wider vectors do the same operations: with
// no contraction into fused multiply-adds (-ffp-contract=off) and every sum
// in its own order, both clones round alike and give the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define MTTK_VECTOR_CLONES __attribute__((target_clones("avx", "default")))
#else
#define MTTK_VECTOR_CLONES
#endif
