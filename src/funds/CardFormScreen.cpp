/*
 * Shared base for forms that choose a card and then take an amount. Section 0 has one row, showing
 * the chosen card's logo and number or a prompt when no card is chosen. Other sections have two
 * rows: a figure supplied by the subclass, and the amount field. The screen observes keyboard
 * notifications from construction until destruction, attaches a tap-to-dismiss recognizer while
 * the keyboard is up, and reports keyboard changes through the `keyboardWillShow` and
 * `keyboardGone` hooks. `buildForm` must run before the table first asks for cells, because the
 * amount row moves `textField_` into its cell. Tapping the card row pushes the picker, whose block
 * stores the chosen card through `setModel`.
 */
#include "funds/CardFormScreen.h"

#include "funds/BankCardViewController.h"
#include "funds/FundsLayout.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

CardFormScreen::CardFormScreen() {
  setHidesBottomBarWhenPushed(true);
  auto& center = sys::NotificationCenter::standard();
  // Both observers capture `this`, and the destructor removes them.
  center.addObserver(this, ui::kKeyboardWillShowNotification, [this](const sys::Notification& n) {
    // Only one recognizer exists at a time. It is not added before the view has loaded, and later
    // show notifications reuse it.
    if (!dismissTap_ && isViewLoaded()) {
      dismissTap_ = std::make_shared<ui::TapGestureRecognizer>();
      dismissTap_->addTarget(this, &CardFormScreen::tapAnywhereToDismissKeyboard);
      view()->addGestureRecognizer(dismissTap_);
    }
    // The keyboard's height is passed on for every show notification, including ones after the
    // first.
    keyboardWillShow(ui::Keyboard::endFrame(n).size.height);
  });
  center.addObserver(this, ui::kKeyboardWillHideNotification, [this](const sys::Notification&) {
    if (dismissTap_ && isViewLoaded()) view()->removeGestureRecognizer(dismissTap_);
    // Cleared even when the view is not loaded, so the next show creates a fresh recognizer.
    dismissTap_.reset();
  });
}

CardFormScreen::~CardFormScreen() {
  sys::NotificationCenter::standard().removeObserver(this);
}

void CardFormScreen::buildForm(const std::string& placeholder, ui::KeyboardType keyboard) {
  const double w = funds::screenWidth();
  // Created before the table so that the amount row has a field to host.
  textField_ = std::make_shared<ui::TextField>(ui::Rect{65, 7, w - 130, 35});
  textField_->setKeyboardType(keyboard);
  textField_->setPlaceholder(placeholder);
  textField_->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));

  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setScrollEnabled(false);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(tableView_);
}

void CardFormScreen::setModel(BankCardModel card) {
  model_ = std::move(card);
  // Before `buildForm` there is no table yet, so the card is only stored.
  if (tableView_) tableView_->reloadData();
}

long CardFormScreen::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 holds the card row; every other section has a figure row and an amount row.
  return section == 0 ? 1 : 2;
}

std::optional<double> CardFormScreen::heightForRowAtIndexPath(ui::TableView&,
                                                              const ui::IndexPath&) {
  return 50;
}

std::optional<double> CardFormScreen::heightForHeaderInSection(ui::TableView&, long section) {
  return section == 0 ? 30 : 15;
}

std::optional<double> CardFormScreen::heightForFooterInSection(ui::TableView&, long) {
  return footerHeight();
}

std::optional<std::string> CardFormScreen::titleForFooterInSection(ui::TableView&, long section) {
  // `nullopt` means no footer title, either outside section 0 or when the note is empty.
  if (section != 0 || cardNote().empty()) return std::nullopt;
  return cardNote();
}

std::string CardFormScreen::cardRowText(const BankCardModel& card) {
  // For a card ending 0123 the text is "尾号0123  储蓄卡".
  return "尾号" + card.lastFour() + "  储蓄卡";
}

std::shared_ptr<ui::TableViewCell> CardFormScreen::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double w = funds::screenWidth();
  // A new cell is made on every call, with no reuse.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  auto background = std::make_shared<ui::ImageView>(ui::Rect{0, 0, w, 50});
  background->setImage(ui::Image::named("u39_setting.png"));
  cell->setBackgroundView(background);
  auto content = cell->contentView();
  if (path.section == 0) {
    if (cardRowHasArrow()) cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
    if (model_) {
      auto logo = std::make_shared<ui::ImageView>(ui::Rect{10, 7, w / 2, 36});
      const std::string picture = bankLogo(model_->codeText());
      if (!picture.empty()) logo->setImage(ui::Image::named(picture));
      logo->setBackgroundColor(ui::Color::clear());
      content->addSubview(logo);
      auto number = funds::label({10 + w / 2 + 10, 0, w / 2, 50}, cardRowText(*model_));
      number->setTextColor(ui::Color::gray());
      number->setFont(ui::Font::boldSystem(13));
      content->addSubview(number);
    } else {
      auto none = funds::label({10, 0, 200, 50}, noCardText());
      none->setTextColor(ui::Color::rgb(0.99, 0.17, 0.03, 1));
      content->addSubview(none);
    }
  } else if (path.row == 0) {
    auto title = funds::label({10, 7, 75, 35}, figureTitle());
    title->setFont(ui::Font::system(15));
    content->addSubview(title);
    content->addSubview(funds::label({95, 7, 200, 35}, figureText()));
  } else {
    auto title = funds::label({10, 7, 45, 35}, "金额");
    title->setFont(ui::Font::system(15));
    content->addSubview(title);
    // The same field is moved into each new amount cell, so it keeps its text across reloads.
    textField_->removeFromSuperview();
    content->addSubview(textField_);
  }
  return cell;
}

void CardFormScreen::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  if (path.section != 0) return;
  auto navigation = navigationController();
  if (!navigation) return;
  auto picker = std::make_shared<ChooseViewController>();
  navigation->pushViewController(picker, true);
  ui::Weak<CardFormScreen> weak(this);
  // The block holds only a weak reference, so it does nothing once this screen is gone.
  picker->setWritelocationMessage([weak](const BankCardModel& card) {
    if (auto* screen = weak.get()) screen->setModel(card);
  });
}

bool CardFormScreen::textFieldShouldReturn(ui::TextField& field) {
  // The field gives up focus first, then the subclass is told the keyboard is gone.
  field.resignFirstResponder();
  keyboardGone();
  return true;
}

void CardFormScreen::tapAnywhereToDismissKeyboard() {
  // Forces any editing field in the view to give up focus, not only `textField_`.
  view()->endEditing(true);
  keyboardGone();
}

}  // namespace haldren
