// Real-name authentication: the SMS step (GetVerifyCodeController) and the
// form (RealNameViewController), and the form's read-only mode.
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/GetVerifyCodeController.h"
#include "account/RealNameViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using haldren::GetVerifyCodeController;
using haldren::RealNameViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

class RealNameTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    // These tests start logged in, so the code request and the form's submission go out with the
    // stored number and session.
    startLoggedIn();
  }

  // Opens the SMS step by class name with isFinancing only, answers phoneVerifyCode with 975310,
  // types that code and taps next; gives the form on top, or null.
  std::shared_ptr<RealNameViewController> reachForm(bool isFinancing) {
    auto step = openFromOpener<GetVerifyCodeController>("GetVerifyCodeController",
                                                        {{"isFinancing", isFinancing}});
    if (!step) return nullptr;
    // Checked here so every road through the step checks its title.
    EXPECT_EQ(step->title(), "实名认证");
    server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("975310")));
    tapUntil(step->verificationCodeBtn(), [&] { return step->verifyCode().has_value(); });
    EXPECT_TRUE(drive::type(step->textField(), "975310"));
    EXPECT_TRUE(drive::tap(step->nextBtn()));
    return std::dynamic_pointer_cast<RealNameViewController>(topScreen());
  }
};

TEST_F(RealNameTest, RoadSendsTheEscapedNameAndItsOwnCodeAndWritesUnderReview) {
  // A code another road left under `code` plays no part here.
  sys::Keychain::standard().setString("code", "000000");
  // isCheck starts at 48 so the test can see success overwrite it with 50.
  sys::UserDefaults::standard().setInteger("isCheck", 48);
  auto form = reachForm(false);
  ASSERT_TRUE(form);
  // The code request carries the number and type 19.
  EXPECT_EQ(received("phoneVerifyCode")[0].secondDic.dump(),
            R"({"mobileNbr":"13800000001","type":19})");
  // This road keeps its code under realNameCode in the keychain, apart from the code key set
  // above.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("realNameCode"), "975310");
  EXPECT_FALSE(sys::UserDefaults::standard().contains("realNameCode"));
  // A form pushed by the step is editable, not read-only.
  EXPECT_FALSE(form->isCheck());
  ASSERT_TRUE(form->nameText() && form->IDcardText() && form->submitBtn());

  // The answer is delayed 0.2 seconds, so the second tap below lands while the first request is
  // still out.
  server().setAnswer("credentialIdentify", ScriptedAnswer::enciphered(answer(0)).after(0.2));
  ASSERT_TRUE(drive::type(form->nameText(), "王小明"));
  ASSERT_TRUE(drive::type(form->IDcardText(), "11010119800101001X"));
  ASSERT_TRUE(drive::tap(form->submitBtn()));
  // No second submission while the first is out.
  drive::tap(form->submitBtn());
  // Both waits come before counting, so a second submission, had it gone out, would be counted.
  ASSERT_TRUE(waitFor([&] { return alertShown(); }));
  ASSERT_TRUE(waitForAnswers());

  auto sent = received("credentialIdentify");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"credentialIdentify","alias":6004})");
  // The name goes out percent-escaped, the photo fields as empty strings, and the code is the one
  // this road got, not 000000.
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"mobileNbr":"13800000001","token":"test-token","userId":10001,)"
            R"("realName":"%E7%8E%8B%E5%B0%8F%E6%98%8E","idType":48,)"
            R"("idCard":"11010119800101001X","Photo1":"","Photo2":"","Photo3":"",)"
            R"("phoneVerifyCode":"975310"})");
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(50));
  EXPECT_EQ(alerts()[0]->title(), "");
  EXPECT_EQ(alerts()[0]->message(), "提交成功，正在审核");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  // Opened with isFinancing false, the road returns to the navigation root.
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  advance(60);
}

TEST_F(RealNameTest, FinancingRoadEndsOnTheOpener) {
  auto form = reachForm(true);
  ASSERT_TRUE(form);
  server().setAnswer("credentialIdentify", ScriptedAnswer::enciphered(answer(0)));
  ASSERT_TRUE(drive::type(form->nameText(), "李四"));
  ASSERT_TRUE(drive::type(form->IDcardText(), "110101198001010011"));
  tapUntil(form->submitBtn(), [&] { return alertShown(); });
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  // The financing road returns to the screen that opened the step.
  EXPECT_EQ(topScreen(), opener_);
  advance(60);
}

TEST_F(RealNameTest, EmptyFieldsAndRefusalsKeepTheForm) {
  auto form = reachForm(false);
  ASSERT_TRUE(form);
  struct Case {
    const char* name;
    const char* idCard;
  };
  // Each case leaves a field empty, gets the same message and sends nothing.
  for (const Case& c : {Case{"", ""}, Case{"王五", ""}, Case{"", "110101198001010011"}}) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.idCard);
    retype(form->nameText(), c.name);
    retype(form->IDcardText(), c.idCard);
    ASSERT_TRUE(drive::tap(form->submitBtn()));
    EXPECT_EQ(shownMessage(form->alertLabel()), "请输入姓名和身份证");
  }
  EXPECT_TRUE(received("credentialIdentify").empty());
  // The return key closes the keyboard.
  ASSERT_TRUE(drive::tap(form->nameText()));
  // The return key resigns the field, leaving no first responder.
  EXPECT_TRUE(drive::pressReturn(form->nameText()));
  EXPECT_FALSE(drive::firstResponder());

  sys::UserDefaults::standard().setInteger("isCheck", 48);
  // Answer 10 is a refusal that the form shows as an alert titled 您已实名认证请勿重复提交.
  server().setAnswer("credentialIdentify", ScriptedAnswer::enciphered(answer(10)));
  retype(form->nameText(), "王五");
  retype(form->IDcardText(), "110101198001010011");
  tapUntil(form->submitBtn(), [&] { return alertShown(); });
  EXPECT_EQ(alerts()[0]->title(), "您已实名认证请勿重复提交");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), form);
  EXPECT_EQ(form->nameText()->text(), "王五");
  // A refusal leaves isCheck as it was.
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(48));
  // The button takes taps again after the answer.
  EXPECT_TRUE(form->submitBtn()->isUserInteractionEnabled());
  advance(60);
}

TEST_F(RealNameTest, ReadOnlyFormShowsWhatTheOpenerGaveAndSendsNothing) {
  // Opened with isCheck true and the data to show, the form shows labels in place of fields.
  auto form = openFromOpener<RealNameViewController>(
      "RealNameViewController",
      {{"isCheck", true}, {"realName", "王小明"}, {"idCard", "110101198001010011"}});
  ASSERT_TRUE(form);
  EXPECT_EQ(form->title(), "实名认证");
  ASSERT_TRUE(form->nameLabel() && form->idCardLabel());
  EXPECT_EQ(form->nameLabel()->text(), "王小明");
  // The number is shown masked, as the pay-success page masks a borrower.
  EXPECT_EQ(form->idCardLabel()->text(), "1*****************");
  EXPECT_FALSE(drive::findText("110101198001010011"));
  EXPECT_FALSE(form->submitBtn());
  EXPECT_FALSE(form->nameText());
  // Neither the submit button nor its title is anywhere on screen.
  EXPECT_FALSE(drive::findText("提交"));
  EXPECT_TRUE(drive::isShown("姓名："));
  EXPECT_TRUE(drive::isShown("身份证："));
}

}  // namespace
