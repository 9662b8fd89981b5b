/*
 * Lets the member bind a bank card through a form and a bank picker. The form has four fixed rows:
 * a note, the holder's name, the chosen bank and the card number field. Tapping the bank row
 * pushes ChooseCardViewController, which lists bankTable() and, on a choice, calls back into
 * setBankName before popping itself; that rebuilds the rows. The confirm button validates the
 * bank, the number and the holder in that order, then sends Command::bankCardBound. A successful
 * answer raises an alert whose button pops back to the navigation root.
 */
#include "funds/AddCardViewController.h"

#include "funds/BankCardModel.h"
#include "funds/FundsAnswers.h"
#include "funds/FundsLayout.h"
#include "funds/MineViewController.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shared/rules/CardRules.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

namespace {

// Every row of both tables starts from this: unselectable, clear, with the shared background
// picture stretched to the given height across the screen's width.
std::shared_ptr<ui::TableViewCell> plainRow(double height) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  auto background =
      std::make_shared<ui::ImageView>(ui::Rect{0, 0, funds::screenSize().width, height});
  background->setImage(ui::Image::named("u6_bank.png"));
  cell->setBackgroundView(background);
  return cell;
}

}  // namespace

// --- the bank picker ---------------------------------------------------------------

void ChooseCardViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("添加银行卡");
  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(tableView_);
}

long ChooseCardViewController::numberOfRowsInSection(ui::TableView&, long) {
  // One row per entry of bankTable(), in its order; the same index picks the name in
  // didSelectRowAtIndexPath.
  return static_cast<long>(bankTable().size());
}

std::optional<double> ChooseCardViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath&) {
  return 60;
}

std::optional<double> ChooseCardViewController::heightForHeaderInSection(ui::TableView&, long) {
  return 0.01;
}

std::shared_ptr<ui::TableViewCell> ChooseCardViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const Bank& bank = bankTable().at(path.row);
  auto cell = plainRow(44);
  auto logo = std::make_shared<ui::ImageView>(ui::Rect{10, 12, 172, 36});
  logo->setImage(ui::Image::named(bank.logo));
  cell->contentView()->addSubview(logo);
  auto name = funds::label({funds::screenSize().width - 120, 12, 100, 36}, bank.name);
  name->setFont(ui::Font::system(14));
  cell->contentView()->addSubview(name);
  return cell;
}

void ChooseCardViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // The index is checked before the table is read, so a stray row does nothing.
  if (path.row < 0 || path.row >= static_cast<long>(bankTable().size())) return;
  // The callback runs before the pop, so the form already shows the new bank when it comes back
  // into view.
  if (writelocationMessage_) writelocationMessage_(bankTable()[path.row].name);
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

// --- the form ----------------------------------------------------------------------

void AddCardViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("添加银行卡");
  // kNoBank marks "no bank chosen yet": the bank row shows it and sureAction refuses to send while
  // it is still set.
  bankName_ = kNoBank;
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  const ui::Size screen = funds::screenSize();

  // One number field for the life of the screen: rebuilding the rows (a bank
  // chosen) keeps what was typed.
  textField_ = std::make_shared<ui::TextField>(ui::Rect{60, 0, screen.width - 60, 44});
  textField_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
  textField_->setBackgroundColor(ui::Color::clear());
  textField_->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));

  addCardTableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, screen.width, 254},
                                                      ui::TableViewStyle::Grouped);
  addCardTableView_->setScrollEnabled(false);
  addCardTableView_->setBackgroundColor(ui::Color::clear());
  addCardTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  addCardTableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  addCardTableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(addCardTableView_);

  // The red message line sits right under the 254-high table; its height scales with the screen,
  // 20 at a height of 667 (about 24.4 at 812), and its font with the width, 17 at 375.
  alertLabel_ =
      std::make_shared<ui::Label>(ui::Rect{0, 254, screen.width, screen.height * 20 / 667});
  alertLabel_->setTextColor(ui::Color::red());
  alertLabel_->setTextAlignment(ui::TextAlignment::Center);
  alertLabel_->setFont(ui::Font::boldSystem(screen.width * 17 / 375));
  view()->addSubview(alertLabel_);

  spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // An 80 by 80 box at x = w/2 - 40 is centred across; y = h/2 - 80 puts its centre 40 above the
  // middle of the screen.
  spinner_->setFrame({screen.width / 2 - 40, screen.height / 2 - 80, 80, 80});
  spinner_->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  spinner_->setCornerRadius(5);
  view()->addSubview(spinner_);

  // At y 274 the button leaves the 20 points under the table to the message line.
  sureBtn_ = std::make_shared<ui::Button>(ui::Rect{20, 274, screen.width - 40, 40});
  sureBtn_->setBackgroundImage(ui::Image::named("u15add_card.png"));
  sureBtn_->setTitle("确认");
  sureBtn_->setTitleColor(ui::Color::whiteColor());
  sureBtn_->addTarget(this, &AddCardViewController::sureAction, ui::ControlEvent::TouchUpInside);
  view()->addSubview(sureBtn_);
}

void AddCardViewController::setBankName(std::string name) {
  bankName_ = std::move(name);
  // The rows are rebuilt only once the view has loaded; a name set before that is replaced by
  // kNoBank in viewDidLoad.
  if (addCardTableView_) addCardTableView_->reloadData();
}

long AddCardViewController::numberOfRowsInSection(ui::TableView&, long) {
  return 4;
}

std::optional<double> AddCardViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                     const ui::IndexPath& path) {
  // Row 0 holds the one-line note and is 30 high; the others are 44.
  return path.row == 0 ? 30 : 44;
}

std::optional<double> AddCardViewController::heightForHeaderInSection(ui::TableView&, long) {
  return 0.01;
}

std::shared_ptr<ui::TableViewCell> AddCardViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double w = funds::screenSize().width;
  auto cell = plainRow(44);
  auto content = cell->contentView();
  switch (path.row) {
    case 0: {
      auto note = funds::label({10, 0, w, 30}, "请绑定持卡人本人的银行卡");
      note->setTextColor(ui::Color::gray());
      note->setFont(ui::Font::system(13));
      content->addSubview(note);
      break;
    }
    case 1: {
      content->addSubview(funds::label({10, 0, 70, 44}, "持卡人："));
      auto holder = funds::label({90, 0, 200, 44}, holderName());
      holder->setTextColor(ui::Color::gray());
      holder->setFont(ui::Font::system(14));
      content->addSubview(holder);
      break;
    }
    case 2: {
      content->addSubview(funds::label({10, 0, 100, 44}, "开户银行："));
      auto bank = funds::label({90, 0, 200, 44}, bankName_);
      bank->setTextColor(ui::Color::gray());
      bank->setFont(ui::Font::system(14));
      content->addSubview(bank);
      cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
      break;
    }
    default:
      content->addSubview(funds::label({10, 0, 70, 44}, "卡号："));
      // A view has only one superview, so on each rebuild the single number field leaves its old
      // cell before joining the new one, keeping its text.
      textField_->removeFromSuperview();
      content->addSubview(textField_);
      break;
  }
  return cell;
}

void AddCardViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Only the bank row leads anywhere.
  if (path.row != 2) return;
  auto picker = std::make_shared<ChooseCardViewController>();
  auto navigation = navigationController();
  if (!navigation) return;
  navigation->pushViewController(picker, true);
  // The callback holds the form weakly, so the picker does not keep it alive, and a choice made
  // after the form is gone changes nothing.
  ui::Weak<AddCardViewController> weak(this);
  picker->setWritelocationMessage([weak](const std::string& name) {
    if (auto* screen = weak.get()) screen->setBankName(name);
  });
}

bool AddCardViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

std::string AddCardViewController::holderName() {
  // The stored real name wins; the search of the tabs below runs only when it is missing or empty.
  if (auto stored = sys::UserDefaults::standard().stringForKey("realName");
      stored && !stored->empty()) {
    return *stored;
  }
  // The login answer may carry no real name; the Mine tab's record, loaded
  // from the member's profile, then knows it.
  auto window = AppDelegate::shared()->window();
  // Only a tab bar at the window's root is searched, and in it only navigation stacks whose first
  // screen is a MineViewController with a record; the first non-empty string name found is used,
  // else the result is empty.
  auto tabs = window ? std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController())
                     : nullptr;
  if (!tabs) return {};
  for (const auto& tab : tabs->viewControllers()) {
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(tab);
    if (!navigation || navigation->viewControllers().empty()) continue;
    auto mine =
        std::dynamic_pointer_cast<MineViewController>(navigation->viewControllers().front());
    if (!mine || !mine->mineModel()) continue;
    const sys::Value& name = mine->mineModel()->realName();
    if (name.is_string() && !name.get_ref<const std::string&>().empty()) return name;
  }
  return {};
}

std::string AddCardViewController::cardNumber() const {
  // The text of the field passed through withoutBlanks: the same value is both checked in
  // sureAction and sent as bankAccount.
  return withoutBlanks(textField_->text());
}

void AddCardViewController::showMessage(const std::string& message) {
  // The alpha is set to 0 first, so each message fades in from nothing even if an earlier one is
  // still showing; it then fades in over one second and out over the next.
  alertLabel_->setAlpha(0);
  alertLabel_->setText(message);
  auto line = alertLabel_;
  ui::animate(
      1.0, [line] { line->setAlpha(1); },
      [line](bool) { ui::animate(1.0, [line] { line->setAlpha(0); }); });
}

void AddCardViewController::sureAction() {
  // The first failing check shows its message and stops, so the member sees one problem at a time;
  // only when all four pass is the card sent.
  if (bankName_ == kNoBank) {
    showMessage("请选择开户银行");
    return;
  }
  const std::string number = cardNumber();
  if (number.empty()) {
    showMessage("请输入银行卡号");
    return;
  }
  if (!rules::isCardNumber(number)) {
    showMessage("请输入正确的银行卡号");
    return;
  }
  if (holderName().empty()) {
    // No card is bound without its holder.
    showMessage("缺少持卡人姓名，请先实名认证");
    return;
  }
  addBanckCard();
}

void AddCardViewController::addBanckCard() {
  // The button stays disabled while the request is out, so a second tap cannot send the card
  // twice.
  spinner_->startAnimating();
  sureBtn_->setUserInteractionEnabled(false);
  sys::Value parameters = sys::Value::object();
  // Of all the parameters only the holder's name is percent-escaped.
  parameters["owner"] = sys::addingPercentEscapes(holderName());
  parameters["token"] = funds::stored("token");
  parameters["userId"] = funds::stored("userId");
  parameters["bankCode"] = bankCodeForName(bankName_);
  parameters["bankAccount"] = cardNumber();
  parameters["openAdress"] = "";
  parameters["reservation"] = "";
  parameters["isDefault"] = static_cast<int>('1');
  // The callbacks hold the screen by a shared pointer, keeping it alive until the answer or the
  // error arrives.
  auto screen = self<AddCardViewController>();
  PZDataService::send(
      Command::bankCardBound, parameters,
      [screen](const std::optional<sys::Value>& answer) {
        screen->spinner_->stopAnimating();
        sys::Log::write(answer ? sys::JsonText::write(*answer).value_or("") : "(null)");
        const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
        // Code 0 means the card is bound; the button then stays disabled, and the alert's button
        // leads back through alertViewClickedButton.
        if (code == 0) {
          ui::AlertView::show("", "绑定成功", ui::Weak<ui::AlertViewDelegate>(screen),
                              std::string("确认"));
          return;
        }
        // Any other code is shown by PZAlertView, and the button works again so the member can
        // correct the form and retry.
        PZAlertView::showAlertView(code);
        screen->sureBtn_->setUserInteractionEnabled(true);
      },
      [screen](const net::Error& error) {
        // On a network error the spinner stops, the error is only logged, and the member sees the
        // short red message instead.
        screen->spinner_->stopAnimating();
        sys::Log::write(error.message);
        screen->showMessage("绑定失败");
        screen->sureBtn_->setUserInteractionEnabled(true);
      });
}

void AddCardViewController::alertViewClickedButton(ui::AlertView&, int) {
  // This screen is the delegate only of the success alert, so any of its buttons leaves the form
  // for the navigation root.
  if (auto navigation = navigationController()) navigation->popToRootViewController(true);
}

}  // namespace haldren
