#include "client/RegisterScreens.h"

#include <memory>

#include "account/LoginViewController.h"
#include "circle/AddressBookViewController.h"
#include "circle/CircleViewController.h"
#include "circle/MyFansViewController.h"
#include "funds/MineViewController.h"
#include "platform/ui/Storyboard.h"
#include "projects/FinancingViewController.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/SecKillController.h"
#include "shell/PZNavigationController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

// A tab's initial screen: its root screen inside the tabs' navigation
// controller.
template <class Root>
ui::Storyboard::Factory tab() {
  return [] { return std::make_shared<PZNavigationController>(std::make_shared<Root>()); };
}

template <class Screen>
ScreenRegistry::Factory plain() {
  return [] { return std::make_shared<Screen>(); };
}

}  // namespace

void registerScreens() {
  ui::Storyboard::registerStoryboard("SecKill", tab<SecKillController>());
  ui::Storyboard::registerStoryboard("Financing", tab<FinancingViewController>());
  ui::Storyboard::registerStoryboard("Circle", tab<CircleViewController>());
  ui::Storyboard::registerStoryboard("Mine", tab<MineViewController>());

  ScreenRegistry::registerClass("AddressBookViewController", plain<AddressBookViewController>());
  ScreenRegistry::registerClass("MyFansViewController", plain<MyFansViewController>());
  ScreenRegistry::registerClass("MyInvestmentViewController", plain<MyInvestmentViewController>());
  ScreenRegistry::registerClass("LoginViewController", plain<LoginViewController>());
}

}  // namespace haldren
