#pragma once
// The payment of a bid ("投资"): the project and the amount, the source of
// the money (the balance, or loan funds where the server allows them for
// this project), "立即付款", the payment-password pop-up and
// `participateProject`. Success pushes the pay-success page.
//
// While `participateProject` is out the pay button takes no tap, so one bid
// cannot leave twice. An outcome the client cannot know (no connection, an
// unreadable answer, a code it does not handle) is told to the member with
// the advice to look at the investments before paying again, and the
// balance is read anew. The password typed is never kept: only its digest
// leaves, and the text is wiped once digested.
#include <memory>
#include <string>

#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/MineModel.h"
#include "shell/models/PZBaseModel.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

class PayPasswordView;

class PaymentViewController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::AlertViewDelegate {
 public:
  static constexpr long kBalanceButtonTag = 30;
  static constexpr long kLoanButtonTag = 31;
  // The advice after an outcome the client cannot know.
  static constexpr const char* kUnknownOutcome =
      "投资结果暂不确定，请先到“我的投资”查看，确认未成功后再重新投资";

  PaymentViewController();

  const std::string& bidAmount() const { return bidAmount_; }
  void setBidAmount(const std::string& amount) { bidAmount_ = amount; }
  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void clickAction(ui::Button& sender);
  void paymentAction();
  void rechargeAction();
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  // '1' (49) the balance, '0' (48) loan funds.
  int amountType() const { return amountType_; }
  bool isAvailable() const { return isAvailable_; }
  bool isSending() const { return sending_; }
  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<BaseButton>& payButton() const { return payButton_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::shared_ptr<PayPasswordView>& passwordView() const { return passwordView_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView&, long section) override;

 private:
  void createTableView();
  void loadAccountFund();
  void isLoanAmountAvailable();
  void loadParticipateProject(std::string password);
  void participated(const std::optional<sys::Value>& answer);
  void unknownOutcome();
  void setSending(bool sending);
  std::shared_ptr<ui::View> choiceHolder(long tag, bool selected);
  static void styleChoice(ui::Button& button, bool selected);

  std::string bidAmount_;
  std::shared_ptr<PZBaseModel> baseModel_;
  std::shared_ptr<MineModel> mineModel_;
  int amountType_ = '1';
  bool isAvailable_ = false;
  bool sending_ = false;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<BaseButton> payButton_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::View> topView_, bottomView_;
  std::shared_ptr<PayPasswordView> passwordView_;
};

}  // namespace haldren
