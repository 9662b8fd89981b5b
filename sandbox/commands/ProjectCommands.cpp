// Commands about projects: the lists, the detail and the members' holdings.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/CommandRegistry.h"
#include "commands/Paging.h"
#include "platform/foundation/Settings.h"
#include "shared/command/ReturnCodes.h"
#include "shared/rules/BidRules.h"
#include "store/AccountStore.h"
#include "store/Ledger.h"
#include "store/ProjectCatalogue.h"
#include "store/Transfers.h"

namespace sandbox {
namespace {

constexpr int kBalance = '1';    // amountType: pays from the balance
constexpr int kLoanFunds = '0';  // amountType: pays from loan funds

// secondDic: token, userId, shareType, [shareId], sts, page, size,
// [projectType]. The member's own holdings only: a shareId naming another
// member is refused (holdings are private). Rows from element 2, newest
// holding first.
//
// A holding's row carries the member's stake in `actualAmount` and
// `leftAmount` (what he holds, what of it he may offer: his investments,
// the transfer page and the repayment plan read them so). A shareId asks
// for his page (his home page sends it): there each row is a project he
// takes part in, drawn as the square draws it, so its amounts are the
// project's and it shows the share of the project still open.
sys::Value userParticipateProjectList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const sys::Value* shareId = sys::find(request.secondDic, "shareId");
  if (shareId && sys::integerValue(*shareId) != *member) return answer(returncode::kNoRight);
  auto page = pageOf(request.secondDic);
  if (!page) return answer(returncode::kBadParameter);
  const sys::Value* sts = sys::find(request.secondDic, "sts");
  const sys::Value* projectType = sys::find(request.secondDic, "projectType");

  std::vector<sys::Value> rows;
  for (const auto& holding : projects::holdingsOf(request.store, *member)) {
    auto project = projects::find(request.store, holding.projectId);
    if (!project) continue;
    if (!projects::typeMatches(projectType, project->projectType)) continue;
    const sys::Value projectRow =
        shareId ? projects::publicRow(request.store, *project) : sys::Value();
    for (const auto& part : projects::holdingParts(holding)) {
      if (!projects::stateMatches(sts, projects::stateOf(part, *project))) continue;
      sys::Value row = projects::holdingRow(request.store, part, *project);
      if (shareId) {
        for (const char* key : {"actualAmount", "leftAmount"}) {
          if (const sys::Value* value = sys::find(projectRow, key)) {
            row[key] = *value;
          } else {
            row.erase(key);
          }
        }
      }
      rows.push_back(std::move(row));
    }
  }
  return pagedAnswer(rows, *page);
}

// secondDic: token, userId, shareType, [shareId], sts, page, size,
// [projectType]. The projects `shareId` (default: the member) started; any
// member's are public. Rows from element 2, newest project first.
sys::Value userInitiateProjectList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  std::int64_t initiator = *member;
  if (const sys::Value* shareId = sys::find(request.secondDic, "shareId")) {
    initiator = sys::integerValue(*shareId);
    if (!request.store.memberExists(initiator)) return answer(returncode::kNoSuchMember);
  }
  auto page = pageOf(request.secondDic);
  if (!page) return answer(returncode::kBadParameter);
  const sys::Value* sts = sys::find(request.secondDic, "sts");
  const sys::Value* projectType = sys::find(request.secondDic, "projectType");

  std::vector<sys::Value> rows;
  for (const auto& project : projects::initiatedBy(request.store, initiator)) {
    if (!projects::stateMatches(sts, project.sts)) continue;
    if (!projects::typeMatches(projectType, project.projectType)) continue;
    rows.push_back(projects::publicRow(request.store, project));
  }
  return pagedAnswer(rows, *page);
}

// The members `member` follows (the circle's follows table, which every
// store the sandbox opens holds: its area makes it).
std::vector<std::int64_t> followed(SandboxStore& store, std::int64_t member) {
  std::vector<std::int64_t> ids;
  for (auto statement =
           store.database().query("SELECT followedId FROM follows WHERE followerId = ?", {member});
       statement.step();)
    ids.push_back(statement.integer(0));
  return ids;
}

// secondDic: page, size. The platform's projects, newest first, for anyone
// (no session needed). Rows from element 2.
sys::Value grandProjectList(CommandRequest& request) {
  auto page = pageOf(request.secondDic);
  if (!page) return answer(returncode::kBadParameter);
  std::vector<sys::Value> rows;
  for (const auto& project : projects::all(request.store)) {
    rows.push_back(projects::publicRow(request.store, project));
  }
  return pagedAnswer(rows, *page);
}

// secondDic: token, userId, shareType, sts, page, size. The projects the
// members the member follows started, newest first, filtered by `sts`.
// Rows from element 2.
sys::Value momentAvailableProjectList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto page = pageOf(request.secondDic);
  if (!page) return answer(returncode::kBadParameter);
  const sys::Value* sts = sys::find(request.secondDic, "sts");
  const std::vector<std::int64_t> friends = followed(request.store, *member);
  std::vector<sys::Value> rows;
  for (const auto& project : projects::all(request.store)) {
    if (!project.initiatorId) continue;
    bool isFriend = false;
    for (std::int64_t id : friends) isFriend = isFriend || id == *project.initiatorId;
    if (!isFriend || !projects::stateMatches(sts, project.sts)) continue;
    rows.push_back(projects::publicRow(request.store, project));
  }
  return pagedAnswer(rows, *page);
}

// secondDic: empty. Element 1: the project offered for immediate
// investment; only the header when there is none.
sys::Value buyNowAvailableProjectList(CommandRequest& request) {
  for (const auto& project : projects::all(request.store)) {
    const sys::Value* flag = sys::find(project.record, "buyNow");
    if (flag && sys::boolValue(*flag)) {
      return answer(0, projects::publicRow(request.store, project));
    }
  }
  return answer(0);
}

// secondDic: token, userId, projectType, projectId. A visitor sends the
// empty token and userId 0; a token that is given must be valid. Element 1:
// the project, with the member's stake in it (`investAmount`,
// `totalFixedProfit`; 0 for a visitor or a member without a stake). A
// projectType that is not the project's: 15, as for an unknown project.
sys::Value projectDetail(CommandRequest& request) {
  std::optional<std::int64_t> member;
  const auto token = sys::stringAt(request.secondDic, "token");
  const sys::Value* userId = sys::find(request.secondDic, "userId");
  const bool visitor = (!token || token->empty()) && (!userId || sys::integerValue(*userId) == 0);
  if (!visitor) {
    member = request.sessionMember();
    if (!member) return answer(returncode::kSessionExpired);
  }
  const sys::Value* projectId = sys::find(request.secondDic, "projectId");
  if (!projectId) return answer(returncode::kBadParameter);
  auto project = projects::find(request.store, sys::integerValue(*projectId));
  if (!project) return answer(returncode::kNoSuchProject);
  if (const sys::Value* type = sys::find(request.secondDic, "projectType")) {
    if (sys::integerValue(*type) != project->projectType) return answer(returncode::kNoSuchProject);
  }
  sys::Value row = projects::publicRow(request.store, *project);
  // The borrower as the bid and its success page name him: the real name,
  // the real-name state, and the login number with its middle hidden.
  if (project->initiatorId) {
    if (auto initiator = request.store.memberRecord(*project->initiatorId)) {
      row["realName"] = initiator->value("realName", sys::Value());
      row["isCheck"] = initiator->value("isCheck", sys::Value());
      std::string mobile = initiator->value("mobileNbr", std::string());
      if (mobile.size() == 11) mobile.replace(3, 4, "****");
      row["mobileNbr"] = mobile;
    }
  }
  row["investAmount"] = 0;
  row["totalFixedProfit"] = 0;
  if (member) {
    if (auto stake = projects::holding(request.store, *member, project->projectId)) {
      row["investAmount"] = projects::moneyNumber(stake->investCents);
      if (const sys::Value* profit = sys::find(stake->record, "totalFixedProfit")) {
        row["totalFixedProfit"] = *profit;
      }
    }
  }
  return answer(0, std::move(row));
}

// The least bid and the step of a product line, in cents: the controlLine
// figure for lines 1, 3, 5 and 6, the settings for the others.
std::pair<std::int64_t, std::int64_t> bidLimits(SandboxStore& store, int projectType) {
  const auto keys = haldren::rules::bidLimitKeys(projectType);
  if (!keys) {
    const auto& settings = sys::Settings::current();
    return {settings.otherInvestLeast * 100, settings.otherInvestUnit * 100};
  }
  const sys::Value limits = store.figure("controlLine").value_or(sys::Value::object());
  const sys::Value* least = sys::find(limits, keys->least);
  const sys::Value* unit = sys::find(limits, keys->unit);
  return {least ? sys::integerValue(*least) * 100 : 0, unit ? sys::integerValue(*unit) * 100 : 0};
}

// Whether loan funds may pay into the project: a raising Corvix or Pellion
// project, and the member has loan funds waiting.
bool loanFundsAvailable(SandboxStore& store, std::int64_t member,
                        const projects::Project& project) {
  return project.sts == projects::kRaising &&
         (project.projectType == 1 || project.projectType == 3) &&
         ledger::figure(store, member, "loanAmount") > 0;
}

// isLoanAmountAvailable 10001: token, userId, projectId, projectType.
// Element 1: isLoanAmountAvailable "1" or "0".
sys::Value isLoanAmountAvailable(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const sys::Value* projectId = sys::find(request.secondDic, "projectId");
  auto project =
      projectId ? projects::find(request.store, sys::integerValue(*projectId)) : std::nullopt;
  if (!project) return answer(returncode::kNoSuchProject);
  sys::Value flag = sys::Value::object();
  flag["isLoanAmountAvailable"] = loanFundsAvailable(request.store, *member, *project) ? "1" : "0";
  return answer(0, std::move(flag));
}

// participateProject: token, userId, projectId, projectType, amount (whole
// yuan, text), amountType ('1' balance, '0' loan funds), drawPswd (MD5 hex).
// Checked here, whatever the client checked: a verified member (else 14),
// the payment password (1012), a raising project of another member open for
// bids (13; the member's own: 14), an amount above 0, of at least the least
// bid and a multiple of the step of its line, not beyond what is still open
// (12), and enough money in the chosen source (11). Then, in one
// transaction: the balance (or the loan funds) falls with an investment row
// (orderType 9), the invested total grows, the project's raised amount
// rises, and the holding and the bid are recorded. A bid in a transfer
// project buys shares the seller still offers, and settles the sale (see
// Transfers.h).
sys::Value participateProject(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  if (!account::isVerified(request.store, *member)) return answer(returncode::kNoRight);
  if (const int refusal = account::drawPasswordRefusal(
          request.store, *member, sys::stringAt(request.secondDic, "drawPswd").value_or(""),
          returncode::kWrongPayPassword)) {
    return answer(refusal);
  }

  const sys::Value* projectId = sys::find(request.secondDic, "projectId");
  auto project =
      projectId ? projects::find(request.store, sys::integerValue(*projectId)) : std::nullopt;
  if (!project) return answer(returncode::kNotInvestable);
  const sys::Value* type = sys::find(request.secondDic, "projectType");
  if (!type || sys::integerValue(*type) != project->projectType)
    return answer(returncode::kNotInvestable);
  if (project->initiatorId && *project->initiatorId == *member) return answer(returncode::kNoRight);
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const sys::Value* begin = sys::find(project->record, "raiseBeginTime");
  const sys::Value* end = sys::find(project->record, "raiseEndTime");
  if (project->sts != projects::kRaising || !begin || !end || now < projects::secondsOf(*begin) ||
      now > projects::secondsOf(*end)) {
    return answer(returncode::kNotInvestable);
  }

  // The amount: whole yuan as digits.
  const auto amountText = sys::stringAt(request.secondDic, "amount");
  if (!amountText || amountText->size() > 12 || !sys::isDigits(*amountText)) {
    return answer(returncode::kAmountOutOfRange);
  }
  const std::int64_t cents = std::stoll(*amountText) * 100;
  const auto [least, unit] = bidLimits(request.store, project->projectType);
  const std::int64_t open = projects::amountCents(*project, "applyAmount") -
                            projects::amountCents(*project, "actualAmount");
  if (cents <= 0 || cents < least || unit <= 0 || cents % unit != 0 || cents > open) {
    return answer(returncode::kAmountOutOfRange);
  }

  // A transfer sells shares its seller still has on offer.
  if (project->projectType == transfers::kTransferLine &&
      !transfers::canSell(request.store, *project, cents)) {
    return answer(returncode::kNotInvestable);
  }

  const sys::Value* amountType = sys::find(request.secondDic, "amountType");
  const long long source = amountType ? sys::integerValue(*amountType) : 0;
  if (source != kBalance && source != kLoanFunds) return answer(returncode::kBadParameter);

  Transaction transaction(request.store.database());
  ledger::Movement movement;
  movement.userId = *member;
  movement.orderType = 9;
  movement.amountCents = cents;
  movement.projectId = project->projectId;
  movement.projectType = std::to_string(project->projectType);
  movement.extra = {{"projectName", project->record.value("projectName", sys::Value(""))}};
  if (source == kBalance) {
    movement.balanceDelta = -cents;
  } else {
    if (!loanFundsAvailable(request.store, *member, *project) ||
        ledger::figure(request.store, *member, "loanAmount") < cents) {
      return answer(returncode::kBalanceTooLow);
    }
    ledger::addToFigure(request.store, *member, "loanAmount", -cents);
  }
  if (!ledger::post(request.store, movement)) return answer(returncode::kBalanceTooLow);
  ledger::addToFigure(request.store, *member, "totalInvest", cents);
  const bool first = projects::addToHolding(request.store, *member, project->projectId, cents,
                                            static_cast<int>(source));
  projects::raise(request.store, *project, cents, first);
  projects::recordBid(request.store, *member, project->projectId, cents, static_cast<int>(source));
  if (project->projectType == transfers::kTransferLine &&
      !transfers::settleSale(request.store, *project, cents)) {
    return answer(returncode::kNotInvestable);
  }
  transaction.commit();
  return answer(0);
}

// projectInvestorsList: projectType, projectId, type. Rows from element 1,
// newest bid first: amountType, investAmount, investTime, userId, userName,
// isZombieAccount. No session needed: the records are the project's.
sys::Value projectInvestorsList(CommandRequest& request) {
  const sys::Value* projectId = sys::find(request.secondDic, "projectId");
  auto project =
      projectId ? projects::find(request.store, sys::integerValue(*projectId)) : std::nullopt;
  if (!project) return answer(returncode::kNoSuchProject);
  sys::Value result = answer(0);
  for (const auto& bid : projects::bidsOf(request.store, project->projectId)) {
    auto member = request.store.memberRecord(bid.userId, false);
    sys::Value row = sys::Value::object();
    row["amountType"] = bid.amountType;
    row["investAmount"] = projects::moneyNumber(bid.cents);
    row["investTime"] = projects::timeText(bid.time);
    row["userId"] = bid.userId;
    row["userName"] = member ? member->value("userName", sys::Value("")) : sys::Value("");
    row["isZombieAccount"] = 0;
    result.push_back(std::move(row));
  }
  return result;
}

const CommandRegistration participateListRegistration(haldren::Command::userParticipateProjectList,
                                                      userParticipateProjectList);
const CommandRegistration initiateListRegistration(haldren::Command::userInitiateProjectList,
                                                   userInitiateProjectList);
const CommandRegistration grandListRegistration(haldren::Command::grandProjectList,
                                                grandProjectList);
const CommandRegistration friendsListRegistration(haldren::Command::momentAvailableProjectList,
                                                  momentAvailableProjectList);
const CommandRegistration buyNowRegistration(haldren::Command::buyNowAvailableProjectList,
                                             buyNowAvailableProjectList);
const CommandRegistration detailRegistration(haldren::Command::projectDetail, projectDetail);
const CommandRegistration loanRegistration(haldren::Command::isLoanAmountAvailable,
                                           isLoanAmountAvailable);
const CommandRegistration participateRegistration(haldren::Command::participateProject,
                                                  participateProject);
const CommandRegistration investorsRegistration(haldren::Command::projectInvestorsList,
                                                projectInvestorsList);

}  // namespace
}  // namespace sandbox
