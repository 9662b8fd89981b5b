#pragma once
// Shared bits of the funds screen tests: answers, the logged-in Mine tab in
// its navigation stack, and the times the fund-flow queries carry.
#include <memory>
#include <optional>
#include <string>

#include "funds/MineViewController.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "shell/base/PZNavigationController.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace fundstest {

inline sys::Value answer(int code) {
  sys::Value header = sys::Value::object();
  header["returnCode"] = code;
  return sys::Value::array({header});
}
inline sys::Value answer(int code, sys::Value element1) {
  sys::Value array = answer(code);
  array.push_back(std::move(element1));
  return array;
}

// A fund-flow answer: the header, the counts, then the rows.
inline sys::Value flowAnswer(const sys::Value& rows) {
  sys::Value array = answer(0, sys::Value{{"number", rows.size()}});
  for (const auto& row : rows) array.push_back(row);
  return array;
}

// The tests' calendar time is the clock's fixed test time,
// 2016-06-15 10:00:00 in Asia/Shanghai (see CalendarClock).

class FundsFixture : public support::ClientFixture {
 protected:
  // A member's Mine tab on screen in its navigation stack.
  std::shared_ptr<haldren::MineViewController> showMine(bool loggedIn = true) {
    if (loggedIn) {
      logIn("tok-1", 10001, "13800000001");
    } else {
      app()->setIsLogin(false);
    }
    auto mine = std::make_shared<haldren::MineViewController>();
    navigation_ = std::make_shared<haldren::PZNavigationController>(mine);
    ui::testing::show(navigation_);
    drain();
    return mine;
  }

  // Until `count` commands are in and every answer has come back and been
  // applied.
  bool settleCommands(std::size_t count) {
    if (!waitForCommands(count) || !waitForAnswers()) return false;
    ui::testing::settle();
    return true;
  }

  // The commands the client sent, in the order it sent them (its command
  // log; the server may receive two open requests in either order).
  static std::vector<std::string> sentCommands() {
    std::vector<std::string> names;
    for (const auto& line : sys::Log::lines()) {
      auto pair = sys::JsonText::read(line);
      if (!pair || !pair->is_array() || pair->empty()) continue;
      if (auto name = sys::stringAt((*pair)[0], "command")) names.push_back(*name);
    }
    return names;
  }

  // The keys of a received secondDic, in order.
  static std::vector<std::string> keysOf(const sys::Value& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
  }

  std::shared_ptr<haldren::PZNavigationController> navigation_;
};

}  // namespace fundstest
