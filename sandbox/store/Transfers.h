#pragma once
// A transfer project (product line 2) sells shares of one member's running
// holding to other members. Its record names the holding: `initiatorId` is
// the seller, `relateProjectId` the project he holds shares of. Each bid in
// it is a sale of that many shares (one share is one yuan of the holding's
// principal): the shares leave the seller's holding, the buyer's money goes
// to the seller, and the seller pays the fee the transfer screen announces,
// 0.2 % of what each sale brought, from his balance. Nothing else is created
// or lost: over all members, balances, frozen funds and holdings change by
// the fee alone. Once every share offered is sold the offer ends, the rest
// of the holding may be offered again, and the transfer project runs.
#include <cstdint>

#include "store/ProjectCatalogue.h"
#include "store/SandboxStore.h"

namespace sandbox::transfers {

inline constexpr int kTransferLine = 2;

// The fee of a sale that brought `cents`: 0.2 %, rounded half up to the cent.
std::int64_t fee(std::int64_t cents);

// Whole months from `from` to `to` (seconds since 1970, local calendar), a
// month begun counting as one; 0 when `to` is not after `from`. The period
// of a transfer project: what remains of the holding's project.
int monthsBetween(std::int64_t from, std::int64_t to);

// Whether the transfer project's seller still holds, on offer, the `cents`
// a bid asks for. False for a project that is no transfer.
bool canSell(SandboxStore& store, const projects::Project& transfer, std::int64_t cents);

// Settles a bid of `cents` in the transfer project, inside the bid's
// transaction and after the buyer has paid and been given his holding: the
// seller's holding and offer shrink, he is credited and pays the fee, and a
// sold-out transfer ends the offer and starts running.
// False (the bid's transaction is then given up) when the sale cannot be
// settled.
bool settleSale(SandboxStore& store, projects::Project& transfer, std::int64_t cents);

}  // namespace sandbox::transfers
