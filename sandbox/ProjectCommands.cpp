// Commands about projects: the lists, the detail and the members' holdings.
#include <cstdint>
#include <optional>
#include <vector>

#include "CommandRegistry.h"
#include "ProjectCatalogue.h"

namespace sandbox {
namespace {

// Return codes of these commands.
constexpr int kSessionExpired = 1;
constexpr int kNoSuchMember = 3;
constexpr int kNoRight = 14;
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

const CommandRegistration participateListRegistration(haldren::Command::userParticipateProjectList,
                                                      userParticipateProjectList);
const CommandRegistration initiateListRegistration(haldren::Command::userInitiateProjectList,
                                                   userInitiateProjectList);

}  // namespace
}  // namespace sandbox
