// The frame walk written step by step as the evaluation is defined, with the
// index-list routines: a full search for the closest pair after every pair
// made, and a backward scan for every identity-switch test. It is slow and
// plain on purpose: the fast walk must give exactly its results. The metric
// formulas over the totals are written out here too, apart from the
// kernel's.
#pragma once

#include "mttk/audit.hpp"

namespace mttk::testing {

// Full tracks only (x and y of the same shape), and all three matrices of
// out given as full, zero-filled arrays.
void auditTracksOracle(const AuditInput& in, AuditResult& out);

}  // namespace mttk::testing
