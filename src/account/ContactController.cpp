/*
 * Builds the contact page as a grouped table that is its own data source and delegate. Section 0
 * holds one 110-point hotline cell with a call button. Section 1 holds one 44-point row per
 * channel name in leftArray_, showing the matching rightArray_ value. Each value label gets tag
 * 100 plus its row and a long-press recogniser from a five-entry action table; a press that begins
 * finds the label again by that tag and copies its text. "拨打" loads the hotline's tel: address in
 * a web view with an empty frame.
 */
#include "account/ContactController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Screen.h"

namespace haldren {

namespace {
// The value label of row 3, for example, gets tag 103, which longPressAction looks up.
constexpr long kValueTagBase = 100;
}

ContactTableView::ContactTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : ui::TableView(frame, style) {
  setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  setBackgroundColor(ui::Color::white(0.94));
  leftArray_ = {"微信公众号", "Haldren网址", "客服QQ", "客服邮箱", "官方微博"};
  rightArray_ = {"haldren_service", "www.haldren.example", "4008206118", "service@haldren.example",
                 "Haldren"};
}

std::string ContactTableView::telAddress() {
  std::string digits;
  // Dashes are dropped, so "400-820-6118" yields "tel:4008206118".
  for (const char* c = kHotline; *c; ++c) {
    if (*c != '-') digits.push_back(*c);
  }
  return "tel:" + digits;
}

long ContactTableView::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 1's row count follows leftArray_; rightArray_ and the action table must have at least
  // as many entries, since each row indexes all three.
  return section == 0 ? 1 : static_cast<long>(leftArray_.size());
}

std::optional<double> ContactTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                const ui::IndexPath& path) {
  return path.section == 0 ? 110 : 44;
}

std::shared_ptr<ui::TableViewCell> ContactTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  // A fresh cell is built for every request, so the subviews added below start on an empty content
  // view.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "ContactCell");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  if (path.section == 0) {
    auto phone = std::make_shared<ui::ImageView>(ui::Image::named("phone_03.png"));
    phone->setFrame(ui::Rect(5, 15, 40, 40));
    cell->contentView()->addSubview(phone);

    auto hotline = std::make_shared<ui::Label>(ui::Rect(50, 10, W / 2 - 50, 20));
    hotline->setText("服务热线");
    hotline->setFont(ui::Font::system(15));
    cell->contentView()->addSubview(hotline);
    auto hours = std::make_shared<ui::Label>(ui::Rect(50, 40, W / 2 - 50, 15));
    hours->setText("服务时间：9:00-21:00");
    hours->setFont(ui::Font::boldSystem(10));
    hours->setTextColor(ui::Color::gray());
    cell->contentView()->addSubview(hours);

    auto number = std::make_shared<ui::Label>(ui::Rect(W / 2, 5, W / 2 - 20, 60));
    number->setText(kHotline);
    number->setTextAlignment(ui::TextAlignment::Right);
    number->setFont(ui::Font::system(20));
    number->setTextColor(ui::Color::rgb(0.99, 0.17, 0.03));
    cell->contentView()->addSubview(number);

    auto call = std::make_shared<ui::Button>(ui::Rect(20, 70, W - 40, 30));
    call->setBackgroundColor(ui::Color::rgb255(251, 77, 83));
    call->setCornerRadius(5);
    call->setTitle("拨打");
    call->addTarget(this, &ContactTableView::callAction, ui::ControlEvent::TouchUpInside);
    cell->contentView()->addSubview(call);
    return cell;
  }
  const long row = path.row;
  cell->textLabel()->setText(leftArray_.at(row));
  cell->textLabel()->setTextColor(ui::Color::white(0.33));
  auto value = std::make_shared<ui::Label>(ui::Rect(W / 3, 0, W - W / 3 - 20, 44));
  value->setText(rightArray_.at(row));
  value->setTextColor(ui::Color::gray());
  value->setTextAlignment(ui::TextAlignment::Right);
  // The tag is the only link between recogniser and label: longPressAction finds the label through
  // viewWithTag rather than holding it.
  value->setTag(kValueTagBase + row);
  // Interaction is turned on so the label's recogniser receives touches.
  value->setUserInteractionEnabled(true);
  using Action = void (ContactTableView::*)(ui::LongPressGestureRecognizer&);
  static const Action actions[] = {
      &ContactTableView::longPressAction1, &ContactTableView::longPressAction2,
      &ContactTableView::longPressAction3, &ContactTableView::longPressAction4,
      &ContactTableView::longPressAction5};
  auto press = std::make_shared<ui::LongPressGestureRecognizer>();
  // The row picks the recogniser's action, and each action passes its own fixed row to pressed().
  press->addTarget(this, actions[row]);
  value->addGestureRecognizer(press);
  cell->contentView()->addSubview(value);
  return cell;
}

void ContactTableView::callAction() {
  sys::Log::write("打电话");
  // The phone takes a "tel:" address loaded in a web view over.
  if (callWebView_) callWebView_->removeFromSuperview();
  callWebView_ = std::make_shared<ui::WebView>(ui::Rect());
  addSubview(callWebView_);
  callWebView_->loadRequest(ui::URLRequest(telAddress()));
}

void ContactTableView::pressed(long row, ui::LongPressGestureRecognizer& gesture) {
  // Only the Began state copies, so one press copies once rather than on every state change.
  if (gesture.state() == ui::GestureState::Began) longPressAction(row);
}

void ContactTableView::longPressAction(long row) {
  auto value = std::dynamic_pointer_cast<ui::Label>(viewWithTag(kValueTagBase + row));
  // A missing view, or a view with that tag that is not a label, makes the press do nothing.
  if (!value) return;
  ui::Pasteboard::general().setString(value->text());
  sys::Log::write(ui::Pasteboard::general().string().value_or(""));
  ui::AlertView::show(kCopied, "", {}, std::string("确定"));
}

void ContactController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  tableView_ = std::make_shared<ContactTableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  view()->addSubview(tableView_);
}

}  // namespace haldren
