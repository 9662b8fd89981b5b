/*
 * Prepares each member-page test. SetUp adds the member screens to the screen registry. open()
 * runs startCircle and then pushScreen. startCircle waits for the start-up's commands and then
 * stores the server's received count in mark_. sent() and since() read the received log only from
 * mark_ onward, so calling startCircle again moves that starting point.
 */
#include "MemberFixture.h"

#include "circle/MemberPages.h"
#include "circle/MyAttentionViewController.h"
#include "platform/foundation/RunLoop.h"
#include "shell/base/ScreenRegistry.h"

namespace circletest {

void MemberFixture::SetUp() {
  CircleFixture::SetUp();
  using haldren::ScreenRegistry;
  // These two factories choose the page from the id, so either class name can open either page, as
  // OneRulePicksThePageForEveryOpener checks.
  ScreenRegistry::registerClass("HomePageController", haldren::MemberPages::homePageFactory());
  ScreenRegistry::registerClass("ProfileViewController", haldren::MemberPages::profileFactory());
  ScreenRegistry::registerClass("MyAttentionViewController",
                                ScreenRegistry::plain<haldren::MyAttentionViewController>());
}

void MemberFixture::startCircle() {
  openCircleTab();
  // The start-up's commands and the home tab's first list.
  waitFor([this] {
    return !received("controlLine").empty() && !received("userInfo").empty() &&
           !received("buyNowAvailableProjectList").empty();
  });
  drain();
  mark_ = server().receivedCount();
}

void MemberFixture::pushScreen(const ui::ViewControllerPtr& screen) {
  // The push runs unanimated inside a turn of the main run loop, and drain() then lets the pushed
  // view load before this returns.
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
  drain();
}

std::string MemberFixture::backgroundOf(const ui::Button& button) {
  auto image = button.currentBackgroundImage();
  // A button with no background image gives an empty string.
  return image ? image->name() : std::string();
}

std::vector<sys::Value> MemberFixture::sent(const std::string& command) {
  std::vector<sys::Value> out;
  const auto all = server().received();
  for (std::size_t i = mark_; i < all.size(); ++i) {
    if (all[i].command == command) out.push_back(all[i].secondDic);
  }
  return out;
}

std::vector<std::string> MemberFixture::since() {
  std::vector<std::string> out;
  const auto all = server().received();
  for (std::size_t i = mark_; i < all.size(); ++i) out.push_back(all[i].command);
  return out;
}

}  // namespace circletest
