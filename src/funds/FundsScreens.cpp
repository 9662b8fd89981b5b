#include "funds/FundsScreens.h"

#include "funds/AccountFundController.h"
#include "funds/AddCardViewController.h"
#include "funds/BalanceViewController.h"
#include "funds/BankCardViewController.h"
#include "funds/MineViewController.h"
#include "funds/TransactionViewController.h"
#include "funds/WithdrawViewController.h"
#include "platform/ui/controllers/Storyboard.h"
#include "shell/base/PZNavigationController.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

namespace {

std::optional<std::string> propertyText(const sys::Value& properties, const char* key) {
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
  // The tab's storyboard: its root, and the settings screen under its
  // identifier (made by class name, as the account area registers it).
  ui::Storyboard::registerStoryboard(
      "Mine", tabStoryboard<MineViewController>(),
      {{"SettingViewController", [] { return ScreenRegistry::create("SettingViewController"); }}});

  // Properties: sts (a menu text), time (a period text; absent: unset).
  ScreenRegistry::registerClass("TransactionViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<TransactionViewController>();
    screen->setSts(propertyText(p, "sts").value_or(""));
    if (auto time = propertyText(p, "time")) screen->setTime(*time);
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
  // Properties: ownAmount (the withdrawable amount as the server sent it).
  ScreenRegistry::registerClass("WithdrawViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<WithdrawViewController>();
    screen->setOwnAmount(valueOf(p, "ownAmount"));
    return screen;
  });
  // Properties: balance, isFinancing; loadUserInfo (true: the opener's own
  // user check, sent before the push as the payment screen does).
  ScreenRegistry::registerClass("RechargeViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<RechargeViewController>();
    screen->setBalance(valueOf(p, "balance"));
    screen->setIsFinancing(sys::boolValue(valueOf(p, "isFinancing")));
    if (sys::boolValue(valueOf(p, "loadUserInfo"))) screen->loadUserInfo();
    return screen;
  });
  ScreenRegistry::registerClass("BankCardViewController",
                                ScreenRegistry::plain<BankCardViewController>());
  ScreenRegistry::registerClass("ChooseViewController",
                                ScreenRegistry::plain<ChooseViewController>());
  ScreenRegistry::registerClass("AddCardViewController",
                                ScreenRegistry::plain<AddCardViewController>());
}

}  // namespace haldren
