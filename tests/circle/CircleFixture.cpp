/*
 * Builds canned server answers for the circle tests and prepares the client for them. listAnswer
 * puts a return code and a row count ahead of the rows, while moment and moments make moment
 * records with escaped texts. SetUp registers recording screens under the class names of other
 * subsystems the circle opens, and openCircleTab logs in if asked, starts the client and taps the
 * circle's tab. opened then reads the top screen back as one of those recording screens.
 */
#include "CircleFixture.h"

#include "shell/start/MainViewController.h"
#include "support/ui/Driver.h"

namespace circletest {

// Element 0 holds the return code and element 1 the row count, then the rows follow; two rows give
// a four-element array.
sys::Value listAnswer(const std::vector<sys::Value>& rows, int code) {
  sys::Value answer = sys::Value::array({{{"returnCode", code}}});
  answer.push_back({{"number", rows.size()}});
  for (const auto& row : rows) answer.push_back(row);
  return answer;
}

sys::Value moment(long long momentId, long long userId, const std::string& content,
                  long long projectId, const sys::Value& projectType) {
  return {{"momentId", momentId},
          {"userId", userId},
          {"userName", "member" + std::to_string(userId)},
          {"headImg", ""},
          {"projectId", projectId},
          {"projectType", projectType},
          {"type", 13},
          {"title", "Pellion \\u5408\\u4f5c"},
          {"content", content},
          {"key1", "\\u51c0\\u503c"},
          {"key2", "k2"},
          {"key3", "k3"},
          {"value1", "1.08\\u5143"},
          {"value2", "v2"},
          {"value3", "v3"},
          {"shareTime", "2016-03-18 09:30:00"}};
}

std::vector<sys::Value> moments(long long firstId, int count) {
  std::vector<sys::Value> rows;
  // Ids run from firstId to firstId + count - 1, each by member 10002, so none belongs to the
  // member logged in by openCircleTab.
  for (int i = 0; i < count; ++i) rows.push_back(moment(firstId + i, 10002));
  return rows;
}

void CircleFixture::SetUp() {
  support::ClientFixture::SetUp();
  // Stands in for the screens of other subsystems the circle opens.
  support::registerStandIns({"DetailViewController", "HomePageController", "ProfileViewController",
                             "MyAttentionViewController", "ORVOConversationListViewController"});
}

void CircleFixture::openCircleTab(bool loggedIn) {
  // With loggedIn false no login happens, and the client starts as a visitor.
  if (loggedIn) logIn("tok-10001", 10001, "13800000001");
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  auto shell = rootAs<haldren::MainViewController>();
  // The tab button at index 2 opens the circle; on failure the driver's last error is printed.
  ASSERT_TRUE(ui::testing::tap(shell->tabButtons().at(2))) << ui::testing::lastError();
}

std::shared_ptr<OpenedScreen> CircleFixture::opened(const std::string& className) {
  auto screen = std::dynamic_pointer_cast<OpenedScreen>(topScreen());
  // Null unless the top screen is a recording screen opened under className.
  if (!screen || screen->openedClass() != className) return nullptr;
  return screen;
}

}  // namespace circletest
