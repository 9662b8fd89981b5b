#pragma once
// "提现": money from the balance to one of the member's bound cards. The
// member picks the card, types the amount and confirms; the screen checks
// the real-name state, the card, the amount (digits with at most two
// decimals, above 0, at most the withdrawable amount) and the payment
// password, asks for the six digits in the pop-up and sends
// `mobileRecharge` 6316 with exactly the amount the pop-up showed.
#include <memory>
#include <optional>
#include <string>

#include "funds/CardFormScreen.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "shell/widgets/PayPasswordView.h"

namespace haldren {

class WithdrawViewController : public CardFormScreen, public ui::AlertViewDelegate {
 public:
  static constexpr long kSetPasswordTag = 1000;
  static constexpr long kSuccessTag = 10000;
  static constexpr const char* kUncertain =
      "网络异常，请先在交易明细中确认提现结果，再决定是否重试";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const sys::Value& ownAmount() const { return ownAmount_; }
  void setOwnAmount(sys::Value amount) { ownAmount_ = std::move(amount); }
  long long isCheck() const { return isCheck_; }
  long long isSetDrawPswd() const { return isSetDrawPswd_; }
  bool isSending() const { return sending_; }
  const std::shared_ptr<ui::Button>& sureButton() const { return sureButton_; }
  const std::shared_ptr<PayPasswordView>& payView() const { return payView_; }

  void sureAction();
  void getMoney(const std::string& digits);

  void alertViewClickedButton(ui::AlertView& alert, int index) override;

 protected:
  std::string noCardText() const override { return "请选择银行卡"; }
  double footerHeight() const override { return 30; }
  std::string cardNote() const override { return "次日24点前到账"; }
  std::string figureTitle() const override { return "可提金额"; }
  std::string figureText() const override;
  void keyboardWillShow(double keyboardHeight) override;
  void keyboardGone() override;

 private:
  void moveView(const ui::Rect& frame);
  void answered(const std::optional<sys::Value>& answer);

  sys::Value ownAmount_;
  long long isCheck_ = 0;
  long long isSetDrawPswd_ = 0;
  bool sending_ = false;
  std::string amountSent_;
  std::shared_ptr<ui::Button> sureButton_;
  std::shared_ptr<PayPasswordView> payView_;
};

// "充值": recharging is done on the platform's web site; the screen shows the
// card row, the balance, an amount field, a grey "充值" that does nothing,
// the notice and the site's address as a link. It sends `userInfo` only so
// that an expired login shows its alert.
class RechargeViewController : public CardFormScreen {
 public:
  void viewDidLoad() override;

  const sys::Value& balance() const { return balance_; }
  void setBalance(sys::Value balance) { balance_ = std::move(balance); }
  bool isFinancing() const { return isFinancing_; }
  void setIsFinancing(bool financing) { isFinancing_ = financing; }

  // Sends `userInfo`, once per screen (a second call sends nothing).
  void loadUserInfo();
  void tapToWeb();

  // The web site's address, as the link shows it (with a trailing "/").
  static std::string siteLinkText();

 protected:
  std::string noCardText() const override { return "请选择银行卡进行充值"; }
  bool cardRowHasArrow() const override { return true; }
  double footerHeight() const override { return 2; }
  std::string figureTitle() const override { return "帐户余额"; }
  std::string figureText() const override;

 private:
  sys::Value balance_;
  bool isFinancing_ = false;
  bool userInfoSent_ = false;
};

}  // namespace haldren
