#include "funds/FundsScreens.h"

#include "funds/AccountFundController.h"
#include "funds/BalanceViewController.h"
#include "funds/MineViewController.h"
#include "funds/TransactionViewController.h"
#include "platform/ui/Storyboard.h"
#include "shell/PZNavigationController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

std::optional<std::string> text(const sys::Value& properties, const char* key) {
  const sys::Value* value = sys::find(properties, key);
  if (!value) return std::nullopt;
  return value->is_string() ? value->get<std::string>() : sys::describe(*value);
}

sys::Value valueOf(const sys::Value& properties, const char* key) {
  const sys::Value* value = sys::find(properties, key);
  return value ? *value : sys::Value();
}

// A record handed over as an object of fields (a copy; the Mine tab hands
// its shared record on through MineModelHolder after making the screen).
std::shared_ptr<MineModel> modelOf(const sys::Value& properties) {
  auto model = std::make_shared<MineModel>();
  if (const sys::Value* fields = sys::find(properties, "mineModel")) {
    model->setValuesForKeysWithDictionary(*fields);
  }
  return model;
}

}  // namespace

void registerFundsScreens() {
  ui::Storyboard::registerStoryboard("Mine", tabStoryboard<MineViewController>());

  // Properties: sts (a menu text), time (a period text; absent: unset).
  ScreenRegistry::registerClass("TransactionViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<TransactionViewController>();
    screen->setSts(text(p, "sts").value_or(""));
    if (auto time = text(p, "time")) screen->setTime(*time);
    return screen;
  });
  // Properties: mineModel (the record's fields).
  ScreenRegistry::registerClass("AccountFundController", [](const sys::Value& p) {
    auto screen = std::make_shared<AccountFundController>();
    screen->setMineModel(modelOf(p));
    screen->setHidesBottomBarWhenPushed(true);
    return screen;
  });
  // Properties: balance (as the server sent it).
  ScreenRegistry::registerClass("BalanceViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<BalanceViewController>();
    screen->setBalance(valueOf(p, "balance"));
    return screen;
  });
}

}  // namespace haldren
