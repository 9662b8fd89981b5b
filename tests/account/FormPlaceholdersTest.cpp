// The account forms' fields as a member tells them apart: by the placeholder
// each shows, top to bottom, and whether it hides what is typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/AccountFormFixture.h"
#include "account/FinishRegisterViewController.h"
#include "account/NextViewController.h"
#include "account/SubmitViewController.h"
#include "shell/base/ScreenRegistry.h"

namespace {

namespace drive = ui::testing;

// Fixture for a logged-in member whose helper finds each field by its placeholder, checks its
// secure flag, and checks their top-to-bottom order.
class FormPlaceholdersTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedIn();
  }

  // Each placeholder names one field on the screen, in order from the top.
  void expectFields(const std::vector<std::string>& placeholders, bool secure) {
    // Starts below any real y, so a first field at y 0 passes. Each later field must have a
    // strictly larger y: fields at 40 then 40 fail.
    double above = -1;
    for (const auto& placeholder : placeholders) {
      SCOPED_TRACE(placeholder);
      auto field = drive::findPlaceholder(placeholder);
      // Prints the screen's text so a missing placeholder can be seen among what is shown.
      ASSERT_TRUE(field) << screenText();
      EXPECT_EQ(field->isSecureTextEntry(), secure);
      const double y = field->frameInWindow().y();
      EXPECT_GT(y, above);
      above = y;
    }
  }
};

TEST_F(FormPlaceholdersTest, RegistrationsPasswordStep) {
  // Screens are built and pushed directly, without the road that usually opens them.
  auto screen = std::make_shared<haldren::FinishRegisterViewController>();
  push(screen);
  expectFields({"输入昵称"}, false);
  // Two calls because the nickname field is plain and the password fields secure; order is only
  // compared within one call.
  expectFields({"请设置登录密码", "重复登录密码"}, true);
}

TEST_F(FormPlaceholdersTest, ForgottenLoginPasswordsNewPasswordStep) {
  auto screen = std::make_shared<haldren::SubmitViewController>();
  push(screen);
  expectFields({"请输入新密码", "请重复密码"}, true);
}

TEST_F(FormPlaceholdersTest, ChangedPasswordsNewPasswordStep) {
  // Both types share one layout. Each screen is popped and drained before the next push, so
  // findPlaceholder sees only the current one.
  for (int pswdType : {1, 2}) {
    SCOPED_TRACE(pswdType);
    auto screen = std::make_shared<haldren::NextViewController>();
    screen->setPswdType(pswdType);
    push(screen);
    expectFields({"请输入新密码", "重复新密码"}, true);
    ASSERT_TRUE(drive::tapBack());
    drain();
  }
}

TEST_F(FormPlaceholdersTest, CodeFormsAskForTheNumberThenTheCode) {
  struct Case {
    const char* screen;
    std::vector<std::string> placeholders;
  };
  const Case cases[] = {
      {"RegisterViewController", {"请输入手机号", "请输入验证码"}},
      {"ForgetPasswordViewController", {"输入注册手机号", "确定验证码"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    // Created by registered name with empty parameters, the way an opener with no arguments would
    // create them.
    auto screen = haldren::ScreenRegistry::create(c.screen, sys::Value::object());
    ASSERT_TRUE(screen);
    push(screen);
    expectFields(c.placeholders, false);
    ASSERT_TRUE(drive::tapBack());
    drain();
  }
}

}  // namespace
