// Commands about projects: the lists, the detail and the members' holdings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "ProjectCatalogue.h"

namespace sandbox {
namespace {

// Return codes of these commands.
constexpr int kSessionExpired = 1;
constexpr int kNoSuchMember = 3;
constexpr int kNoRight = 14;
constexpr int kNoSuchProject = 15;
constexpr int kBadParameter = 16;

constexpr std::int64_t kMaxPageSize = 100;

struct Page {
  std::int64_t number = 1;
  std::int64_t size = 10;
};

// `page` from 1 and `size` from 1 to 100; absent ones take 1 and 10.
std::optional<Page> pageOf(const sys::Value& secondDic) {
  Page page;
  if (const sys::Value* number = sys::find(secondDic, "page")) {
    page.number = sys::integerValue(*number);
  }
  if (const sys::Value* size = sys::find(secondDic, "size")) page.size = sys::integerValue(*size);
  if (page.number < 1 || page.size < 1 || page.size > kMaxPageSize) return std::nullopt;
  return page;
}

// [header, {"number": rows in this page, "totalNumber": rows of the query},
// rows of the page...]: the rows start at element 2.
sys::Value pagedAnswer(const std::vector<sys::Value>& rows, const Page& page) {
  sys::Value result = answer(0, sys::Value::object());
  const auto first = static_cast<std::size_t>((page.number - 1) * page.size);
  for (std::size_t i = first; i < rows.size() && i < first + static_cast<std::size_t>(page.size);
       ++i) {
    result.push_back(rows[i]);
  }
  result[1]["number"] = result.size() - 2;
  result[1]["totalNumber"] = rows.size();
  return result;
}

// secondDic: token, userId, shareType, [shareId], sts, page, size,
// [projectType]. The member's own holdings only: a shareId naming another
// member is refused (holdings are private). Rows from element 2, newest
// holding first.
sys::Value userParticipateProjectList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  if (const sys::Value* shareId = sys::find(request.secondDic, "shareId")) {
    if (sys::integerValue(*shareId) != *member) return answer(kNoRight);
  }
  auto page = pageOf(request.secondDic);
  if (!page) return answer(kBadParameter);
  const sys::Value* sts = sys::find(request.secondDic, "sts");
  const sys::Value* projectType = sys::find(request.secondDic, "projectType");

  std::vector<sys::Value> rows;
  for (const auto& holding : projects::holdingsOf(request.store, *member)) {
    auto project = projects::find(request.store, holding.projectId);
    if (!project) continue;
    if (!projects::stateMatches(sts, projects::stateOf(holding, *project))) continue;
    if (!projects::typeMatches(projectType, project->projectType)) continue;
    rows.push_back(projects::holdingRow(request.store, holding, *project));
  }
  return pagedAnswer(rows, *page);
}

// secondDic: token, userId, shareType, [shareId], sts, page, size,
// [projectType]. The projects `shareId` (default: the member) started; any
// member's are public. Rows from element 2, newest project first.
sys::Value userInitiateProjectList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  std::int64_t initiator = *member;
  if (const sys::Value* shareId = sys::find(request.secondDic, "shareId")) {
    initiator = sys::integerValue(*shareId);
    if (!request.store.memberExists(initiator)) return answer(kNoSuchMember);
  }
  auto page = pageOf(request.secondDic);
  if (!page) return answer(kBadParameter);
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

// The members `member` follows (the circle's follows table). A sandbox
// built without the circle has no follows: every other member counts as a
// friend there.
std::vector<std::int64_t> followed(SandboxStore& store, std::int64_t member) {
  std::vector<std::int64_t> ids;
  Database& db = store.database();
  const bool hasFollows = db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                   {std::string("follows")})
                              .step();
  auto statement = hasFollows
                       ? db.query("SELECT followedId FROM follows WHERE followerId = ?", {member})
                       : db.query("SELECT userId FROM members WHERE userId <> ?", {member});
  while (statement.step()) ids.push_back(statement.integer(0));
  return ids;
}

// secondDic: page, size. The platform's projects, newest first, for anyone
// (no session needed). Rows from element 2.
sys::Value grandProjectList(CommandRequest& request) {
  auto page = pageOf(request.secondDic);
  if (!page) return answer(kBadParameter);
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
  if (!member) return answer(kSessionExpired);
  auto page = pageOf(request.secondDic);
  if (!page) return answer(kBadParameter);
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
    if (!member) return answer(kSessionExpired);
  }
  const sys::Value* projectId = sys::find(request.secondDic, "projectId");
  if (!projectId) return answer(kBadParameter);
  auto project = projects::find(request.store, sys::integerValue(*projectId));
  if (!project) return answer(kNoSuchProject);
  if (const sys::Value* type = sys::find(request.secondDic, "projectType")) {
    if (sys::integerValue(*type) != project->projectType) return answer(kNoSuchProject);
  }
  sys::Value row = projects::publicRow(request.store, *project);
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

}  // namespace
}  // namespace sandbox
