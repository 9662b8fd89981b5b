// The invest road in the client: the bid screen, the payment with its
// pop-up, the pay-success page, the investor records and the estimator.
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alerts/IconAlertView.h"
#include "projects/InvestRecordViewController.h"
#include "projects/InvestmentViewController.h"
#include "projects/PaySuccessViewController.h"
#include "projects/PaymentViewController.h"
#include "projects/PredictorViewController.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "shell/widgets/PayPasswordView.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace {

using haldren::InvestmentViewController;
using haldren::PaymentViewController;
using haldren::PaySuccessViewController;
using haldren::PZBaseModel;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// The expected `drawPswd` value is the password's MD5 hex digest in upper case, built the same way
// for comparison.
std::string upperMd5(const std::string& text) {
  std::string digest = crypto::md5Hex(text);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

// Project 2001 with a yearly rate of 0.12 over a term of 6. The income checks below depend on
// these numbers.
std::shared_ptr<PZBaseModel> bidProject(const char* line = "1") {
  auto model = std::make_shared<PZBaseModel>();
  sys::Value row = projecttest::projectRow(2001, line);
  row["yearRate"] = "0.12";
  row["shareRate"] = "0.2";
  row["projectPeriod"] = 6;
  row["realName"] = "张建国";
  model->setValuesForKeysWithDictionary(row);
  return model;
}

sys::Value fund(const char* own, const char* loan = "0.00") {
  // A two-element answer: a header with code 0, then the balance and the loan funds as text.
  return sys::Value::array(
      {sys::Value{{"returnCode", 0}}, sys::Value{{"ownAmount", own}, {"loanAmount", loan}}});
}

class InvestRoadTest : public support::ClientFixture {
 protected:
  void SetUp() override {
    support::ClientFixture::SetUp();
    logIn();
    launchReturning();
    ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
    // The client stores `controlLine` itself after launch. Waiting for that first means the test's
    // own limits are written last and are not overwritten.
    ASSERT_TRUE(waitFor([] { return sys::UserDefaults::standard().contains("controlLine"); }));
    // Only the first pair of limits follows the arguments. The other two pairs are fixed.
    storeLimits(100, 100);
  }

  static void storeLimits(int least, int unit) {
    sys::UserDefaults::standard().setObject(
        "controlLine",
        sys::Value::array({sys::Value{{"returnCode", 0}}, sys::Value{{"qvdInvestLeast", least},
                                                                     {"qvdInvestUnit", unit},
                                                                     {"vzqInvestLeast", 5000},
                                                                     {"vzqInvestUnit", 1000},
                                                                     {"wkxInvestLeast", 100},
                                                                     {"wkxInvestUnit", 100}}}));
  }

  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    // The screen is pushed without animation and then settled, so it is laid out before the test
    // touches it.
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
    drive::settle();
    return screen;
  }

  std::shared_ptr<InvestmentViewController> openBid(std::shared_ptr<PZBaseModel> model) {
    auto bid = std::make_shared<InvestmentViewController>();
    bid->setBaseModel(std::move(model));
    return push(bid);
  }

  // Types `amount` and taps "确认投标"; the payment screen when one opened.
  std::shared_ptr<PaymentViewController> bid(InvestmentViewController& screen,
                                             const std::string& amount) {
    // A field that already has text is cleared first, so each case types into an empty field.
    if (!screen.textField()->text().empty()) {
      EXPECT_TRUE(drive::tap(screen.textField())) << drive::lastError();
      EXPECT_TRUE(drive::clearText(screen.textField())) << drive::lastError();
    }
    if (!amount.empty()) {
      EXPECT_TRUE(drive::type(screen.textField(), amount));
    }
    EXPECT_TRUE(drive::tap(screen.bidButton())) << drive::lastError();
    // The result is null when the bid was refused and no payment screen came on top.
    return std::dynamic_pointer_cast<PaymentViewController>(topScreen());
  }

  // The payment of `amount` with the fund figures `funds`, its table shown.
  std::shared_ptr<PaymentViewController> openPayment(
      const std::string& amount, const sys::Value& funds,
      std::shared_ptr<PZBaseModel> model = bidProject()) {
    // The payment screen reads the funds when it opens, so their answer has to be in place before
    // the push.
    server().setAnswer("accountFund", ScriptedAnswer::enciphered(funds));
    auto payment = std::make_shared<PaymentViewController>();
    payment->setBidAmount(amount);
    payment->setBaseModel(std::move(model));
    push(payment);
    EXPECT_TRUE(waitFor([&] { return !payment->tableView()->isHidden(); }));
    // The loan check's answer decides the loan row: wait until it is
    // applied, not merely until the server has the question.
    EXPECT_TRUE(waitFor([&] { return !received("isLoanAmountAvailable").empty(); }));
    EXPECT_TRUE(waitForAnswers());
    drive::settle();
    return payment;
  }

  // Types the digits into the field whose placeholder reads "6位支付密码".
  bool typePassword(const std::string& digits) { return drive::typeInto("6位支付密码", digits); }

  // The expected income as the bid screen shows it.
  static std::string income() {
    auto label = std::dynamic_pointer_cast<ui::Label>(
        drive::findTag(InvestmentViewController::kIncomeTag, drive::Find::everything()));
    // "?" means the income label was not found. An empty string means the label exists and is
    // empty.
    return label ? label->text() : "?";
  }
};

// A project whose amount applied for and rate are missing: the bid screen
// shows them missing and computes nothing from them.
TEST_F(InvestRoadTest, AMissingAmountOrRateIsShownMissingNotComputed) {
  auto model = std::make_shared<PZBaseModel>();
  sys::Value row = projecttest::projectRow(2001, "1");
  row["applyAmount"] = nullptr;
  row["actualAmount"] = "320000";
  row["yearRate"] = nullptr;
  row["shareRate"] = "0.2";
  row["realName"] = "张建国";
  model->setValuesForKeysWithDictionary(row);
  auto screen = openBid(model);
  ASSERT_TRUE(screen);
  EXPECT_TRUE(drive::isShown("融资")) << screenText();
  EXPECT_TRUE(drive::isShown("最大可投：")) << screenText();
  EXPECT_TRUE(drive::isShown("20%")) << screenText();
  // Each string is what a missing value would show if it were read as zero.
  for (const char* wrong : {"-320000元", "融资0万元", "0%"}) {
    EXPECT_FALSE(drive::isShown(wrong)) << wrong << "\n" << screenText();
  }
}

// Without a rate or a term the expected income is missing too, before and
// after an amount is typed: no "0.00元" computed from nothing.
TEST_F(InvestRoadTest, TheIncomeOfAMissingRateOrTermIsShownMissing) {
  for (const char* missing : {"yearRate", "projectPeriod"}) {
    SCOPED_TRACE(missing);
    auto model = bidProject("1");
    model->setValueForKey(missing, nullptr);
    auto screen = openBid(model);
    EXPECT_TRUE(drive::isShown("预估收益：")) << screenText();
    // The label is present but empty, not "0.00元", both before and after typing.
    EXPECT_EQ(income(), "");
    ASSERT_TRUE(drive::type(screen->textField(), "1000"));
    EXPECT_EQ(income(), "");
    // The bid screen is popped between the two cases, so each case pushes a fresh one.
    ASSERT_TRUE(drive::tapBack());
  }
}

TEST_F(InvestRoadTest, TheBidIsCheckedAgainstTheLeastBidAndTheStep) {
  auto screen = openBid(bidProject("1"));
  EXPECT_EQ(screen->title(), "投资");
  EXPECT_EQ(screen->textField()->placeholder(), "100起投，以100为单位");
  EXPECT_TRUE(drive::isShown("12%"));
  EXPECT_TRUE(drive::isShown("融资10万元"));
  EXPECT_TRUE(drive::isShown("发起人：张建国"));
  EXPECT_TRUE(drive::isShown("50000元")) << "最大可投";

  struct Case {
    const char* typed;
    const char* passed;  // the amount the payment gets; nullptr: refused
  };
  // 150 is not a multiple of 100, and 50 and 0 are below the least bid. An empty field and "12a"
  // are not numbers. "0300" is taken, and its leading zero is dropped to give "300".
  const Case cases[] = {{"150", nullptr}, {"50", nullptr}, {"0", nullptr}, {"", nullptr},
                        {"12a", nullptr}, {"300", "300"},  {"100", "100"}, {"0300", "300"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto payment = bid(*screen, c.typed);
    if (!c.passed) {
      EXPECT_FALSE(payment);
      EXPECT_EQ(screen->alertLabel()->text(), "投标金额必须大于100，且是100的倍数");
      drive::advance(1);
      // One second after a refusal the warning line is still fully shown, and after two seconds it
      // has faded to 0.
      EXPECT_EQ(screen->alertLabel()->alpha(), 1);
      drive::advance(1);
      EXPECT_EQ(screen->alertLabel()->alpha(), 0) << "the line fades out again";
      continue;
    }
    ASSERT_TRUE(payment) << screenText();
    EXPECT_EQ(payment->bidAmount(), c.passed);
    EXPECT_EQ(payment->baseModel(), screen->baseModel());
    ASSERT_TRUE(drive::tapBack());
  }
  // The bid screen only hands the amount to the payment, so nothing has been invested yet.
  EXPECT_TRUE(received("participateProject").empty());
}

TEST_F(InvestRoadTest, LinesWithoutServerLimitsTakeTheSettingsAndNoLimitsTakeNoBid) {
  auto transfer = openBid(bidProject("2"));
  // A line "2" project gets a least bid of 100 and a step of 100 as well.
  EXPECT_EQ(transfer->textField()->placeholder(), "100起投，以100为单位");
  EXPECT_FALSE(bid(*transfer, "150"));
  EXPECT_FALSE(bid(*transfer, "0"));
  auto payment = bid(*transfer, "200");
  ASSERT_TRUE(payment);
  EXPECT_EQ(payment->bidAmount(), "200");
  ASSERT_TRUE(drive::tapBack());
  ASSERT_TRUE(drive::tapBack());

  // With no stored limits, nothing can be checked: the placeholder is empty and every bid is
  // refused with its own message.
  sys::UserDefaults::standard().removeObjectForKey("controlLine");
  auto blind = openBid(bidProject("1"));
  EXPECT_EQ(blind->textField()->placeholder(), "");
  EXPECT_FALSE(bid(*blind, "1000"));
  EXPECT_EQ(blind->alertLabel()->text(), "暂时无法获取投标限额，请稍后再试");
}

TEST_F(InvestRoadTest, TheExpectedIncomeFollowsTheField) {
  auto screen = openBid(bidProject("1"));
  EXPECT_EQ(income(), "0.00元");
  ASSERT_TRUE(drive::type(screen->textField(), "1000"));
  // 1000 × 0.12 × 6 / 12 = 60.00, the yearly rate over a 6-month term.
  EXPECT_EQ(income(), "60.00元");
  ASSERT_TRUE(drive::clearText(screen->textField()));
  // Clearing the field goes back to 0.00元, not to an empty label.
  EXPECT_EQ(income(), "0.00元");
}

TEST_F(InvestRoadTest, APaidBidSendsTheDigestAndEndsOnTheSuccessPage) {
  server().setAnswer(
      "isLoanAmountAvailable",
      ScriptedAnswer::enciphered(sys::Value::array(
          {sys::Value{{"returnCode", 0}}, sys::Value{{"isLoanAmountAvailable", "0"}}})));
  auto payment = openPayment("300", fund("1000.00"));
  EXPECT_EQ(
      received("isLoanAmountAvailable")[0].secondDic,
      (sys::Value{
          {"token", "test-token"}, {"userId", 10001}, {"projectId", 2001}, {"projectType", "1"}}));
  EXPECT_TRUE(drive::isShown("付款金额：300元"));
  EXPECT_TRUE(drive::isShown("1000.00元"));
  EXPECT_EQ(payment->tableView()->numberOfRowsInSection(1), 1) << "no loan row";

  // The 0.3-second delay keeps the bid in flight long enough to test sending state and a second
  // tap.
  ScriptedAnswer slow = ScriptedAnswer::enciphered(projecttest::header(0)).after(0.3);
  server().script("participateProject", slow);
  ASSERT_TRUE(drive::tapText("立即付款")) << drive::lastError();
  auto pop = payment->passwordView();
  ASSERT_TRUE(pop && pop->isShowing());
  EXPECT_EQ(pop->titleLabel()->text(), "请输入支付密码");
  EXPECT_EQ(pop->detailLabel()->text(), "支付");
  // The pop-up shows the amount with two decimals, followed by two spaces.
  EXPECT_EQ(pop->amountLabel()->text(), "￥300.00  ");
  ASSERT_TRUE(typePassword("123456"));
  EXPECT_FALSE(pop->isShowing());
  EXPECT_TRUE(payment->isSending());
  // A second tap while the bid is out takes nothing.
  drive::tap(payment->payButton());
  // While a bid is being sent, the pay button does not open the password pop-up again.
  EXPECT_FALSE(payment->passwordView()->isShowing());
  ASSERT_TRUE(waitFor([&] { return !payment->isSending(); }));
  // Exactly one investment request goes out for the whole sequence.
  ASSERT_EQ(received("participateProject").size(), 1u);
  // The amount is sent as the text that was typed. The password goes only as its uppercase MD5.
  EXPECT_EQ(received("participateProject")[0].secondDic,
            (sys::Value{{"token", "test-token"},
                        {"userId", 10001},
                        {"projectId", 2001},
                        {"projectType", "1"},
                        {"amount", "300"},
                        {"amountType", 49},
                        {"drawPswd", upperMd5("123456")}}));

  auto success = std::dynamic_pointer_cast<PaySuccessViewController>(topScreen());
  ASSERT_TRUE(success) << screenText();
  EXPECT_EQ(success->bidAmount(), "300");
  // The success page hides its back button. Its confirm button returns to the tab's root one
  // second later.
  EXPECT_TRUE(success->navigationItem()->hidesBackButton());
  EXPECT_TRUE(drive::isShown("成功投资"));
  ASSERT_TRUE(drive::tapText("确认")) << drive::lastError();
  drive::advance(1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u) << "back at the tab's root";
}

TEST_F(InvestRoadTest, TheBalanceAndTheLoanFundsAreComparedExactly) {
  server().setAnswer(
      "isLoanAmountAvailable",
      ScriptedAnswer::enciphered(sys::Value::array(
          {sys::Value{{"returnCode", 0}}, sys::Value{{"isLoanAmountAvailable", "1"}}})));
  // 999.99 against 1000 tests the exact comparison: a single cent short is refused.
  auto payment = openPayment("1000", fund("999.99", "500.00"));
  ASSERT_EQ(payment->tableView()->numberOfRowsInSection(1), 2) << "the loan row shows";
  ASSERT_TRUE(drive::tapText("立即付款"));
  auto offer = drive::topAlert();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->title(), "帐户余额不足");
  EXPECT_EQ(offer->message(), "请先进行充值");
  ASSERT_TRUE(drive::tapAlertButton("暂不充值"));

  // Loan funds chosen, and too few of them, even with the balance enough.
  auto loanChoice = drive::findTag(PaymentViewController::kLoanButtonTag);
  ASSERT_TRUE(loanChoice);
  ASSERT_TRUE(drive::tap(loanChoice));
  // Choosing the loan funds switches the amount type to '0'. The 500.00 loan funds are then too
  // few for 1000.
  EXPECT_EQ(payment->amountType(), '0');
  ASSERT_TRUE(drive::tapText("立即付款"));
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "待投借款不足");
  ASSERT_TRUE(drive::tapAlertButton("确定"));

  // Exactly the balance goes on to the pop-up; the offer's first button
  // opens the recharge screen.
  sys::RunLoop::main().turn([&] { showingNavigation()->popViewController(false); });
  payment = openPayment("1000", fund("1000.00"));
  // A fresh payment starts on the balance, type '1'. A balance of exactly 1000.00 is enough.
  EXPECT_EQ(payment->amountType(), '1');
  ASSERT_TRUE(drive::tapText("立即付款"));
  EXPECT_TRUE(payment->passwordView() && payment->passwordView()->isShowing());
  // The pop-up is closed without paying, so no investment is sent.
  sys::RunLoop::main().turn([&] { payment->passwordView()->close(); });

  sys::RunLoop::main().turn([&] { showingNavigation()->popViewController(false); });
  payment = openPayment("1000", fund("10.00"));
  ASSERT_TRUE(drive::tapText("立即付款"));
  // The insufficient-balance alert's "立即充值" button pushes the recharge screen.
  ASSERT_TRUE(drive::tapAlertButton("立即充值"));
  EXPECT_EQ(topScreen()->title(), "充值") << screenText();
}

TEST_F(InvestRoadTest, EveryAnswerOfTheBidIsTold) {
  // What the member reads when the outcome cannot be known.
  const std::string unknownOutcome =
      "投资结果暂不确定，请先到“我的投资”查看，确认未成功后再重新投资";
  struct Case {
    const char* what;
    ScriptedAnswer answer;
    std::string title;
    std::string message;
    long tag;
  };
  // Codes 12, 11, 13 and 14 each have their own message and alert tags 101 to 104. Code 1012 is
  // told in the title. Any code not listed here, or an unreadable answer, gets the
  // uncertain-outcome message.
  const Case cases[] = {
      {"wrong payment password", ScriptedAnswer::enciphered(projecttest::header(1012)),
       "支付密码错误", "", 0},
      {"dividend", ScriptedAnswer::enciphered(projecttest::header(1017)), "", "分红比例错误", 0},
      {"amount", ScriptedAnswer::enciphered(projecttest::header(12)), "", "投资金额超出范围", 101},
      {"balance", ScriptedAnswer::enciphered(projecttest::header(11)), "", "余额不足", 102},
      {"state", ScriptedAnswer::enciphered(projecttest::header(13)), "", "该项目当前不可投资", 103},
      {"right", ScriptedAnswer::enciphered(projecttest::header(14)), "", "用户没有权限", 104},
      {"a code of no meaning here", ScriptedAnswer::enciphered(projecttest::header(16)), "",
       unknownOutcome, 0},
      {"an unreadable answer", ScriptedAnswer::raw("garbage"), "", unknownOutcome, 0},
  };
  auto payment = openPayment("300", fund("1000.00"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().script("participateProject", c.answer);
    const auto funds = received("accountFund").size();
    const auto bids = received("participateProject").size();
    ASSERT_TRUE(drive::tapText("立即付款"));
    ASSERT_TRUE(typePassword("123456"));
    ASSERT_TRUE(waitFor([&] { return drive::topAlert() != nullptr; })) << screenText();
    auto alert = drive::topAlert();
    EXPECT_EQ(alert->title(), c.title);
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->tag(), c.tag);
    EXPECT_EQ(received("participateProject").size(), bids + 1);
    const bool unknown = c.message == unknownOutcome;
    if (unknown) {
      // Only an uncertain outcome makes the client read the balance again.
      ASSERT_TRUE(waitFor([&] { return received("accountFund").size() == funds + 1; }))
          << "the balance is read again";
    }
    // The first button is tapped whatever its title, since the titles differ from alert to alert.
    ASSERT_TRUE(drive::tapAlertButton(alert->buttonTitleAtIndex(0)));
    EXPECT_EQ(topScreen(), payment) << "the member stays to pay again";
    // The wait lets the indicator stop before the next case. Its result is not checked.
    waitFor([&] { return !payment->indicator()->isAnimating(); });
  }
}

TEST_F(InvestRoadTest, AConnectionFailureIsToldAndNotSentAgain) {
  auto payment = openPayment("300", fund("1000.00"));
  sys::Settings settings = this->settings();
  // The shortened timeout turns the unanswered bid into a connection failure within a few seconds.
  settings.requestTimeout = 0.3;
  applySettings(settings);
  server().script("participateProject", ScriptedAnswer::noAnswer());
  ASSERT_TRUE(drive::tapText("立即付款"));
  ASSERT_TRUE(typePassword("123456"));
  ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }, 5)) << screenText();
  EXPECT_EQ(drive::topAlert()->message(),
            "投资结果暂不确定，请先到“我的投资”查看，确认未成功后再重新投资");
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  // Even after the held answer is released, the client has sent the bid once and did not send it
  // again.
  EXPECT_EQ(received("participateProject").size(), 1u);
  EXPECT_FALSE(payment->isSending());
}

TEST(PaySuccessSummary, RowsFromTheProjectRecord) {
  auto summary = [](sys::Value fields) {
    PZBaseModel model;
    model.setValuesForKeysWithDictionary(fields);
    // The summary is built from the model alone, so the rows can be checked without any screen.
    return PaySuccessViewController::summary(model);
  };
  struct Repayment {
    const char* line;
    const char* yearRate;
    const char* shareRate;
    const char* method;
  };
  // The method in row 5 depends on the line and on which rates are non-zero. On line "1", both
  // rates at zero reads the same as both set.
  const Repayment methods[] = {{"1", "0.12", "0.05", "每日付息到期分红"},
                               {"1", "0.12", "0", "每日付息"},
                               {"1", "0", "0.05", "到期分红"},
                               {"1", "0", "0", "每日付息到期分红"},
                               {"3", "0.1", "0.3", "到期还本分红"},
                               {"5", "0.07", "0", "每日付息到期还本"},
                               {"9", "0.07", "0", "每日付息到期分红"}};
  for (const auto& m : methods) {
    const auto rows =
        summary({{"projectType", m.line}, {"yearRate", m.yearRate}, {"shareRate", m.shareRate}});
    EXPECT_EQ(rows[5], m.method) << m.line << " " << m.yearRate << " " << m.shareRate;
  }
  auto rows = summary({{"projectType", "1"},
                       {"yearRate", "0.12"},
                       {"shareRate", "0.05"},
                       {"applyAmount", "1500000"},
                       {"marginAmount", "300000"},
                       {"realName", "张建国"},
                       {"mobileNbr", "186****0004"},
                       {"isCheck", 49}});
  // Rates are shown as percentages with two decimals, so 0.12 becomes 12.00%.
  EXPECT_EQ(rows[0], "12.00%");
  EXPECT_EQ(rows[1], "5.00%");
  EXPECT_EQ(rows[3], "Corvix");
  // Row 4 adds the apply and margin amounts in units of 10,000: 1,500,000 + 300,000 = 1,800,000,
  // which shows as 180万. The next line's 9000 + 999 = 9999 shows as 0万.
  EXPECT_EQ(rows[4], "180万高端理财产品");
  EXPECT_EQ(rows[6], "186****0004");
  // The real name keeps its first character and masks the rest with "**". A one-character name
  // shows unmasked.
  EXPECT_EQ(rows[7], "张**");
  EXPECT_EQ(rows[8], "已经过实名认证");
  EXPECT_EQ(summary({{"applyAmount", "9000"}, {"marginAmount", "999"}})[4], "0万高端理财产品");
  EXPECT_EQ(summary({{"realName", "李"}})[7], "李");
  // Only a verified borrower reads as verified.
  for (int isCheck : {48, 50, 51}) {
    EXPECT_EQ(summary({{"isCheck", isCheck}})[8], "还没实名认证") << isCheck;
  }
}

TEST_F(InvestRoadTest, InvestorRecordsListTheProjectsInvestments) {
  auto model = bidProject("3");
  server().setAnswer("projectInvestorsList",
                     ScriptedAnswer::enciphered(sys::Value::array(
                         {sys::Value{{"returnCode", 0}},
                          sys::Value{{"userName", "小明"},
                                     {"investAmount", 10000},
                                     {"investTime", "2016-03-08 10:22:41"},
                                     {"userId", 10001},
                                     {"amountType", 49},
                                     {"isZombieAccount", 0},
                                     {"extra", 1}},
                          sys::Value{{"investAmount", 500}, {"investTime", "2016-03"}}})));
  auto records = std::make_shared<haldren::InvestRecordViewController>();
  records->setBaseModel(model);
  push(records);
  ASSERT_TRUE(waitFor([&] { return records->investRecordDatas().size() == 2; }));
  drive::settle();
  EXPECT_EQ(records->title(), "投资记录");
  EXPECT_EQ(received("projectInvestorsList")[0].secondDic,
            (sys::Value{{"projectType", "3"}, {"projectId", 2001}, {"type", 50}}));
  for (const char* text :
       {"投资人", "投资金额", "投资时间", "小明", "￥10000", "2016-03-08", "￥500", "2016-03"}) {
    EXPECT_TRUE(drive::isShown(text)) << text;
  }
  // A record without `userName` keeps it null. The field the list does not use does not stop the
  // first record from being read.
  EXPECT_TRUE(records->investRecordDatas()[1].userName().is_null());
  EXPECT_EQ(records->investRecordDatas()[0].amountType(), 49);
}

TEST_F(InvestRoadTest, TheEstimatorFromTheRegistryEstimatesAndLeadsToTheBid) {
  sys::Value row = projecttest::projectRow(2001, "1");
  row["yearRate"] = "0.12";
  row["projectPeriod"] = 6;
  auto screen = std::dynamic_pointer_cast<haldren::PredictorViewController>(
      haldren::ScreenRegistry::create("PredictorViewController", {{"baseModel", row}}));
  ASSERT_TRUE(screen);
  push(screen);
  EXPECT_EQ(screen->title(), "收益预估器");
  EXPECT_TRUE(drive::isShown("预计收益:0.00元"));
  EXPECT_EQ(screen->textField()->placeholder(), "可投100~50000元");
  ASSERT_TRUE(drive::type(screen->textField(), "1000"));
  // The estimate is not updated while typing. It changes only after the field loses focus, here by
  // tapping the term label: 1000 × 0.12 × 6 / 12 = 60.00.
  EXPECT_TRUE(drive::isShown("预计收益:0.00元")) << "not while typing";
  ASSERT_TRUE(drive::tapText("投资期限:"));
  EXPECT_TRUE(drive::isShown("预计收益:60.00元")) << screenText();
  ASSERT_TRUE(drive::tapText("立即投资"));
  auto bid = std::dynamic_pointer_cast<InvestmentViewController>(topScreen());
  ASSERT_TRUE(bid);
  EXPECT_EQ(bid->baseModel(), screen->baseModel());
  // The bid screen gets the estimator's model but an empty field. The amount typed into the
  // estimator is not carried over.
  EXPECT_EQ(bid->textField()->text(), "");
}

}  // namespace
