#pragma once
// The bid limits both sides apply: where a product line's least bid and bid
// step are kept. The client reads them to refuse a bid before it is sent, the
// sandbox to refuse it when it comes.
#include <optional>

namespace haldren::rules {

// The keys of the `controlLine` figures that hold a line's least bid and bid
// step (whole yuan), for lines 1, 3, 5 and 6; absent for the lines whose
// limits are the settings' `otherInvestLeast` and `otherInvestUnit` (2, 4).
struct BidLimitKeys {
  const char* least;
  const char* unit;
};
std::optional<BidLimitKeys> bidLimitKeys(long long projectType);

}  // namespace haldren::rules
