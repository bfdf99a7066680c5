#include "mttk/hota.hpp"

namespace mttk {

double hotaAlpha(std::size_t k) { return 0.05 + static_cast<double>(k) * 0.05; }

Status hotaCount(const SimilarityFrames&, HotaCounts&) { return Status::kBadInput; }

HotaMetrics hotaMetrics(const HotaCounts*, std::size_t) { return HotaMetrics{}; }

}  // namespace mttk
