#pragma once
// The member's bound cards as card faces: "我的银行卡" (BankCardViewController:
// a tap offers to unbind the card, "+" opens the binding screen) and the
// picker "选择银行卡" (ChooseViewController: a tap hands the card back to the
// opener and closes; "添加银行卡" opens the binding screen). Both load
// `bankCardList` once at load; a successful answer replaces the list, the
// empty one included.
#include <functional>
#include <memory>
#include <vector>

#include "funds/BankCardModel.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

// The table and the list both screens share.
class BankCardListScreen : public BaseViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
 public:
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::vector<BankCardModel>& bankCardDatas() const { return bankCardDatas_; }

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;

  // "****** ********* %@" with the last four characters.
  std::string cardNumberText(const BankCardModel& card) const;

 protected:
  void buildTable(const ui::Rect& frame);
  void loadBankCardList();
  virtual void listEnded() {}
  void pushAddCard();
  // The card label's x: 10 in the list, 20 in the picker.
  virtual double numberLabelX() const = 0;
  // The picker shows nothing for a number of four characters or fewer.
  virtual bool showsShortNumbers() const = 0;

  std::shared_ptr<ui::TableView> tableView_;
  std::vector<BankCardModel> bankCardDatas_;
};

class BankCardViewController : public BankCardListScreen, public ui::AlertViewDelegate {
 public:
  void viewDidLoad() override;

  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  void bankCardUnBound(const std::string& bankAccount);
  void addBankCard();

  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

 protected:
  void listEnded() override;
  double numberLabelX() const override { return 10; }
  bool showsShortNumbers() const override { return true; }

 private:
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

class ChooseViewController : public BankCardListScreen {
 public:
  using Block = std::function<void(const BankCardModel& card)>;

  void viewDidLoad() override;

  void setWritelocationMessage(Block block) { writelocationMessage_ = std::move(block); }
  void addBankCardAction();

  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 protected:
  double numberLabelX() const override { return 20; }
  bool showsShortNumbers() const override { return false; }

 private:
  Block writelocationMessage_;
};

}  // namespace haldren
