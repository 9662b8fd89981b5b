// Offering a holding for transfer: whether the member may offer it, and the
// offer itself, which opens a transfer project (product line 2) that other
// members can bid in.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "Bounds.h"
#include "commands/CommandRegistry.h"
#include "platform/foundation/JsonText.h"
#include "shared/command/ReturnCodes.h"
#include "store/AccountStore.h"
#include "store/ProjectCatalogue.h"
#include "store/Transfers.h"

namespace sandbox {
namespace {

using transfers::kTransferLine;
constexpr std::int64_t kRaiseSeconds = 7 * 86400;

struct Offerable {
  projects::Project project;
  projects::Holding holding;
};

// The holding of the member in `projectId`, when he may offer it: he holds
// it, its project runs, it is not on offer already and is no transfer itself.
// Otherwise the code that refuses it.
std::variant<Offerable, int> offerable(CommandRequest& request, std::int64_t member,
                                       const sys::Value* projectIdValue) {
  if (!projectIdValue) return returncode::kBadParameter;
  const std::int64_t projectId = sys::integerValue(*projectIdValue);
  auto project = projects::find(request.store, projectId);
  if (!project) return returncode::kNoSuchProject;
  auto holding = projects::holding(request.store, member, projectId);
  if (!holding) return returncode::kNoRight;
  if (project->projectType == kTransferLine) return returncode::kTransferOfTransfer;
  if (holding->sts == projects::kUnderReview || projects::offeredCents(*holding) > 0) {
    return returncode::kAlreadyOffered;
  }
  if (projects::stateOf(*holding, *project) != projects::kRunning)
    return returncode::kNotTransferable;
  return Offerable{*project, *holding};
}

// The ceiling of an offered rate, in percent: the holding's rate as a
// percentage of two decimals, plus 4 points for product lines 5 and 6 and for
// projects without a dividend, else 2, plus 1.
double rateCap(const projects::Project& project) {
  const double rate =
      static_cast<double>(sys::floatValue(project.record.value("yearRate", sys::Value("0"))));
  const int line = project.projectType;
  const bool dividend = sys::doubleValue(project.record.value("shareRate", sys::Value("0"))) != 0;
  const int margin = (line == 5 || line == 6) ? 4 : (dividend ? 2 : 4);
  return std::round(rate * 10000) / 100 + margin + 1;
}

std::optional<std::int64_t> wholeNumberOf(const sys::Value& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  if (text.empty() || text.size() > 12) return std::nullopt;
  for (unsigned char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoll(text);
}

std::optional<double> decimalFraction(const sys::Value& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  std::size_t used = 0;
  try {
    const double parsed = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// secondDic: token, userId, projectId, projectType. 0 when the member may
// offer the holding for transfer.
sys::Value isUserCanInitTransferProject(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto result = offerable(request, *member, sys::find(request.secondDic, "projectId"));
  if (const int* code = std::get_if<int>(&result)) return answer(*code);
  return answer(0);
}

// secondDic: token, userId, drawPswd (upper-case MD5), relateProjectId,
// projectName (percent-escaped), yearRate (a fraction, "%f"), transferAmount
// (shares: a multiple of 100, at most the holding). Opens the transfer
// project and puts the shares on offer (51): the whole holding, or the part
// offered while the rest keeps running. Bids in the transfer project sell
// them (Transfers.h); once all are sold, the rest may be offered.
sys::Value initiateTransferProject(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const sys::Value& in = request.secondDic;
  if (!account::isVerified(request.store, *member)) return answer(returncode::kNotVerified);
  if (!account::hasDrawPassword(request.store, *member)) return answer(returncode::kNoPayRight);
  if (const int refusal = account::drawPasswordRefusal(request.store, *member,
                                                       sys::stringAt(in, "drawPswd").value_or(""),
                                                       returncode::kWrongPayPassword)) {
    return answer(refusal);
  }
  auto result = offerable(request, *member, sys::find(in, "relateProjectId"));
  if (const int* code = std::get_if<int>(&result)) return answer(*code);
  const Offerable& offer = std::get<Offerable>(result);

  const sys::Value* amountValue = sys::find(in, "transferAmount");
  const auto shares = amountValue ? wholeNumberOf(*amountValue) : std::nullopt;
  if (!shares || *shares <= 0 || *shares % 100 != 0) return answer(returncode::kBadParameter);
  if (*shares * 100 > offer.holding.investCents) return answer(returncode::kAmountOutOfRange);

  const sys::Value* rateValue = sys::find(in, "yearRate");
  const auto rate = rateValue ? decimalFraction(*rateValue) : std::nullopt;
  if (!rate || *rate <= 0 || *rate * 100 > rateCap(offer.project) + 1e-6) {
    return answer(returncode::kBadRate);
  }
  const auto name = unescapedText(in, "projectName");
  if (!name || name->empty() || name->size() > bounds::kMostTransferNameBytes)
    return answer(returncode::kBadParameter);

  Database& db = request.store.database();
  std::int64_t projectId = 1;
  {
    // The read ends before the write (see SandboxStore::createMember).
    auto last = db.query("SELECT COALESCE(MAX(projectId), 0) FROM projects");
    if (last.step()) projectId += last.integer(0);
  }
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const sys::Value& original = offer.project.record;
  sys::Value project = sys::Value::object();
  project["projectId"] = projectId;
  project["projectName"] = *name;
  project["projectType"] = std::to_string(kTransferLine);
  project["productId"] = original.value("productId", sys::Value(0));
  // The buyer holds what remains of the original's period, not all of it.
  const std::int64_t originalEnd =
      projects::secondsOf(original.value("projectEndTime", sys::Value(0)));
  project["projectPeriod"] = transfers::monthsBetween(now, originalEnd);
  char rateText[32];
  std::snprintf(rateText, sizeof rateText, "%.4f", *rate);
  project["yearRate"] = rateText;
  project["shareRate"] = "0";
  project["applyAmount"] = std::to_string(*shares);
  project["actualAmount"] = "0";
  project["raiseBeginTime"] = projects::timeText(now);
  project["raiseEndTime"] = projects::timeText(now + kRaiseSeconds);
  project["projectBeginTime"] = projects::timeText(now + kRaiseSeconds);
  project["projectEndTime"] = projects::timeText(originalEnd);
  project["projectParticipateUsers"] = 0;
  project["relateProjectId"] = offer.project.projectId;
  project["sts"] = projects::kRaising;
  project["initiatorId"] = *member;

  Transaction transaction(db);
  db.run(
      "INSERT INTO projects (projectId, projectType, sts, initiatorId, record) "
      "VALUES (?, ?, ?, ?, ?)",
      {projectId, static_cast<std::int64_t>(kTransferLine),
       static_cast<std::int64_t>(projects::kRaising), *member,
       sys::JsonText::writeCompact(project).value_or("{}")});
  // The whole holding goes on offer; of a part, only that part: the rest
  // keeps running (and stays in the repayment plan).
  if (*shares * 100 == offer.holding.investCents) {
    db.run("UPDATE holdings SET sts = ? WHERE holdingId = ?",
           {static_cast<std::int64_t>(projects::kUnderReview), offer.holding.holdingId});
  } else {
    sys::Value record = offer.holding.record;
    record["offeredCents"] = *shares * 100;
    db.run("UPDATE holdings SET record = ? WHERE holdingId = ?",
           {sys::JsonText::writeCompact(record).value_or("{}"), offer.holding.holdingId});
  }
  transaction.commit();
  return answer(0);
}

const CommandRegistration canTransferRegistration(haldren::Command::isUserCanInitTransferProject,
                                                  isUserCanInitTransferProject);
const CommandRegistration transferRegistration(haldren::Command::initiateTransferProject,
                                               initiateTransferProject);

}  // namespace
}  // namespace sandbox
