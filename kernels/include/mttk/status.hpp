// How a kernel reports failure: one type for the whole core. A gateway turns
// anything but kOk into its host's error in exactly one place.
#pragma once

namespace mttk {

enum class Status {
    kOk,
    kNoMemory,  // working memory could not be had
    kBadInput,  // the input breaks a rule that the caller was meant to check
};

}  // namespace mttk
