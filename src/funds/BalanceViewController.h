#pragma once
// "余额": the available balance it was handed, with withdraw, recharge and a
// way back to investing. Sends nothing.
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class BalanceViewController : public ui::ViewController {
 public:
  BalanceViewController();

  void viewDidLoad() override;

  // The balance as the server sent it (text or number; shown "%@元").
  const sys::Value& balance() const { return balance_; }
  void setBalance(sys::Value balance) { balance_ = std::move(balance); }

  void withdrawAction();
  void rechargeAction();
  void financingAction();

  const std::shared_ptr<ui::Label>& balanceLabel() const { return balanceLabel_; }

 private:
  sys::Value balance_;
  std::shared_ptr<ui::Label> balanceLabel_;
};

}  // namespace haldren
