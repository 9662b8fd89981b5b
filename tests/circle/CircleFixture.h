#pragma once
// The client started with member 10001 logged in, on the circle tab, with
// helpers for the moments and the show-off answers. Screens of other
// subsystems that the circle opens by class name (the project detail, the
// member pages) are recorded with the properties they were opened with.
#include <memory>
#include <string>
#include <vector>

#include "support/ClientFixture.h"
#include "support/OpenedScreen.h"

namespace circletest {

using support::OpenedScreen;

// [{"returnCode": code}, element1, rows...].
sys::Value listAnswer(const std::vector<sys::Value>& rows, int code = 0);
// A moment row of member `userId`.
sys::Value moment(long long momentId, long long userId, const std::string& content = "好",
                  long long projectId = 2002, const sys::Value& projectType = "3");
// `count` moments numbered from `firstId`, of member 10002.
std::vector<sys::Value> moments(long long firstId, int count);

class CircleFixture : public support::ClientFixture {
 protected:
  void SetUp() override;

  // Logs 10001 in, starts the client and selects the circle tab.
  void openCircleTab(bool loggedIn = true);
  // The stand-ins of `className` opened so far.
  std::shared_ptr<OpenedScreen> opened(const std::string& className);
};

}  // namespace circletest
