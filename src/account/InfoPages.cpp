/*
 * Builds the information screens: the help centre and about web pages on InfoWebPageController,
 * and the contact page, a grouped table. loadPage creates activityView_ and the web view, and the
 * start, finish, fail and shouldStartLoad callbacks use activityView_ unchecked, so loadPage has
 * to come first. The contact table is its own data source and delegate. Section 0 holds the
 * hotline with a call button, and other sections pair leftArray_ captions with rightArray_ values
 * by row. A long press on a value copies it to the pasteboard, and the call button loads a tel:
 * request into a zero-sized web view.
 */
#include "account/InfoPages.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

// --- web pages ----------------------------------------------------------------------

void InfoWebPageController::loadPage(const std::string& path, const ui::Rect& frame,
                                     bool scalesToFit) {
  // The spinner sits in the navigation bar's right item.
  activityView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  activityView_->setFrame({0, 0, 20, 20});
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(activityView_));
  webView_ = std::make_shared<ui::WebView>(frame);
  webView_->setScalesPageToFit(scalesToFit);
  webView_->setDelegate(this);
  view()->addSubview(webView_);
  // The address is webServer with the path appended and no separator added.
  webView_->loadRequest(ui::URLRequest(sys::Settings::current().webServer + path));
}

void InfoWebPageController::webViewDidStartLoad(ui::WebView&) {
  activityView_->startAnimating();
}

void InfoWebPageController::webViewDidFinishLoad(ui::WebView&) {
  activityView_->stopAnimating();
}

void InfoWebPageController::didFailLoad(ui::WebView&, const ui::WebError& error) {
  activityView_->stopAnimating();
  sys::Log::write("error=" + error.description);
}

HelpCenterViewController::HelpCenterViewController() {
  setHidesBottomBarWhenPushed(true);
}

void HelpCenterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("帮助中心");
  const ui::Rect screen = ui::Screen::main().bounds();
  // The web view's height is the screen's minus 64: on a 667-point screen it is 603 tall. The page
  // is not scaled to fit.
  loadPage(kPath, {0, 0, screen.width(), screen.height() - 64}, false);
}

void AboutViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The about page fills the view's bounds and is scaled to fit.
  loadPage(kPath, view()->bounds(), true);
}

bool AboutViewController::shouldStartLoad(ui::WebView&, const ui::URLRequest&,
                                          ui::WebNavigationType) {
  // Every navigation, links included, is allowed and starts the spinner again. The finish or fail
  // callbacks stop it.
  activityView_->startAnimating();
  return true;
}

// --- contact page --------------------------------------------------------------------

namespace {
const ui::Color kHotlineColor = ui::Color::rgb(0.99, 0.17, 0.03);
}

ContactTableView::ContactTableView(const ui::Rect& frame)
    : ui::TableView(frame, ui::TableViewStyle::Grouped),
      leftArray_{"微信公众号", "Haldren网址", "客服QQ", "客服邮箱", "官方微博"},
      rightArray_{"haldren_service", "www.haldren.example", "800086688", "service@haldren.example",
                  "Haldren"} {
  setBackgroundColor(ui::Color::white(0.94));
  setDataSource(this);
  setDelegate(this);
}

long ContactTableView::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 has only the hotline row. Any other section has one row per caption, five here.
  return section == 0 ? 1 : static_cast<long>(leftArray_.size());
}

std::optional<double> ContactTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                const ui::IndexPath& path) {
  // These heights match the frames that cellForRowAtIndexPath gives each cell.
  return path.section == 0 ? 110 : 44;
}

std::shared_ptr<ui::TableViewCell> ContactTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double width = ui::Screen::main().bounds().width();
  // Each row gets a new cell rather than a reused one, so no subviews from another row can carry
  // over.
  auto cell = std::make_shared<ui::TableViewCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = cell->contentView();
  if (path.section == 0) {
    cell->setFrame({0, 0, width, 110});
    auto phone = std::make_shared<ui::ImageView>(ui::Rect(5, 15, 40, 40));
    phone->setImage(ui::Image::named("phone_03.png"));
    content->addSubview(phone);
    auto title = std::make_shared<ui::Label>(ui::Rect(50, 10, width / 2 - 50, 25));
    title->setText("服务热线");
    title->setFont(ui::Font::system(15));
    content->addSubview(title);
    auto hours = std::make_shared<ui::Label>(ui::Rect(50, 40, width / 2 - 50, 15));
    hours->setText("服务时间：9:00-21:00");
    hours->setFont(ui::Font::boldSystem(10));
    hours->setTextColor(ui::Color::gray());
    content->addSubview(hours);
    auto number = std::make_shared<ui::Label>(ui::Rect(width / 2, 5, width / 2 - 20, 60));
    number->setText(sys::Settings::current().servicePhone);
    number->setTextAlignment(ui::TextAlignment::Right);
    number->setFont(ui::Font::system(20));
    number->setTextColor(kHotlineColor);
    content->addSubview(number);
    auto call = std::make_shared<ui::Button>(ui::Rect(20, 70, width - 40, 30));
    call->setBackgroundColor(ui::Color::rgb255(251, 77, 83));
    call->setCornerRadius(5);
    call->setTitle("拨打");
    call->addTarget(this, &ContactTableView::callAction, ui::ControlEvent::TouchUpInside);
    content->addSubview(call);
    return cell;
  }
  // The row indexes both arrays, whose entries go in the same order: row 2 shows 客服QQ with
  // 800086688.
  const auto row = static_cast<std::size_t>(path.row);
  cell->setFrame({0, 0, width, 44});
  cell->textLabel()->setText(leftArray_[row]);
  cell->textLabel()->setTextColor(ui::Color::white(0.33));
  auto value = std::make_shared<ui::Label>(ui::Rect(width / 3, 0, width - width / 3 - 20, 44));
  value->setText(rightArray_[row]);
  value->setTextColor(ui::Color::gray());
  value->setTextAlignment(ui::TextAlignment::Right);
  // Tags 100 to 104 let longPressAction find this label again through viewWithTag.
  value->setTag(100 + path.row);
  value->setUserInteractionEnabled(true);
  auto press = std::make_shared<ui::LongPressGestureRecognizer>();
  press->addTarget(this, &ContactTableView::longPressAction);
  value->addGestureRecognizer(press);
  content->addSubview(value);
  return cell;
}

void ContactTableView::callAction() {
  sys::Log::write("打电话");
  // The web view is made on the first call and reused after that.
  if (!callWebView_) {
    callWebView_ = std::make_shared<ui::WebView>(ui::Rect());
    addSubview(callWebView_);
  }
  // The dialled number comes from servicePhoneDigits, while the cell shows servicePhone.
  callWebView_->loadRequest(ui::URLRequest("tel:" + sys::Settings::current().servicePhoneDigits()));
}

void ContactTableView::longPressAction(ui::LongPressGestureRecognizer& press) {
  // A long press reports several states, and only Began copies, so one press copies once.
  if (press.state() != ui::GestureState::Began) return;
  auto pressed = press.view();
  if (!pressed) return;
  // The label is found again by the pressed view's tag among the table's views, and anything that
  // is not a Label is ignored.
  auto found = std::dynamic_pointer_cast<ui::Label>(viewWithTag(pressed->tag()));
  if (!found) return;
  ui::Pasteboard::general().setString(found->text());
  sys::Log::write(ui::Pasteboard::general().string().value_or(""));
  ui::AlertView::show("已复制至剪贴板", "", nullptr, "确定");
}

ContactController::ContactController() {
  setTitle("联系我们");
}

void ContactController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The contact table fills the controller's view.
  tableView_ = std::make_shared<ContactTableView>(view()->bounds());
  view()->addSubview(tableView_);
}

}  // namespace haldren
