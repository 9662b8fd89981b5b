#pragma once
// The circle fixture with the real member pages, follows and fans in the
// screen registry (the project detail stays a stand-in), member 10001 logged
// in on the circle tab, and a helper that pushes a screen as an opener would.
#include <memory>

#include "CircleFixture.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"

namespace circletest {

class MemberFixture : public CircleFixture {
 protected:
  void SetUp() override;
  // The circle tab of member 10001 with `screen` pushed on it (its view loads).
  // The start-up's own commands (controlLine, the token check) are answered
  // before it is pushed and left out of sent() and since().
  template <class Screen>
  std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
    startCircle();
    pushScreen(screen);
    return screen;
  }
  void startCircle();
  void pushScreen(const ui::ViewControllerPtr& screen);
  // The picture a button shows now.
  static std::string backgroundOf(const ui::Button& button);
  // The `secondDic` of each `command` received so far.
  std::vector<sys::Value> sent(const std::string& command);
  // The names of the commands received since the start-up, in order.
  std::vector<std::string> since();

 private:
  std::size_t mark_ = 0;
};

}  // namespace circletest
