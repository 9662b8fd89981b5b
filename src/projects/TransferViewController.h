#pragma once
// Offering a holding for transfer ("转让"): the member types how many shares
// to transfer (above 0, a multiple of 100, at most the holding) and the
// annual rate the buyer earns (above 0, at most the ceiling: the holding's
// rate, as a percentage rounded to two places, plus 2 or 4 points and 1),
// sees the transfer amount and the interest difference, ticks the agreement
// and confirms with the six-digit payment password. The screen then sends
// `initiateTransferProject`; "转让申请提交成功" returns to the root.
//
// The share and the rate are checked on every change and again when "转让"
// is tapped; the button is red and takes taps only while both are valid and
// the agreement is ticked. A member who is not authenticated is led to the
// real-name road instead. One request at a time; a failure is shown.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class TransferViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
 public:
  static constexpr std::array<const char*, 9> kCaptions = {
      "待转让项目名：", "可转让金额：", "投资金额：", "投资份额：", "年化利率：",
      "转让份额：",     "转让利率：",   "转让金额：", "待付利差："};
  static constexpr long kTransferTag = 789;
  static constexpr long kAmountTag = 123;
  static constexpr long kDifferenceTag = 456;
  static constexpr long kPasswordAlertTag = 1000;
  static constexpr long kSuccessAlertTag = 2000;
  static ui::Color enabledColor() { return ui::Color::rgb(0.9921, 0.4039, 0.4157); }
  static ui::Color disabledColor() { return ui::Color::rgb(0.8745, 0.8706, 0.898); }

  // Registers for the keyboard's will-show notification.
  TransferViewController();
  ~TransferViewController() override;

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Recomputes the amounts and the validity (every editing event).
  void textFieldChanged();
  // A tap outside the fields: the keyboard goes, the fields are checked (a
  // rate above the ceiling is told), the view slides back.
  void tapAction();
  void checkmarkAction();
  // "转让": the real-name gate, then the password.
  void transferAction();
  void goToInfoController();
  void callAction();

  // The ceiling of the rate, in percent, and its text as shown and enforced.
  double rateCap() const { return rateCap_; }
  std::string rateCapText() const;
  // The holding's rate as a fraction and the margin of the ceiling.
  double yearRate() const { return yearRate_; }
  int transferRate() const { return transferRate_; }
  bool isPortion() const { return isPortion_; }
  bool isRate() const { return isRate_; }
  bool isCheck() const { return isCheck_; }
  bool isSending() const { return sending_; }

  // The parameters `initiateTransferProject` is sent with, for `password`.
  sys::Value transferParameters(const std::string& password) const;

  const std::shared_ptr<ui::TextField>& textField1() const { return textField1_; }
  const std::shared_ptr<ui::TextField>& textField2() const { return textField2_; }
  const std::shared_ptr<ui::Button>& checkmark() const { return checkmark_; }
  const std::shared_ptr<ui::Button>& transferBtn() const { return transferBtn_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::string& rightText(std::size_t row) const { return rightArr_.at(row); }

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  std::optional<double> heightForFooterInSection(ui::TableView& table, long section) override;
  ui::ViewPtr viewForFooterInSection(ui::TableView& table, long section) override;

 private:
  void _createView();
  ui::ViewPtr buildFooter();
  // The validity of the fields as they stand; `tellRate` shows the ceiling's
  // alert for a rate above it.
  void validate(bool tellRate);
  void whetherCanTransfer();
  void askPassword();
  void passwordAnswered(ui::AlertView& alert, int index);
  void loadData(const std::string& password);
  void answered(const std::optional<sys::Value>& answer);
  void keyboardWillShow(const sys::Notification& notification);
  void slideBack();
  // The holding's size, in shares (its invested amount).
  long long holdingShares() const;

  std::shared_ptr<PZBaseModel> baseModel_;
  double yearRate_ = 0;
  int transferRate_ = 4;
  double rateCap_ = 0;
  long long portion_ = 0;
  bool isPortion_ = false;
  bool isRate_ = false;
  bool isCheck_ = false;
  bool sending_ = false;
  std::array<std::string, 9> rightArr_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::TextField> textField1_;
  std::shared_ptr<ui::TextField> textField2_;
  std::shared_ptr<ui::Label> amountLabel_;
  std::shared_ptr<ui::Label> differenceLabel_;
  std::shared_ptr<ui::Button> checkmark_;
  std::shared_ptr<ui::Button> transferBtn_;
  ui::ViewPtr footer_;
};

}  // namespace haldren
