#pragma once
// "添加银行卡": binds a new card to the member. The holder is the member's
// real name; the member picks the bank (ChooseCardViewController) and types
// the 19-digit number, which must pass the Luhn check. `bankCardBound`
// binds it; a success pops to the root of the stack.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class ChooseCardViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  using Block = std::function<void(const std::string& bankName)>;

  void viewDidLoad() override;
  void setWritelocationMessage(Block block) { writelocationMessage_ = std::move(block); }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  std::shared_ptr<ui::TableView> tableView_;
  Block writelocationMessage_;
};

class AddCardViewController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::TextFieldDelegate,
                              public ui::AlertViewDelegate {
 public:
  static constexpr const char* kNoBank = "选择开户银行";

  void viewDidLoad() override;

  const std::string& bankName() const { return bankName_; }
  void setBankName(std::string name);
  const std::shared_ptr<ui::TableView>& addCardTableView() const { return addCardTableView_; }
  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::Button>& sureBtn() const { return sureBtn_; }
  const std::shared_ptr<ui::Label>& alertLabel() const { return alertLabel_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }

  // The holder: the stored real name, else the one the Mine tab's record
  // holds; empty when neither is known.
  static std::string holderName();

  void sureAction();
  void addBanckCard();
  // The number as it is checked and sent: blanks taken out.
  std::string cardNumber() const;

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

 private:
  void showMessage(const std::string& message);

  std::string bankName_ = kNoBank;
  std::shared_ptr<ui::TableView> addCardTableView_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Button> sureBtn_;
  std::shared_ptr<ui::Label> alertLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
};

}  // namespace haldren
