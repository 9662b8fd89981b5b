/*
 * Maps a product line number to the pair of controlLine keys holding its least bid and bid step.
 */
#include "shared/rules/BidRules.h"

namespace haldren::rules {

std::optional<BidLimitKeys> bidLimitKeys(long long projectType) {
  switch (projectType) {
    case 1:
      return BidLimitKeys{"qvdInvestLeast", "qvdInvestUnit"};
    case 3:
      return BidLimitKeys{"vzqInvestLeast", "vzqInvestUnit"};
    case 5:
    case 6:
      return BidLimitKeys{"wkxInvestLeast", "wkxInvestUnit"};
    // Any other line, 2 and 4 included, gives no keys.
    default:
      return std::nullopt;
  }
}

}  // namespace haldren::rules
