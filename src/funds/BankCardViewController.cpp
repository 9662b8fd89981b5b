/*
 * Implements the shared card list and the two screens built on it. `BankCardListScreen` owns the
 * grouped table and `bankCardDatas_`; it rebuilds each cell from its card and refills the list
 * from `bankCardList`. Subclasses supply the x of the number label, the rule for short numbers,
 * and the `listEnded` hook, which is called when a load finishes. In the list screen, a row tap
 * opens an alert whose tag carries the row. Confirming the alert unbinds that account and then
 * reloads the list, with the spinner running throughout. In the picker, a row tap hands the card
 * to the opener's block and then pops the picker.
 */
#include "funds/BankCardViewController.h"

#include "funds/AddCardViewController.h"
#include "funds/FundsAnswers.h"
#include "funds/FundsLayout.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "shared/command/ReturnCodes.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"

namespace haldren {

namespace {

constexpr const char* kCardCell = "BankCardCell";
// The alert tag is the row plus this offset, so row 2 gives tag 102; `alertViewClickedButton`
// subtracts the offset to get the row back.
constexpr long kUnbindTag = 100;
// Card width divided by height; with a 320-point screen, rows are about 99.4 points tall.
constexpr double kFaceRatio = 3.22;

}  // namespace

// --- shared list ---------------------------------------------------------------

void BankCardListScreen::buildTable(const ui::Rect& frame) {
  tableView_ = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Grouped);
  // The table's data source and delegate are weak references to this screen.
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(tableView_);
}

long BankCardListScreen::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(bankCardDatas_.size());
}

std::optional<double> BankCardListScreen::heightForRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath&) {
  // The row height uses the full screen width, but the face uses w - 20. For w = 320 the face is
  // about 93.2 tall, drawn at y 4 inside a row about 99.4 tall.
  return funds::screenWidth() / kFaceRatio;
}

std::string BankCardListScreen::cardNumberText(const BankCardModel& card) const {
  const std::string account = card.accountText();
  const std::string last = card.lastFour();
  // `isShort` is true when `lastFour` returned the whole number, that is, four characters or
  // fewer. "1234" then shows as "****** ********* 1234" in the list, but as "****** ********* "
  // with nothing after it in the picker.
  const bool isShort = last == account;
  return "****** ********* " + (isShort && !showsShortNumbers() ? std::string() : last);
}

std::shared_ptr<ui::TableViewCell> BankCardListScreen::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = table.dequeueReusableCell(kCardCell);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCardCell);
  // A reused row is rebuilt for its own card.
  for (const auto& sub : std::vector<ui::ViewPtr>(cell->contentView()->subviews())) {
    sub->removeFromSuperview();
  }
  cell->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const double w = funds::screenWidth();
  const double faceHeight = (w - 20) / kFaceRatio;
  // `at` throws if the row is outside the current list.
  const BankCardModel& card = bankCardDatas_.at(path.row);
  auto face = std::make_shared<ui::ImageView>(ui::Rect{10, 4, w - 20, faceHeight});
  const std::string picture = cardFace(card.codeText());
  // An unknown bank code leaves the face without an image, but the number is still drawn.
  if (!picture.empty()) face->setImage(ui::Image::named(picture));
  cell->contentView()->addSubview(face);
  // The label's top sits 50 points above the bottom of the face, so the 44-point label lies inside
  // the face.
  auto number = std::make_shared<ui::Label>(ui::Rect{numberLabelX(), faceHeight - 50, w - 20, 44});
  number->setText(cardNumberText(card));
  number->setTextAlignment(ui::TextAlignment::Center);
  number->setTextColor(ui::Color::whiteColor());
  number->setFont(ui::Font::boldSystem(25));
  cell->contentView()->addSubview(number);
  return cell;
}

void BankCardListScreen::loadBankCardList() {
  auto screen = self<BankCardListScreen>();
  PZDataService::send(
      Command::bankCardList, funds::sessionParameters(),
      [screen](const std::optional<sys::Value>& answer) {
        // `listEnded` runs before the code is examined, so the spinner stops on failures as well
        // as on success.
        screen->listEnded();
        const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
        // On any nonzero code, the alert for that code is shown and the current list is kept as it
        // is.
        if (code != 0) {
          PZAlertView::showAlertView(code);
          return;
        }
        std::vector<BankCardModel> cards;
        // Element 0 of the answer is skipped, so the cards are read from index 1 onward.
        for (std::size_t i = 1; i < answer->size(); ++i) {
          BankCardModel card;
          card.setValuesForKeysWithDictionary((*answer)[i]);
          cards.push_back(std::move(card));
        }
        // The answer is the member's whole list: none left means none shown.
        screen->bankCardDatas_ = std::move(cards);
        screen->tableView_->reloadData();
      },
      [screen](const net::Error& error) {
        // A network error logs its message and ends the load; no alert is shown, and the list is
        // left unchanged.
        sys::Log::write(error.message);
        screen->listEnded();
      });
}

void BankCardListScreen::pushAddCard() {
  // Without a navigation controller, nothing is pushed.
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<AddCardViewController>(), true);
  }
}

// --- the list --------------------------------------------------------------------

void BankCardViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的银行卡");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  auto plus = std::make_shared<ui::Button>(ui::Rect{0, 0, 20, 20});
  plus->setImage(ui::Image::named("加号.png"));
  plus->addTarget(this, &BankCardViewController::addBankCard, ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(plus));
  buildTable(view()->bounds());

  const ui::Size screen = ui::Screen::main().bounds().size;
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // The spinner is 80 by 80 and centred horizontally, with its top at half the screen height minus
  // 80; for a 320 by 568 screen it sits at (120, 204).
  indicator_->setFrame({screen.width / 2 - 40, screen.height / 2 - 80, 80, 80});
  indicator_->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  indicator_->setCornerRadius(5);
  // Added after the table, so the spinner draws above it.
  view()->addSubview(indicator_);
  // Started before the request, so it stays visible until `listEnded` stops it.
  indicator_->startAnimating();
  loadBankCardList();
}

void BankCardViewController::listEnded() {
  indicator_->stopAnimating();
}

void BankCardViewController::addBankCard() {
  pushAddCard();
}

void BankCardViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  auto alert = std::make_shared<ui::AlertView>(
      "解除绑定", "是否解除绑定该银行卡", ui::Weak<ui::AlertViewDelegate>(this),
      std::string("取消"), std::vector<std::string>{"确定"});
  alert->setTag(kUnbindTag + path.row);
  alert->show();
}

void BankCardViewController::alertViewClickedButton(ui::AlertView& alert, int index) {
  // Only the "确定" button continues; "取消" does nothing.
  if (index != alert.firstOtherButtonIndex()) return;
  const long row = alert.tag() - kUnbindTag;
  // The list may have been replaced by a reload while the alert was open, so a row that no longer
  // exists is ignored.
  if (row < 0 || row >= static_cast<long>(bankCardDatas_.size())) return;
  bankCardUnBound(bankCardDatas_[row].accountText());
}

void BankCardViewController::bankCardUnBound(const std::string& bankAccount) {
  indicator_->startAnimating();
  sys::Value parameters = funds::sessionParameters();
  parameters["bankAccount"] = bankAccount;
  auto screen = self<BankCardViewController>();
  PZDataService::send(
      Command::bankCardUnBound, parameters,
      [screen](const std::optional<sys::Value>& answer) {
        const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
        // An alert is shown for every code, including success.
        PZAlertView::showAlertView(code);
        // On `kNoSuchCard` the spinner stops and nothing is reloaded. Every other code reloads the
        // list, and that load's `listEnded` stops the spinner.
        if (code == returncode::kNoSuchCard) {
          screen->indicator_->stopAnimating();
          return;
        }
        screen->loadBankCardList();
      },
      [screen](const net::Error& error) {
        sys::Log::write("error:" + error.message);
        // A failed request leaves the list unchanged and shows no alert.
        screen->indicator_->stopAnimating();
      });
}

// --- the picker ------------------------------------------------------------------

void ChooseViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("选择银行卡");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  buildTable(view()->bounds());

  const double w = funds::screenWidth();
  auto add = std::make_shared<ui::Button>(ui::Rect{0, 0, w, 50});
  add->setBackgroundImage(ui::Image::named("u6_bank.png"));
  auto icon = std::make_shared<ui::ImageView>(ui::Rect{10, 5, 40, 40});
  icon->setImage(ui::Image::named("u25_cards.png"));
  add->addSubview(icon);
  auto title = std::make_shared<ui::Label>(ui::Rect{60, 0, 200, 50});
  title->setText("添加银行卡");
  title->setFont(ui::Font::boldSystem(19));
  add->addSubview(title);
  add->addTarget(this, &ChooseViewController::addBankCardAction, ui::ControlEvent::TouchUpInside);
  // The add button is the table's footer, so it sits below the last card and still appears when
  // the list is empty.
  tableView_->setTableFooterView(add);
  // The picker has no spinner; the base `listEnded` does nothing.
  loadBankCardList();
}

void ChooseViewController::addBankCardAction() {
  pushAddCard();
}

void ChooseViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  if (path.row < 0 || path.row >= static_cast<long>(bankCardDatas_.size())) return;
  // The block runs before the pop; with no block set, the tap only closes the picker.
  if (writelocationMessage_) writelocationMessage_(bankCardDatas_[path.row]);
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace haldren
