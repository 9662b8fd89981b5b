#pragma once
// The payment-password pop-up: a panel over the whole window with a title,
// a detail line, the amount as "￥%.2f  " and six boxes that show a dot per
// typed digit. A number-pad field over the boxes takes the keys: digits
// only, six at most. The sixth digit hands the six to the completion and
// closes the pop-up; the close button "╳" closes it without a call. The
// digits are never logged or shown and are wiped when the pop-up closes.
//
//   auto pop = std::make_shared<PayPasswordView>();
//   pop->setTitle("请输入支付密码"); pop->setDetail("提现"); pop->setAmount(12);
//   pop->show();
//   pop->setCompletion([](const std::string& digits) { ... });
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/views/View.h"

namespace haldren {

class PayPasswordView : public ui::View, public ui::TextFieldDelegate {
 public:
  static constexpr int kDigits = 6;
  // The name a finger (the driver, the front end) types into.
  static constexpr const char* kFieldPlaceholder = "6位支付密码";
  static constexpr const char* kCloseTitle = "╳";

  PayPasswordView();

  void setTitle(const std::string& title);
  void setDetail(const std::string& detail);
  // Shown as "￥%.2f  ".
  void setAmount(double amount);
  double amount() const { return amount_; }
  // May be set before or after show(); read when the sixth digit comes.
  void setCompletion(std::function<void(const std::string& digits)> completion) {
    completion_ = std::move(completion);
  }

  // Covers the key window (or `host`) and brings up the number pad.
  void show(const ui::ViewPtr& host = nullptr);
  // Wipes the digits, takes the keyboard away and leaves the window. No call.
  void close();
  bool isShowing() const { return superviewRaw() != nullptr; }

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
  const std::shared_ptr<ui::Label>& amountLabel() const { return amountLabel_; }
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<ui::TextField>& field() const { return field_; }
  const std::shared_ptr<ui::Label>& box(int i) const { return boxes_.at(static_cast<size_t>(i)); }
  // Digits typed so far (how many dots show).
  int typedCount() const;

  bool shouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                              const std::string& replacement) override;

 private:
  void textChanged();
  void closeTapped();

  std::shared_ptr<ui::View> panel_;
  std::shared_ptr<ui::Label> titleLabel_, detailLabel_, amountLabel_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<ui::TextField> field_;
  std::array<std::shared_ptr<ui::Label>, kDigits> boxes_;
  std::function<void(const std::string&)> completion_;
  double amount_ = 0;
  bool finishing_ = false;
};

}  // namespace haldren
