/*
 * Registers the account subsystem's settings screens with ScreenRegistry under their class names,
 * so other screens can open them by name with a property object. The settings and account screens
 * get a factory that builds a member record from the `mineModel` property and hands it to the new
 * screen; the other screens use ScreenRegistry::plain.
 */
#include "account/SettingScreens.h"

#include <memory>

#include "account/AuthenticationViewController.h"
#include "account/FeedbackViewController.h"
#include "account/InfoPages.h"
#include "account/NicknameViewController.h"
#include "account/SettingViewController.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

namespace {
// The record an opener hands over as an object of its fields.
std::shared_ptr<MineModel> recordFrom(const sys::Value& properties) {
  // A fresh record is made on each call, so a screen opened without `mineModel` in its properties
  // still gets an empty record, never null.
  auto model = std::make_shared<MineModel>();
  if (const sys::Value* fields = sys::find(properties, "mineModel"))
    model->setValuesForKeysWithDictionary(*fields);
  return model;
}
}  // namespace

void registerSettingScreens() {
  ScreenRegistry::registerClass("SettingViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<SettingViewController>();
    // setMineModel runs right after construction, while the screen has no table yet;
    // SettingViewController passes the record on when it builds one.
    screen->setMineModel(recordFrom(p));
    return screen;
  });
  ScreenRegistry::registerClass("AuthenticationViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<AuthenticationViewController>();
    screen->setMineModel(recordFrom(p));
    return screen;
  });
  ScreenRegistry::registerClass("NicknameViewController",
                                ScreenRegistry::plain<NicknameViewController>());
  ScreenRegistry::registerClass("FeedbackViewController",
                                ScreenRegistry::plain<FeedbackViewController>());
  ScreenRegistry::registerClass("ContactController", ScreenRegistry::plain<ContactController>());
  ScreenRegistry::registerClass("HelpCenterViewController",
                                ScreenRegistry::plain<HelpCenterViewController>());
  ScreenRegistry::registerClass("AboutViewController",
                                ScreenRegistry::plain<AboutViewController>());
}

}  // namespace haldren
