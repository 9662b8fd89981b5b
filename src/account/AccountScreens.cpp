#include "account/AccountScreens.h"

#include <string>

#include "account/AuthenticationViewController.h"
#include "account/ChangePasswordViewController.h"
#include "account/ChangePayPswdViewController.h"
#include "account/ConfirmViewController.h"
#include "account/ContactController.h"
#include "account/DrawingPswdViewController.h"
#include "account/FeedbackViewController.h"
#include "account/FinishRegisterViewController.h"
#include "account/ForgetPasswordController.h"
#include "account/ForgetPasswordViewController.h"
#include "account/GetVerifyCodeController.h"
#include "account/HelpCenterViewController.h"
#include "account/LoginViewController.h"
#include "account/MobileViewController.h"
#include "account/NicknameViewController.h"
#include "account/RealNameViewController.h"
#include "account/RegisterViewController.h"
#include "account/SettingViewController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

// An opener's property read as the platform reads a BOOL, a number or a
// text; absent properties read NO, 0 or the empty text.
bool flag(const sys::Value& properties, const char* key) {
  const sys::Value* value = sys::find(properties, key);
  return value && sys::boolValue(*value);
}

long long number(const sys::Value& properties, const char* key, long long fallback) {
  const sys::Value* value = sys::find(properties, key);
  return value ? sys::integerValue(*value) : fallback;
}

std::string text(const sys::Value& properties, const char* key) {
  const sys::Value* value = sys::find(properties, key);
  return value && !value->is_null() ? sys::describe(*value) : std::string();
}

// The record an opener hands over as an object of fields (a copy; the Mine
// tab then shares its live record through MineModelHolder).
std::shared_ptr<MineModel> recordOf(const sys::Value& properties) {
  auto model = std::make_shared<MineModel>();
  if (const sys::Value* fields = sys::find(properties, "mineModel");
      fields && fields->is_object()) {
    model->setValuesForKeysWithDictionary(*fields);
  }
  return model;
}

}  // namespace

void registerAccountScreens() {
  // Settings and the account page. Properties: mineModel (the record's
  // fields).
  ScreenRegistry::registerClass("SettingViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<SettingViewController>();
    screen->setMineModel(recordOf(p));
    return screen;
  });
  ScreenRegistry::registerClass("AuthenticationViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<AuthenticationViewController>();
    screen->setMineModel(recordOf(p));
    return screen;
  });
  ScreenRegistry::registerClass("NicknameViewController",
                                ScreenRegistry::plain<NicknameViewController>());
  ScreenRegistry::registerClass("FeedbackViewController",
                                ScreenRegistry::plain<FeedbackViewController>());
  // The information pages; the openers give the about page its title.
  ScreenRegistry::registerClass("ContactController", ScreenRegistry::plain<ContactController>());
  ScreenRegistry::registerClass("HelpCenterViewController",
                                ScreenRegistry::plain<HelpCenterViewController>());
  ScreenRegistry::registerClass("AboutViewController",
                                ScreenRegistry::plain<AboutViewController>());

  ScreenRegistry::registerClass("LoginViewController",
                                ScreenRegistry::plain<LoginViewController>());
  ScreenRegistry::registerClass("RegisterViewController",
                                ScreenRegistry::plain<RegisterViewController>());
  ScreenRegistry::registerClass("FinishRegisterViewController",
                                ScreenRegistry::plain<FinishRegisterViewController>());
  ScreenRegistry::registerClass("ForgetPasswordViewController",
                                ScreenRegistry::plain<ForgetPasswordViewController>());
  // The change of number: the account page's row "手机认证" opens the first.
  ScreenRegistry::registerClass("MobileViewController",
                                ScreenRegistry::plain<MobileViewController>());
  ScreenRegistry::registerClass("ConfirmViewController",
                                ScreenRegistry::plain<ConfirmViewController>());

  // The payment-password road: the settings page (NO, NO) and the withdraw
  // screen (isFinancing YES, ending back on it).
  ScreenRegistry::registerClass("DrawingPswdViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<DrawingPswdViewController>();
    screen->setIsSetDrawPswd(flag(p, "isSetDrawPswd"));
    screen->setIsFinancing(flag(p, "isFinancing"));
    return screen;
  });
  // The real-name road: its SMS step, and the read-only form of a verified
  // member (isCheck YES with realName and idCard).
  ScreenRegistry::registerClass("GetVerifyCodeController", [](const sys::Value& p) {
    auto screen = std::make_shared<GetVerifyCodeController>();
    screen->setIsFinancing(flag(p, "isFinancing"));
    return screen;
  });
  ScreenRegistry::registerClass("RealNameViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<RealNameViewController>();
    screen->setIsCheck(flag(p, "isCheck"));
    screen->setIsFinancing(flag(p, "isFinancing"));
    screen->setRealName(text(p, "realName"));
    screen->setIdCard(text(p, "idCard"));
    return screen;
  });
  ScreenRegistry::registerClass("ChangePayPswdViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<ChangePayPswdViewController>();
    screen->setIsSetDrawPswd(flag(p, "isSetDrawPswd"));
    return screen;
  });
  ScreenRegistry::registerClass("ForgetPasswordController", [](const sys::Value& p) {
    auto screen = std::make_shared<ForgetPasswordController>();
    screen->setType(static_cast<int>(number(p, "type", 2)));
    return screen;
  });
  ScreenRegistry::registerClass("ChangePasswordViewController", [](const sys::Value& p) {
    auto screen = std::make_shared<ChangePasswordViewController>();
    screen->setPswdType(static_cast<int>(number(p, "pswdType", 1)));
    return screen;
  });
}

}  // namespace haldren
