#pragma once
// The sandbox's projects and the members' holdings in them, shared by every
// command that reads or changes them (lists, detail, bids, transfers).
//
//   projects (core table)   the catalogue; `record` is the stored project
//   holdings(holdingId PRIMARY KEY, userId -> members, projectId -> projects,
//            sts, investCents, record)
//       one row per member and project; `sts` is the holding's own state when
//       it differs from the project's (51 while offered for transfer), NULL
//       otherwise; `record` holds the holding's own figures (investTime,
//       amountType, fixedProfit, totalFixedProfit, floatProfit, profitDate,
//       curShare)
//   bids(bidId PRIMARY KEY, userId, projectId, amountCents, amountType, bidTime)
//       every investment made, as the investor records list them; the
//       seed's holdings count as one bid each
//
// Times in stored records are either fixed texts "yyyy-MM-dd HH:mm:ss" or
// numbers: seconds from the moment this sandbox process started, so that the
// sample raises stay open whenever the sandbox runs. Records leave the
// sandbox with every time as text.
//
// Rows as the lists answer them: the project's record without the sandbox's
// own keys (initiatorId, buyNow), with `leftAmount` worked out from
// `applyAmount` and `actualAmount`, and the initiator as `userId`,
// `userName`, `headImg` and `historyProject`. A holding row adds the
// holding's figures, its `investAmount` and its state, and the initiator's
// `realName` (the borrower the holding page shows).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "store/SandboxStore.h"

namespace sandbox::projects {

// Character codes of the project states.
inline constexpr int kStopped = 48;          // '0' stopped or history
inline constexpr int kRunning = 49;          // '1'
inline constexpr int kRaising = 50;          // '2'
inline constexpr int kUnderReview = 51;      // '3' (a holding: offered for transfer)
inline constexpr int kSettled = 52;          // '4'
inline constexpr int kReviewOrRaising = 53;  // '5'
inline constexpr int kAnyState = 37;         // '%' asks a list for every state

// The moment the sandbox process started (seconds since 1970).
std::int64_t startTime();
// Seconds since 1970 of a stored time (an offset from startTime() or a text
// "yyyy-MM-dd HH:mm:ss" in local time); 0 for anything unreadable.
std::int64_t secondsOf(const sys::Value& time);
// Local "yyyy-MM-dd HH:mm:ss" of seconds since 1970.
std::string timeText(std::int64_t seconds);

struct Project {
  std::int64_t projectId = 0;
  int projectType = 0;
  int sts = 0;
  std::optional<std::int64_t> initiatorId;
  sys::Value record;  // as stored (times possibly offsets)
};

std::optional<Project> find(SandboxStore& store, std::int64_t projectId);
// Every project, newest (highest projectId) first.
std::vector<Project> all(SandboxStore& store);
// Projects `initiatorId` started, newest first.
std::vector<Project> initiatedBy(SandboxStore& store, std::int64_t initiatorId);
// Writes `project` back (its state and record).
void save(SandboxStore& store, const Project& project);

// Exact cents of the project's `applyAmount`, `actualAmount`, `marginAmount`.
std::int64_t amountCents(const Project& project, const char* key);

// The project's row as the lists and the detail answer it.
sys::Value publicRow(SandboxStore& store, const Project& project);

// A state filter of a list command: `sts` absent or 37 takes every state.
bool stateMatches(const sys::Value* wanted, int state);
// A product-line filter: absent, "0" or 0 takes every line.
bool typeMatches(const sys::Value* wanted, int projectType);

struct Holding {
  std::int64_t holdingId = 0;
  std::int64_t userId = 0;
  std::int64_t projectId = 0;
  std::optional<int> sts;  // own state, when it differs from the project's
  std::int64_t investCents = 0;
  sys::Value record;
  // The whole stake as invested, when this is the running part of a holding
  // offered in part (investCents is then what is held outside the offer).
  std::optional<std::int64_t> investedCents;
};

// The member's holdings, newest first.
std::vector<Holding> holdingsOf(SandboxStore& store, std::int64_t userId);
std::optional<Holding> holding(SandboxStore& store, std::int64_t userId, std::int64_t projectId);
// The state a holding shows: its own, else its project's.
int stateOf(const Holding& holding, const Project& project);
// The holding's row: the project's public row with the holding's figures.
sys::Value holdingRow(SandboxStore& store, const Holding& holding, const Project& project);

// Writes the holding back (its own state, amount and record); a holding of
// nothing left is removed.
void saveHolding(SandboxStore& store, const Holding& holding);

// Cents of a running holding offered for transfer in part (its record's
// `offeredCents`); 0 when none is (an offer of the whole holding puts the
// holding itself on offer, state 51).
std::int64_t offeredCents(const Holding& holding);
// The holding as its lists show it: one part, or, while part of it is on
// offer, the part that keeps running and the part on offer (state 51).
std::vector<Holding> holdingParts(const Holding& holding);

// Adds a bid of `cents` to the member's holding in the project (made when
// absent): the invested amount grows and the investment time becomes now.
// Returns whether the member held nothing in it before.
bool addToHolding(SandboxStore& store, std::int64_t userId, std::int64_t projectId,
                  std::int64_t cents, int amountType);

struct Bid {
  std::int64_t userId = 0;
  std::int64_t cents = 0;
  int amountType = 0;
  std::int64_t time = 0;  // seconds since 1970
};
// The bids made in a project, newest first.
std::vector<Bid> bidsOf(SandboxStore& store, std::int64_t projectId);
// Records one bid (the investor records read them).
void recordBid(SandboxStore& store, std::int64_t userId, std::int64_t projectId, std::int64_t cents,
               int amountType);

// Adds a bid's `cents` to the project's raised amount; a first bid of the
// member also counts one more participant.
void raise(SandboxStore& store, Project& project, std::int64_t cents, bool newParticipant);

// A money figure for an answer: a whole number of yuan as an integer, else
// a number with its cents (3000, 12.5).
sys::Value moneyNumber(std::int64_t cents);

}  // namespace sandbox::projects
