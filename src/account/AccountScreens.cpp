#include "account/AccountScreens.h"

#include <string>

#include "account/ChangePasswordViewController.h"
#include "account/ChangePayPswdViewController.h"
#include "account/ConfirmViewController.h"
#include "account/DrawingPswdViewController.h"
#include "account/FinishRegisterViewController.h"
#include "account/ForgetPasswordController.h"
#include "account/ForgetPasswordViewController.h"
#include "account/GetVerifyCodeController.h"
#include "account/LoginViewController.h"
#include "account/MobileViewController.h"
#include "account/RealNameViewController.h"
#include "account/RegisterViewController.h"
#include "account/SettingScreens.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/utilities/ShownValue.h"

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
  return value ? shownText(*value) : std::string();
}

}  // namespace

void registerAccountScreens() {
  registerSettingScreens();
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
