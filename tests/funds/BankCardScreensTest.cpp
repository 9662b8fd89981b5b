// Bank cards, binding, withdraw and recharge on screen against a scripted
// server.
#include <gtest/gtest.h>

#include <vector>

#include "FundsTestSupport.h"
#include "funds/AddCardViewController.h"
#include "funds/BankCardViewController.h"
#include "funds/WithdrawViewController.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/text/Keyboard.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/web/InfoDetailController.h"
#include "support/WrongKinds.h"
#include "support/ui/TableDriver.h"

namespace {

using fundstest::answer;
using haldren::AddCardViewController;
using haldren::BankCardViewController;
using haldren::ChooseViewController;
using haldren::RechargeViewController;
using haldren::WithdrawViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// The single seeded card. Its account ends in 3446, which the withdraw form shows as "尾号3446" and
// the card list as "****** ********* 3446".
const sys::Value kCard = {{"bankAccount", "6222020200112233446"},
                          {"bankCode", "icbc"},
                          {"isDefault", "1"},
                          {"owner", "王小明"}};

// Builds a bankCardList reply by starting from answer(0) and appending each card after it; with no
// cards the reply is answer(0) alone.
sys::Value cardList(std::vector<sys::Value> cards) {
  sys::Value list = answer(0);
  for (auto& card : cards) list.push_back(card);
  return list;
}

// The payment password is expected as its MD5 hex digest in upper case. Each char goes through
// unsigned char because std::toupper is undefined for negative values other than EOF.
std::string upperMd5(const std::string& text) {
  std::string digest = crypto::md5Hex(text);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

class BankCardScreensTest : public fundstest::FundsFixture {
 protected:
  // A screen pushed over a plain root, for a logged-in member.
  template <class Screen>
  std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
    // Every screen opens for the same member, token "tok-1" and userId 10001, which the sent
    // dictionaries below repeat.
    logIn("tok-1", 10001, "13800000001");
    navigation_ =
        std::make_shared<haldren::PZNavigationController>(std::make_shared<ui::ViewController>());
    ui::testing::show(navigation_);
    // As on the Mine tab's stack, whose root makes the bar opaque.
    navigation_->navigationBar()->setTranslucent(false);
    navigation_->pushViewController(screen, false);
    drain();
    return screen;
  }
  // Stores the two gates the withdraw form checks on confirmation; the case table in
  // GatesComeInTheirOrder labels each isCheck value.
  void setGates(long long isCheck, long long isSetDrawPswd) {
    auto& defaults = sys::UserDefaults::standard();
    defaults.setInteger("isCheck", isCheck);
    defaults.setInteger("isSetDrawPswd", isSetDrawPswd);
  }
  // The withdraw screen with the seed card chosen through the picker.
  std::shared_ptr<WithdrawViewController> withdrawWithCard(const std::string& amount) {
    server().setAnswer("bankCardList", ScriptedAnswer::enciphered(cardList({kCard})));
    auto withdraw = std::make_shared<WithdrawViewController>();
    // The available amount 52300.00 is the ceiling the amount checks compare against.
    withdraw->setOwnAmount("52300.00");
    open(withdraw);
    // An empty amount leaves the field untouched, for the case that checks a missing amount.
    if (!amount.empty()) {
      EXPECT_TRUE(drive::type(withdraw->textField(), amount));
    }
    EXPECT_TRUE(drive::tapRow(withdraw->tableView(), {0, 0})) << drive::listError();
    auto picker = drive::top<ChooseViewController>();
    EXPECT_TRUE(picker);
    if (!picker) return withdraw;
    // Waits for the card list to arrive in the picker before tapping its only row.
    EXPECT_TRUE(waitFor([&] { return picker->bankCardDatas().size() == 1; }));
    drive::settle();
    EXPECT_TRUE(drive::tapRow(picker->tableView(), {0, 0})) << drive::listError();
    // advance(1) lets the picker pop and the withdraw form reload with the chosen card.
    drive::advance(1);
    return withdraw;
  }
};

TEST_F(BankCardScreensTest, WithdrawSendsExactlyTheAmountThePopUpShows) {
  setGates(49, 1);
  server().setAnswer("mobileRecharge", ScriptedAnswer::enciphered(answer(0)));
  auto withdraw = withdrawWithCard("12.50");
  ASSERT_EQ(drive::top<WithdrawViewController>(), withdraw);
  ASSERT_TRUE(withdraw->model());
  EXPECT_TRUE(drive::isShown("尾号3446  储蓄卡"));
  EXPECT_EQ(withdraw->textField()->text(), "12.50") << "the amount survives the card's reload";

  ASSERT_TRUE(drive::tap(withdraw->sureButton()));
  auto pop = withdraw->payView();
  ASSERT_TRUE(pop && pop->isShowing());
  EXPECT_EQ(pop->titleLabel()->text(), "请输入支付密码");
  // The pop-up shows the typed amount unchanged after "￥", followed by two spaces.
  EXPECT_EQ(pop->amountLabel()->text(), "￥12.50  ");
  EXPECT_EQ(pop->detailLabel()->text(), "提现");
  ASSERT_TRUE(drive::type(pop->field(), "123456"));
  ASSERT_TRUE(settleCommands(2));
  const auto sent = received("mobileRecharge");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].alias, 6316);
  // The amount goes as typed, the card's bankCode and account go as seeded, and the password goes
  // only as its upper-case MD5 digest.
  EXPECT_EQ(sent[0].secondDic, (sys::Value{{"token", "tok-1"},
                                           {"userId", 10001},
                                           {"bankCode", "icbc"},
                                           {"bankAccount", "6222020200112233446"},
                                           {"amount", "12.50"},
                                           {"drawPswd", upperMd5("123456")}}));
  ASSERT_TRUE(drive::isShown("提现成功"));
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  drain();
  // Confirming the success alert pops the form, leaving only the plain root.
  EXPECT_EQ(navigation_->viewControllers().size(), 1u) << "back at the root";
}

TEST_F(BankCardScreensTest, AmountsAreCheckedBeforeThePopUp) {
  setGates(49, 1);
  struct Case {
    std::string amount;
    std::string message;
  };
  // Each case fails one check: empty, not a number, zero, more than two decimals, and one cent
  // above the 52300.00 available. None of them opens the pop-up.
  for (const Case& c : {Case{"", "请输入提现金额"}, Case{"12abc", "请输入正确的提现金额"},
                        Case{"0", "请输入正确的提现金额"}, Case{"1.005", "请输入正确的提现金额"},
                        Case{"52300.01", "提现金额不能超过可提金额"}}) {
    SCOPED_TRACE(c.amount);
    auto withdraw = withdrawWithCard(c.amount);
    ASSERT_TRUE(drive::tap(withdraw->sureButton()));
    EXPECT_TRUE(drive::isShown(c.message)) << drive::screenDump();
    EXPECT_FALSE(withdraw->payView());
    ui::AlertView::dismissAll();
  }
  // 6316 is the alias the first test checked for mobileRecharge, and no case may have sent it.
  EXPECT_EQ(server().countOf(6316), 0u);
  // The whole balance, to the cent, may be withdrawn.
  auto whole = withdrawWithCard("52300.00");
  ASSERT_TRUE(drive::tap(whole->sureButton()));
  ASSERT_TRUE(whole->payView());
  EXPECT_EQ(whole->payView()->amountLabel()->text(), "￥52300.00  ");
}

TEST_F(BankCardScreensTest, GatesComeInTheirOrder) {
  struct Case {
    const char* what;
    long long isCheck, isSetDrawPswd;
    bool card;
    std::string alert;
    std::string button;  // the alert's action button
    std::string opens;   // the screen that button opens
  };
  // The cases fix the order. Verification is checked before the card, since an unverified member
  // without a card is told to verify first. The card is checked before the payment password.
  const std::vector<Case> cases = {
      {"not verified, no card", 48, 1, false, "为保障资金的安全性，请您先实名认证", "去认证",
       "GetVerifyCodeController"},
      {"under review", 50, 1, true, "实名认证审核中", "", ""},
      {"refused", 51, 1, true, "实名认证失败", "去认证", "GetVerifyCodeController"},
      {"no card", 49, 1, false, "请选择银行卡", "", ""},
      {"no payment password", 49, 0, true, "未设置交易密码", "去设置", "DrawingPswdViewController"},
  };
  std::vector<std::pair<std::string, sys::Value>> opened;
  // The registered factories record which screen an alert button opens and with what parameters.
  for (const char* name : {"GetVerifyCodeController", "DrawingPswdViewController"}) {
    haldren::ScreenRegistry::registerClass(name, [&opened, name](const sys::Value& p) {
      opened.emplace_back(name, p);
      return std::make_shared<ui::ViewController>();
    });
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    setGates(c.isCheck, c.isSetDrawPswd);
    std::shared_ptr<WithdrawViewController> withdraw;
    // Cases with a card pick it through the picker; the others type the amount on a bare form with
    // no card chosen.
    if (c.card) {
      withdraw = withdrawWithCard("10");
    } else {
      withdraw = open(std::make_shared<WithdrawViewController>());
      withdraw->setOwnAmount("52300.00");
      ASSERT_TRUE(drive::type(withdraw->textField(), "10"));
    }
    ASSERT_TRUE(drive::tap(withdraw->sureButton()));
    ASSERT_TRUE(drive::isShown(c.alert)) << drive::screenDump();
    EXPECT_FALSE(withdraw->payView());
    // Cases with no action button, such as under review or no card, only inform.
    if (!c.button.empty()) {
      ASSERT_TRUE(drive::tapAlertButton(c.button));
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].first, c.opens);
      if (c.opens == "DrawingPswdViewController") {
        EXPECT_EQ(opened[0].second, (sys::Value{{"isSetDrawPswd", false}, {"isFinancing", true}}));
      }
    }
    ui::AlertView::dismissAll();
  }
  EXPECT_EQ(server().countOf(6316), 0u);
}

TEST_F(BankCardScreensTest, WrongPasswordKeepsTheFormAndAFailureSaysToCheckTheFlow) {
  setGates(49, 1);
  // Two scripted answers in turn: code 5 for the wrong password, then ScriptedAnswer::empty(200)
  // for the second try.
  server().script("mobileRecharge", ScriptedAnswer::enciphered(answer(5)));
  server().script("mobileRecharge", ScriptedAnswer::empty(200));
  auto withdraw = withdrawWithCard("100");
  ASSERT_TRUE(drive::tap(withdraw->sureButton()));
  ASSERT_TRUE(drive::type(withdraw->payView()->field(), "000000"));
  ASSERT_TRUE(waitFor([] { return drive::isShown("支付密码错误"); }));
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  // After a wrong password the chosen card and the amount stay, so the member can retry at once.
  EXPECT_TRUE(withdraw->model());
  EXPECT_EQ(withdraw->textField()->text(), "100");

  ASSERT_TRUE(drive::tap(withdraw->sureButton()));
  ASSERT_TRUE(drive::type(withdraw->payView()->field(), "123456"));
  // While the command is out, another confirmation sends nothing.
  drive::tap(withdraw->sureButton());
  // The empty reply ends in the network message rather than in a refusal alert.
  ASSERT_TRUE(waitFor(
      [] { return drive::isShown("网络异常，请先在交易明细中确认提现结果，再决定是否重试"); }));
  // Two sends in all, the wrong password and the second try; the tap made while the second was out
  // added none.
  EXPECT_EQ(server().countOf(6316), 2u);
}

TEST_F(BankCardScreensTest, WithdrawFormRisesOverATallKeyboard) {
  setGates(49, 1);
  ui::Keyboard::setHeight(400);
  auto withdraw = open(std::make_shared<WithdrawViewController>());
  ASSERT_TRUE(drive::tap(withdraw->textField()));
  drive::advance(1);
  // The line 329 below the view's top meets the keyboard's top edge.
  EXPECT_EQ(withdraw->view()->frame(), (ui::Rect{0, 667 - 400 - 329, 375, 667}));
  EXPECT_TRUE(drive::pressReturn(withdraw->textField()));
  drive::advance(1);
  // After return the view is back at y 64, just under the opaque bar that open sets.
  EXPECT_EQ(withdraw->view()->frame(), (ui::Rect{0, 64, 375, 667}));
}

// The withdraw form says under its card row when the money arrives: in the
// card section's footer, between the card row and the amount's section, in
// a footer of 30 under each section; the recharge form's footers are 2 high
// and say nothing.
TEST_F(BankCardScreensTest, EachFormsFootersLieBetweenItsSections) {
  // Both forms are opened here, and the recharge form asks for userInfo when it loads; this answer
  // lets it load without an alert.
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(0)));
  struct Case {
    const char* what;
    std::shared_ptr<haldren::CardFormScreen> form;
    double secondSectionTop;
    bool saysWhenItArrives;
  };
  const Case cases[] = {
      {"withdraw", std::make_shared<WithdrawViewController>(), 125, true},
      {"recharge", std::make_shared<RechargeViewController>(), 97, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.form);
    const auto table = c.form->tableView();
    // The second section starts 125 points down on the withdraw form and 97 on the recharge form.
    // The 28 points between them match a 30-point footer against a 2-point one.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).y(), c.secondSectionTop);
    EXPECT_EQ(drive::isShown("次日24点前到账"), c.saysWhenItArrives) << drive::screenDump();
    if (!c.saysWhenItArrives) continue;
    const auto note = drive::findText("次日24点前到账");
    ASSERT_TRUE(note);
    const ui::Rect shown = note->frameInWindow();
    // Both row rectangles are converted into window coordinates, the same space as the note's
    // frame, before comparing.
    const ui::Rect cardRow = table->convertRect(table->rectForRowAtIndexPath({0, 0}), nullptr);
    const ui::Rect amountRow = table->convertRect(table->rectForRowAtIndexPath({1, 0}), nullptr);
    // The note must start below the card row's bottom and end above the amount row's top.
    EXPECT_GE(shown.y(), cardRow.y() + cardRow.height()) << drive::screenDump();
    EXPECT_LE(shown.y() + shown.height(), amountRow.y()) << drive::screenDump();
  }
}

TEST_F(BankCardScreensTest, BindingChecksTheNumberAndSendsTheEscapedHolder) {
  // The holder's name comes from user defaults, and binding sends it percent-escaped as owner.
  sys::UserDefaults::standard().setString("realName", "王小明");
  server().setAnswer("bankCardBound", ScriptedAnswer::enciphered(answer(0)));
  auto add = open(std::make_shared<AddCardViewController>());
  EXPECT_TRUE(drive::isShown("王小明"));
  auto message = [&] { return add->alertLabel()->text(); };

  // With no bank chosen, the first check fails before the number is looked at.
  ASSERT_TRUE(drive::tap(add->sureBtn()));
  EXPECT_EQ(message(), "请选择开户银行");

  // The number may be typed with spaces; they are stripped before it is sent.
  ASSERT_TRUE(drive::type(add->textField(), "6217 0001 2345 6789 019"));
  ASSERT_TRUE(drive::tapRow(add->addCardTableView(), {0, 2})) << drive::listError();
  drive::advance(1);
  // Choosing the bank by its name sets the bankCode that goes with the binding.
  ASSERT_TRUE(drive::tapText("中国建设银行"));
  drive::advance(1);
  EXPECT_EQ(add->bankName(), "中国建设银行");
  EXPECT_EQ(add->textField()->text(), "6217 0001 2345 6789 019") << "kept over the reload";

  struct Case {
    std::string number;
    std::string message;
  };
  // The first two fail the Luhn check; the next three pass it and fail the
  // length alone (16, 18 and 20 digits).
  for (const Case& c :
       {Case{"6217000123456789010", "请输入正确的银行卡号"},
        Case{"6217000123456781", "请输入正确的银行卡号"},
        Case{"6217000123456788", "请输入正确的银行卡号"},
        Case{"621700012345678909", "请输入正确的银行卡号"},
        Case{"62170001234567890124", "请输入正确的银行卡号"},
        Case{"621700012345678901A", "请输入正确的银行卡号"}, Case{"   ", "请输入银行卡号"}}) {
    // Of the last two cases, a letter among the digits counts as a wrong number, while blanks
    // alone count as no number at all.
    SCOPED_TRACE(c.number);
    add->textField()->setText(c.number);
    ASSERT_TRUE(drive::tap(add->sureBtn()));
    EXPECT_EQ(message(), c.message);
  }
  // 6301 is the alias checked for binding, and no failing case may have sent it.
  EXPECT_EQ(server().countOf(6301), 0u);

  add->textField()->setText("6217 0001 2345 6789 019");
  ASSERT_TRUE(drive::tap(add->sureBtn()));
  ASSERT_TRUE(settleCommands(1));
  // The 19-digit number passes with its spaces gone, the owner percent-escaped, and openAdress and
  // reservation sent empty.
  EXPECT_EQ(received("bankCardBound").at(0).secondDic,
            (sys::Value{{"owner", "%E7%8E%8B%E5%B0%8F%E6%98%8E"},
                        {"token", "tok-1"},
                        {"userId", 10001},
                        {"bankCode", "ccb"},
                        {"bankAccount", "6217000123456789019"},
                        {"openAdress", ""},
                        {"reservation", ""},
                        {"isDefault", 49}}));
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  drain();
  // Confirming the success alert pops the form back to the root.
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

TEST_F(BankCardScreensTest, NoHolderNoBinding) {
  // Without a real name in user defaults there is no holder, so binding stops before anything is
  // sent.
  sys::UserDefaults::standard().removeObjectForKey("realName");
  auto add = open(std::make_shared<AddCardViewController>());
  add->setBankName("招商银行");
  add->textField()->setText("6217000123456789019");
  ASSERT_TRUE(drive::tap(add->sureBtn()));
  EXPECT_EQ(add->alertLabel()->text(), "缺少持卡人姓名，请先实名认证");
  EXPECT_EQ(server().countOf(6301), 0u);
}

TEST_F(BankCardScreensTest, UnbindingTheLastCardEmptiesTheList) {
  // The two scripted lists serve the first load and the reload after unbinding: one card, then
  // none.
  server().script("bankCardList", ScriptedAnswer::enciphered(cardList({kCard})));
  server().script("bankCardList", ScriptedAnswer::enciphered(answer(0)));
  server().setAnswer("bankCardUnBound", ScriptedAnswer::enciphered(answer(0)));
  auto list = open(std::make_shared<BankCardViewController>());
  ASSERT_TRUE(waitFor([&] { return list->bankCardDatas().size() == 1; }));
  drive::settle();
  EXPECT_FALSE(list->indicator()->isAnimating());
  EXPECT_TRUE(drive::isShown("****** ********* 3446"));

  ASSERT_TRUE(drive::tapRow(list->tableView(), {0, 0})) << drive::listError();
  EXPECT_EQ(drive::topAlert()->title(), "解除绑定");
  // The unbinding alert carries tag 100.
  EXPECT_EQ(drive::topAlert()->tag(), 100);
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  ASSERT_TRUE(settleCommands(3));
  EXPECT_EQ(
      received("bankCardUnBound").at(0).secondDic,
      (sys::Value{{"token", "tok-1"}, {"userId", 10001}, {"bankAccount", "6222020200112233446"}}));
  // The reload after unbinding gets the empty list, and the table follows with zero rows and a
  // stopped indicator.
  ASSERT_TRUE(waitFor([&] { return list->bankCardDatas().empty(); }));
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(list->indicator()->isAnimating());
}

TEST_F(BankCardScreensTest, RechargeShowsTheBalanceAndOpensTheSite) {
  // answer(1) to userInfo brings up the login-timeout alert, which is dismissed before the balance
  // is checked.
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(1)));
  sys::Settings settings = this->settings();
  settings.webServer = "http://www.haldren.test";
  applySettings(settings);
  auto recharge = std::make_shared<RechargeViewController>();
  recharge->setBalance("1200");
  open(recharge);
  ASSERT_TRUE(settleCommands(1));
  EXPECT_TRUE(drive::isShown("登录超时  请重新登录"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_TRUE(drive::isShown("1200元"));
  ASSERT_TRUE(drive::tapText("充值"));
  // Only the userInfo request has reached the server, so tapping "充值" sent nothing.
  EXPECT_EQ(server().receivedCount(), 1u) << "the button does nothing";
  // The site's address is shown with a trailing slash but opened as set, without it.
  ASSERT_TRUE(drive::tapText("http://www.haldren.test/"));
  auto web = drive::top<haldren::InfoDetailController>();
  ASSERT_TRUE(web);
  EXPECT_EQ(web->url(), "http://www.haldren.test");
}

// The payment-password road's SMS step turns the bar translucent; back on
// the withdraw form the bar is opaque again and the form lies below it.
TEST_F(BankCardScreensTest, WithdrawFormComesBackBelowTheBarAfterThePasswordRoad) {
  setGates(49, 0);
  auto withdraw = withdrawWithCard("10");
  // Before the password road the form starts at y 64, below the opaque bar.
  ASSERT_EQ(withdraw->view()->frame().y(), 64);
  ASSERT_TRUE(drive::tap(withdraw->sureButton()));
  // isSetDrawPswd 0 stops the confirmation at the password gate, whose button leads into the SMS
  // step.
  ASSERT_TRUE(drive::tapAlertButton("去设置"));
  drive::advance(1);
  auto step = drive::top<ui::ViewController>();
  ASSERT_NE(step, withdraw);
  ASSERT_TRUE(navigation_->navigationBar()->isTranslucent()) << "the SMS step's own bar";
  ASSERT_TRUE(drive::tapBack());
  drive::advance(1);
  ASSERT_EQ(drive::top<WithdrawViewController>(), withdraw);
  EXPECT_FALSE(navigation_->navigationBar()->isTranslucent());
  EXPECT_EQ(withdraw->view()->frame().y(), 64);
  EXPECT_TRUE(drive::tap(withdraw->sureButton())) << "the form's button is reachable";
}

// The payment screen makes the recharge screen with its own user check; the
// screen's load asks no second time, so a refusal shows once.
TEST_F(BankCardScreensTest, RechargeFromThePaymentScreenChecksTheMemberOnce) {
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(1)));
  logIn("tok-1", 10001, "13800000001");
  // balance, isFinancing and loadUserInfo are the parameters the payment screen hands over when it
  // creates this screen.
  auto made = haldren::ScreenRegistry::create(
      "RechargeViewController",
      sys::Value{{"balance", "1200"}, {"isFinancing", true}, {"loadUserInfo", true}});
  auto recharge = std::dynamic_pointer_cast<RechargeViewController>(made);
  ASSERT_TRUE(recharge);
  open(recharge);
  ASSERT_TRUE(settleCommands(1));
  // Exactly one command, userInfo, has been sent, so the refusal alert can appear only once.
  EXPECT_EQ(sentCommands(), (std::vector<std::string>{"userInfo"}));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_FALSE(drive::isShown("登录超时  请重新登录")) << "one refusal, one alert";
}

// A balance of another kind than a figure, or null, shows as missing on the
// withdraw and recharge forms: no "<null>元", no list or word before "元".
TEST_F(BankCardScreensTest, BalancesOfAnotherKindShowAsMissing) {
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(0)));
  // Collects every visible text ending in "元"; for a balance that is not a figure there must be
  // none.
  auto endsInYuan = [] {
    std::vector<std::string> found;
    for (const auto& text : drive::visibleTexts()) {
      if (text.ends_with("元")) found.push_back(text);
    }
    return found;
  };
  // Counts the userInfo requests: each recharge form asks once when it loads, and the withdraw
  // form never does.
  std::size_t sent = 0;
  for (const auto& bad : support::valuesThatAreNoFigure()) {
    SCOPED_TRACE(bad.dump());
    auto withdraw = std::make_shared<WithdrawViewController>();
    withdraw->setOwnAmount(bad);
    open(withdraw);
    EXPECT_TRUE(drive::isShown("可提金额"));
    EXPECT_EQ(endsInYuan(), std::vector<std::string>{});

    auto recharge = std::make_shared<RechargeViewController>();
    recharge->setBalance(bad);
    open(recharge);
    ASSERT_TRUE(settleCommands(++sent));
    EXPECT_TRUE(drive::isShown("帐户余额"));
    EXPECT_EQ(endsInYuan(), std::vector<std::string>{});
  }
  auto recharge = std::make_shared<RechargeViewController>();
  recharge->setBalance("-0.50");
  open(recharge);
  // A negative balance given as a string still counts as a figure and is shown as written,
  // "-0.50元".
  EXPECT_EQ(endsInYuan(), std::vector<std::string>{"-0.50元"});
  ASSERT_TRUE(settleCommands(++sent));
}

}  // namespace
