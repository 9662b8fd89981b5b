#pragma once
// The base of the withdraw and recharge forms: a grouped table of a card row
// (section 0) and two rows (section 1), rows 50 high on "u39_setting.png",
// each section with a footer of the form's height (the withdraw form's card
// row with the note when the money arrives),
// the chosen card from the picker, an amount field kept for the screen's
// life (so a reload after choosing a card keeps what was typed), and the
// keyboard's tap-to-dismiss.
#include <memory>
#include <optional>
#include <string>

#include "funds/BankCardModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextField.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class CardFormScreen : public BaseViewController,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public ui::TextFieldDelegate {
 public:
  CardFormScreen();
  ~CardFormScreen() override;

  const std::optional<BankCardModel>& model() const { return model_; }
  void setModel(BankCardModel card);
  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  std::optional<double> heightForFooterInSection(ui::TableView& table, long section) override;
  std::optional<std::string> titleForFooterInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  // "尾号%@  储蓄卡" with the last four characters of the number.
  static std::string cardRowText(const BankCardModel& card);

 protected:
  // Built by viewDidLoad of the subclass.
  void buildForm(const std::string& placeholder, ui::KeyboardType keyboard);
  // The card row's empty text and whether it carries an arrow.
  virtual std::string noCardText() const = 0;
  virtual bool cardRowHasArrow() const { return false; }
  // The footer under each section, and the note under the card row's (none
  // when empty).
  virtual double footerHeight() const = 0;
  virtual std::string cardNote() const { return {}; }
  // Section 1 row 0: the title ("可提金额", "帐户余额") and the figure.
  virtual std::string figureTitle() const = 0;
  virtual std::string figureText() const = 0;
  // Keyboard: a will-show (k: the keyboard's height) and the end of editing.
  virtual void keyboardWillShow(double) {}
  virtual void keyboardGone() {}

  std::optional<BankCardModel> model_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::TextField> textField_;

 private:
  void tapAnywhereToDismissKeyboard();
  std::shared_ptr<ui::TapGestureRecognizer> dismissTap_;
};

}  // namespace haldren
