/*
 * Settles sales of shares in a transfer project. offerOf finds the seller's holding through the
 * project's initiatorId and relateProjectId and works out how much of it is on offer. canSell and
 * settleSale both check a bid against that offer. settleSale then shrinks the holding and its
 * offer, credits the seller and charges the fee through the ledger, and starts the project once it
 * is fully subscribed. fee and monthsBetween are plain calculators used alongside.
 */
#include "store/Transfers.h"

#include <ctime>
#include <optional>
#include <string>

#include "store/Ledger.h"

namespace sandbox::transfers {

namespace {

// Fund-flow kinds of a sale, as the fund flow labels them.
constexpr int kPrincipalReceived = 6;  // 获得本金
constexpr int kFeeCharged = 13;        // 扣费

struct Offer {
  std::int64_t seller = 0;
  projects::Holding holding;
  std::int64_t offeredCents = 0;  // shares still on offer, in cents of principal
};

// The seller's holding that the transfer project sells, with what of it is
// still on offer.
std::optional<Offer> offerOf(SandboxStore& store, const projects::Project& transfer) {
  if (transfer.projectType != kTransferLine || !transfer.initiatorId) return std::nullopt;
  const sys::Value* relate = sys::find(transfer.record, "relateProjectId");
  if (!relate) return std::nullopt;
  auto holding = projects::holding(store, *transfer.initiatorId, sys::integerValue(*relate));
  if (!holding) return std::nullopt;
  // Starts at 0; it is set just below from the holding's state.
  Offer offer{*transfer.initiatorId, *holding, 0};
  if (holding->sts == projects::kUnderReview) {
    offer.offeredCents = holding->investCents;  // the whole holding is on offer
  } else {
    offer.offeredCents = projects::offeredCents(*holding);
  }
  return offer;
}

}  // namespace

std::int64_t fee(std::int64_t cents) {
  // Adding 500 before dividing by 1000 rounds half up. For 12345 cents: (24690 + 500) / 1000 = 25.
  // For 250 cents: 1000 / 1000 = 1.
  return (cents * 2 + 500) / 1000;
}

int monthsBetween(std::int64_t from, std::int64_t to) {
  if (to <= from) return 0;
  const std::time_t a = static_cast<std::time_t>(from);
  const std::time_t b = static_cast<std::time_t>(to);
  std::tm start{};
  std::tm end{};
  localtime_r(&a, &start);
  localtime_r(&b, &end);
  // Counts calendar-month steps only. The day, hour, minute and second within the month decide
  // below whether a partly begun month adds one.
  int months = (end.tm_year - start.tm_year) * 12 + (end.tm_mon - start.tm_mon);
  // The last month begun counts whole.
  const auto restOfMonth = [](const std::tm& t) {
    return ((t.tm_mday * 24 + t.tm_hour) * 60 + t.tm_min) * 60 + t.tm_sec;
  };
  // Jan 15 to Mar 20 gives 2 steps, and the later position in the month makes 3. Jan 31 10:00 to
  // Feb 28 10:00 stays at 1, since day 28 is before day 31. An equal position adds nothing.
  if (restOfMonth(end) > restOfMonth(start)) ++months;
  return months;
}

bool canSell(SandboxStore& store, const projects::Project& transfer, std::int64_t cents) {
  auto offer = offerOf(store, transfer);
  return offer && cents > 0 && cents <= offer->offeredCents;
}

bool settleSale(SandboxStore& store, projects::Project& transfer, std::int64_t cents) {
  auto offer = offerOf(store, transfer);
  if (!offer || cents <= 0 || cents > offer->offeredCents) return false;
  // A copy: only saveHolding writes it back.
  projects::Holding holding = offer->holding;
  holding.investCents -= cents;
  // A holding under review keeps no offeredCents, because its whole principal is the offer.
  if (holding.sts != projects::kUnderReview) {
    const std::int64_t left = offer->offeredCents - cents;
    if (left > 0) {
      holding.record["offeredCents"] = left;
    } else {
      holding.record.erase("offeredCents");  // sold: the offer ends
    }
  }
  projects::saveHolding(store, holding);
  ledger::addToFigure(store, offer->seller, "totalInvest", -cents);

  ledger::Movement proceeds;
  proceeds.userId = offer->seller;
  proceeds.orderType = kPrincipalReceived;
  proceeds.amountCents = cents;
  proceeds.balanceDelta = cents;
  proceeds.projectId = transfer.projectId;
  proceeds.projectType = std::to_string(kTransferLine);
  proceeds.extra = {{"projectName", transfer.record.value("projectName", sys::Value(""))}};
  // Copies the proceeds, so the fee shares their member, project and projectName.
  ledger::Movement charge = proceeds;
  charge.orderType = kFeeCharged;
  charge.amountCents = fee(cents);
  charge.balanceDelta = -charge.amountCents;
  // The proceeds are credited first, so the balance covers the fee.
  if (!ledger::post(store, proceeds) || !ledger::post(store, charge)) return false;

  // Compares the amounts as the project record holds them; this function does not raise
  // actualAmount itself.
  if (projects::amountCents(transfer, "actualAmount") >=
      projects::amountCents(transfer, "applyAmount")) {
    transfer.sts = projects::kRunning;
    transfer.record["projectBeginTime"] =
        projects::timeText(static_cast<std::int64_t>(std::time(nullptr)));
    projects::save(store, transfer);
  }
  return true;
}

}  // namespace sandbox::transfers
