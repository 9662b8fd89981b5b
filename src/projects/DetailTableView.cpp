/*
 * Builds the project detail table, which serves as its own data source, delegate and alert
 * delegate. Every row view and the footer are rebuilt from `baseModel_` each time the table asks
 * for them, as plain containers of labels with partly styled text from `headed`. Taps on labels,
 * buttons and the footer lead to the link actions, and each of those goes through `push` to the
 * owning controller's navigation controller. The login flag, captured at construction, decides the
 * footer button's target and makes the borrower link ask for a login first.
 */
#include "projects/DetailTableView.h"

#include "account/LoginViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLBuilder.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/views/Screen.h"
#include "projects/DetailWebController.h"
#include "projects/InvestRecordViewController.h"
#include "projects/InvestmentViewController.h"
#include "projects/ProjectCells.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "projects/TopCircleView.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/AppDelegate.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

using haldren::projectstyle::label;
using haldren::projecttext::format;

namespace {

// The blue of the investor count and of the safety link with its border.
const ui::Color kLinkBlue = ui::Color::rgb(0.2627, 0.5686, 0.8549);
// The fill of the footer's invest button.
const ui::Color kButtonRed = ui::Color::rgb(0.9843, 0.3019, 0.3255);

// `text` with its first `count` characters in `font` and `color`.
ui::AttributedString headed(const std::string& text, std::size_t count, const ui::Font& font,
                            const ui::Color& color) {
  // Callers pass the heading's character count, e.g. 5 for "总投资额：", so only that heading takes the
  // given font and colour and the rest keeps the label's own.
  ui::AttributedString attributed(text);
  attributed.addAttributes({color, font}, {0, count});
  return attributed;
}

void makeTappable(ui::View& view, std::function<void()> action) {
  // Interaction is switched on before the recognizer is added, so the view delivers taps to it.
  view.setUserInteractionEnabled(true);
  view.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      [action = std::move(action)](ui::GestureRecognizer&) { action(); }));
}

// "%ld", or above 9999 "%ld万" of the amount div 10000.
std::string tenThousands(long long amount) {
  // Integer division truncates: 125000 gives "12万", 10000 gives "1万", 9999 stays "9999".
  return amount > 9999 ? format("%lld万", amount / 10000) : format("%lld", amount);
}

// "项目时间：<begin>至<end>": the raise dates while raising.
std::string projectTime(const PZBaseModel& model) {
  // The status is compared with the character '2'. Only then are the raise dates used; otherwise
  // the project's own begin and end are used.
  const bool raising = sys::integerValue(model.sts()) == '2';
  const sys::Value& begin = raising ? model.raiseBeginTime() : model.projectBeginTime();
  const sys::Value& end = raising ? model.raiseEndTime() : model.projectEndTime();
  return "项目时间：" + projecttext::prefix(begin, 10) + "至" + projecttext::prefix(end, 10);
}

std::shared_ptr<ui::Label> projectTimeLabel(const PZBaseModel& model, const ui::Rect& frame) {
  auto view = label(frame, 14, ui::Color::black(), ui::TextAlignment::Center);
  // The first 5 characters, "项目时间：", are gray at 14, and the dates keep the label's colour.
  view->setAttributedText(headed(projectTime(model), 5, ui::Font::system(14), ui::Color::gray()));
  return view;
}

}  // namespace

// The login flag is read only here. `width_` leaves 5 points on each side for the bordered boxes
// of rows 1 and 2, which sit at x 5.
DetailTableView::DetailTableView(const ui::Rect& frame)
    : ui::TableView(frame, ui::TableViewStyle::Plain),
      isLogin_(AppDelegate::shared()->isLogin()),
      width_(ui::Screen::main().bounds().width() - 10) {
  // The table is its own data source and delegate, handed over as weak references.
  setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  // Separators are off because rows 1 and 2 draw their own bordered boxes.
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

bool DetailTableView::showsOwnProject() const {
  // With no record, or with a null initiator id, row 0 counts as the member's own.
  if (!baseModel_) return true;
  return baseModel_->userId().is_null() || projecttext::isMember(baseModel_->userId());
}

std::pair<std::string, std::string> DetailTableView::remainTime() const {
  if (!baseModel_) return {"0", "天"};
  const bool raising = sys::integerValue(baseModel_->sts()) == '2';
  const std::int64_t end =
      projecttext::secondsOf(raising ? baseModel_->raiseEndTime() : baseModel_->projectEndTime());
  // Worked cases: 90000 s left gives "1" 天, 7200 s gives "2" 小时, and 1800 s gives "30" 分钟. A past
  // end gives "0" 天.
  const std::int64_t s = end - projecttext::nowSeconds();
  if (s < 1) return {"0", "天"};
  if (s >= 86400) return {format("%lld", static_cast<long long>(s / 86400)), "天"};
  // Hours are taken as a double and then truncated, so 3599 s falls through to "59" 分钟.
  const double hours = static_cast<double>(s) / 3600;
  if (hours >= 1) return {format("%ld", static_cast<long>(hours)), "小时"};
  return {format("%lld", static_cast<long long>(s / 60)), "分钟"};
}

int DetailTableView::dateAndTime(const PZBaseModel& model) {
  const std::int64_t begin = projecttext::secondsOf(model.raiseBeginTime());
  const std::int64_t end = projecttext::secondsOf(model.raiseEndTime());
  const std::int64_t now = projecttext::nowSeconds();
  // The comparisons are strict, so a time equal to either end still counts as inside the window
  // (0).
  if (now < begin) return 1;
  if (now > end) return 2;
  return 0;
}

DetailTableView::InvestButtonState DetailTableView::investButtonState() const {
  // The logged-out state comes first and stays enabled, so the tap reaches `unLoginBtnAction`,
  // which `footerView` wires when `isLogin_` is false.
  if (!isLogin_) return {"未登录", true};
  if (!baseModel_) return {"立即投资", false};
  switch (sys::integerValue(baseModel_->sts())) {
    case '2': {
      // Before the window opens or after it closes, the button still takes a tap, and
      // `investmentAction` then explains the state with an alert.
      const int window = dateAndTime(*baseModel_);
      if (window == 1) return {"未到募集时间", true};
      if (window == 2) return {"待审核", true};
      // A project raised in full (or beyond) is not offered.
      auto ratio = projecttext::raiseRatio(baseModel_->actualAmount(), baseModel_->applyAmount());
      // With no ratio at all, the project counts as still open.
      if (ratio && *ratio >= 1) return {"待审核", false};
      return {"立即投资", true};
    }
    case '1':
      return {"运行中", false};
    case '0':
      return {"已停止", false};
    case '3':
      return {"审核中", false};
    case '4':
      return {"已结算", false};
    case '5':
      return {"未停止", false};
    // Any other status keeps the default text and the button live.
    default:
      return {"立即投资", true};
  }
}

// --- data source --------------------------------------------------------------------

long DetailTableView::numberOfSections(ui::TableView&) {
  // There are no sections until `setBaseModel` and `reloadData`, so nothing is drawn before the
  // first record.
  return baseModel_ ? 1 : 0;
}

long DetailTableView::numberOfRowsInSection(ui::TableView&, long) {
  return baseModel_ ? 3 : 0;
}

std::optional<double> DetailTableView::heightForRowAtIndexPath(ui::TableView&,
                                                               const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  // These heights match the containers. Row 0 uses W*2/3+80 for `ownSummaryView` (330 when W is
  // 375) or 230 for `stakeSummaryView`. Rows 1 and 2 give 120 for a 100-point box set 10 down.
  if (path.row == 0) return showsOwnProject() ? W * 2 / 3 + 80 : 230;
  return 120;
}

std::optional<double> DetailTableView::heightForFooterInSection(ui::TableView&, long) {
  return kFooterHeight;
}

std::shared_ptr<ui::TableViewCell> DetailTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  // A fresh cell with an empty identifier is made each time, so no cell is reused and no earlier
  // subviews are left in it.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  ui::ViewPtr container = path.row == 0
                              ? (showsOwnProject() ? ownSummaryView() : stakeSummaryView())
                          : path.row == 1 ? securityView()
                                          : borrowerView();
  cell->contentView()->addSubview(container);
  return cell;
}

ui::ViewPtr DetailTableView::ownSummaryView() {
  // The dereference holds because rows exist only while `baseModel_` is set.
  const PZBaseModel& model = *baseModel_;
  const double W = ui::Screen::main().bounds().width();
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, W, W * 2 / 3 + 80));
  container->setBackgroundColor(ui::Color::whiteColor());

  // The circle is centred: x at W/6 with width 2W/3 leaves W/6 on each side. The labels start 15
  // points below its bottom edge.
  auto circle = std::make_shared<TopCircleView>(ui::Rect(W / 6, 5, W * 2 / 3, W * 2 / 3));
  circle->setBaseModel(model);
  container->addSubview(circle);

  auto total =
      label({0, W * 2 / 3 + 20, W / 2 - 10, 20}, 17, ui::Color::black(), ui::TextAlignment::Right);
  // The 5-character heading "总投资额：" is gray at 14, and the amount takes the label's 17.
  total->setAttributedText(
      headed("总投资额：" + tenThousands(sys::integerValue(model.applyAmount())), 5,
             ui::Font::system(14), ui::Color::gray()));
  container->addSubview(total);

  // A missing participant count gives an empty string, so the head reads "已有人投：" and the blue
  // range is empty.
  const std::string count = shownFigure(model.projectParticipateUsers()).value_or("");
  const std::string head = "已有" + count + "人投：";
  auto investors = label({W / 2 + 10, W * 2 / 3 + 20, W / 2 - 10, 20}, 17, ui::Color::black());
  ui::AttributedString text(head + tenThousands(sys::integerValue(model.actualAmount())));
  text.addAttributes({ui::Color::gray(), ui::Font::system(14)}, {0, projecttext::length(head)});
  // The blue range starts at 2, right after "已有", and covers only the count. It is applied after
  // the gray, so it overrides the gray on the count.
  text.addAttributes({kLinkBlue, ui::Font::system(14), true}, {2, projecttext::length(count)});
  investors->setAttributedText(text);
  // The tap is bound to the table through `weakCall`, so the recognizer does not hold the table.
  makeTappable(*investors, ui::weakCall(this, &DetailTableView::tapToInvestVCAction));
  container->addSubview(investors);

  container->addSubview(projectTimeLabel(model, {0, W * 2 / 3 + 45, W, 20}));
  return container;
}

ui::ViewPtr DetailTableView::stakeSummaryView() {
  const PZBaseModel& model = *baseModel_;
  const double W = ui::Screen::main().bounds().width();
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, W, 230));
  container->setBackgroundColor(ui::Color::whiteColor());
  // Each label this makes is added to `container` and allows any number of lines, so the "\n"
  // captions wrap under the figures.
  auto twoLines = [&](const ui::Rect& frame, double size, const ui::Color& color) {
    auto view = label(frame, size, color, ui::TextAlignment::Center);
    view->setNumberOfLines(0);
    container->addSubview(view);
    return view;
  };

  const std::string income =
      format("%.2f", static_cast<double>(sys::floatValue(model.totalFixedProfit())));
  twoLines({0, 5, W, 90}, 50, ui::Color::red())
      ->setAttributedText(
          headed("累计收益\n" + income, 4, ui::Font::system(14), ui::Color::gray()));

  // The amount is shown in units of ten thousand with two decimals: 25000 gives "2.50".
  ui::AttributedString invested(format("%.2f", sys::doubleValue(model.investAmount()) / 10000));
  // The length is taken before the caption is appended, so only the figure becomes 25-point black.
  const std::size_t investedLength = invested.length();
  invested.append("\n我的投资额（万）");
  invested.addAttributes({ui::Color::black(), ui::Font::system(25)}, {0, investedLength});
  twoLines({0, 95, W / 2 - 10, 50}, 14, ui::Color::gray())->setAttributedText(invested);

  const auto [amount, unit] = remainTime();
  ui::AttributedString remaining(amount + "\n剩余时间（" + unit + "）");
  // Only the amount from `remainTime` becomes 25-point black; the unit stays in the caption.
  remaining.addAttributes({ui::Color::black(), ui::Font::system(25)},
                          {0, projecttext::length(amount)});
  twoLines({W / 2 + 10, 95, W / 2 - 10, 50}, 14, ui::Color::gray())->setAttributedText(remaining);

  // A missing amount applied for or rate shows as missing: nothing is
  // computed from it. A project without a margin (a transfer) has none, as
  // the security row below shows it: its total is the amount applied for.
  const bool totalKnown = shownFigure(model.applyAmount()).has_value();
  // Each part is divided before the two are added, so their remainders are lost separately: a
  // margin of 5000 and an applied amount of 125000 give 0 + 12 = 12.
  const long long total = sys::integerValue(model.marginAmount()) / 10000 +
                          sys::integerValue(model.applyAmount()) / 10000;
  twoLines({0, 165, W / 2 - 10, 20}, 14, ui::Color::gray())
      ->setText(totalKnown ? format("项目总额：%lld万", total) : "项目总额：");
  twoLines({W / 2 + 10, 165, W / 2 - 10, 20}, 14, ui::Color::gray())
      ->setText(shownFigure(model.yearRate())
                    ? format("年化利率：%ld%%",
                             static_cast<long>(sys::floatValue(model.yearRate()) * 100.0f))
                    : "年化利率：");
  auto time = projectTimeLabel(model, {0, 195, W, 20});
  // Gray replaces the black that `projectTimeLabel` gave the dates.
  time->setTextColor(ui::Color::gray());
  container->addSubview(time);
  return container;
}

ui::ViewPtr DetailTableView::securityView() {
  const PZBaseModel& model = *baseModel_;
  // The box is `width_` wide at x 5 and sits 10 points down in its 120-point row.
  auto container = std::make_shared<ui::View>(ui::Rect(5, 10, width_, 100));
  container->setBackgroundColor(ui::Color::white(0.96));
  container->setBorderWidth(1);
  container->setBorderColor(ui::Color::white(0.87));

  auto safe = std::make_shared<ui::ImageView>(ui::Rect(20, 10, 80, 80));
  safe->setImage(ui::Image::named("safe.png"));
  container->addSubview(safe);

  // A figure in 20 points with its trailing "万" at the label's 14.
  auto figure = [&](double x, long long amount, const char* caption) {
    auto value = label({x, 10, 80, 25}, 14, ui::Color::black());
    const std::string text = tenThousands(amount);
    ui::AttributedString attributed(text);
    // The trailing "万" is there only when the amount is above 9999, the same test `tenThousands`
    // uses. The digits take 20 points and "万" stays at 14: 125000 gives "12万" with 2 large digits.
    const std::size_t digits = projecttext::length(text) - (amount > 9999 ? 1 : 0);
    attributed.addFont(ui::Font::system(20), {0, digits});
    value->setAttributedText(attributed);
    container->addSubview(value);
    auto title = label({x, 35, 80, 20}, 12, ui::Color::black());
    title->setText(caption);
    container->addSubview(title);
  };
  const long long margin = sys::integerValue(model.marginAmount());
  figure(110, margin, "担保金");
  // The second figure is the applied amount plus the margin.
  figure(190, sys::integerValue(model.applyAmount()) + margin, "高端金融产品质押");

  auto pledge = std::make_shared<ui::Button>(ui::Rect(270, 10, 20, 20));
  pledge->setImage(ui::Image::named("质押物.png"));
  pledge->setImageEdgeInsets({3, 3, 3, 3});
  pledge->addTarget(this, &DetailTableView::tapToZywVCAction, ui::ControlEvent::TouchUpInside);
  container->addSubview(pledge);

  const long long line = projecttext::lineOf(model.projectType());
  // An unknown product line falls back to "Corvix" in the link text.
  std::string name = projecttext::productLineName(line).value_or("Corvix");
  auto link = label({120, 70, 150, 20}, 16, kLinkBlue, ui::TextAlignment::Center);
  link->setText(name + "安全原理 >");
  link->setBorderWidth(0.5);
  link->setBorderColor(kLinkBlue);
  link->setCornerRadius(3);
  makeTappable(*link, ui::weakCall(this, &DetailTableView::tapToSecurityVCAction));
  container->addSubview(link);
  return container;
}

ui::ViewPtr DetailTableView::borrowerView() {
  const PZBaseModel& model = *baseModel_;
  auto container = std::make_shared<ui::View>(ui::Rect(5, 10, width_, 100));
  container->setBackgroundColor(ui::Color::white(0.96));
  container->setBorderWidth(1);
  container->setBorderColor(ui::Color::white(0.87));

  auto avatar = std::make_shared<ui::Button>(ui::Rect(20, 10, 60, 60));
  // The placeholder stands on the avatar button until the image loads.
  ui::ImageLoader::shared().setButtonImage(*avatar, avatarAddress(model.headImg()),
                                           projectstyle::kAvatarPlaceholder);
  avatar->addTarget(this, &DetailTableView::tapToUserPageAction, ui::ControlEvent::TouchUpInside);
  container->addSubview(avatar);

  auto borrower = label({20, 70, 75, 30}, 14, ui::Color::black());
  borrower->setText("借款人：" + (shownText(model.userName())));
  makeTappable(*borrower, ui::weakCall(this, &DetailTableView::tapToUserPageAction));
  container->addSubview(borrower);

  auto name = label({100, 10, width_ - 110, 20}, 17, ui::Color::black());
  name->setText(shownText(model.projectName()));
  container->addSubview(name);

  auto history = label({100, 30, width_ - 110, 20}, 12, ui::Color::black());
  history->setAttributedText(
      headed(format("成功融资数：%lld次", sys::integerValue(model.historyProject())), 6,
             ui::Font::system(12), ui::Color::gray()));
  container->addSubview(history);

  const float paid = sys::floatValue(model.historyPayProfit());
  // Amounts of 10000 and over show in 万 with two decimals (25000 gives "2.50万"); smaller ones show
  // as is (800 gives "800.00").
  const std::string figure = paid >= 10000 ? format("%.2f万", static_cast<double>(paid / 10000))
                                           : format("%.2f", static_cast<double>(paid));
  auto profit = label({100, 50, width_ - 110, 20}, 15, ui::Color::black());
  // The 11-character heading "为朋友总计带来的利润：" is gray, and the figure with "元" keeps the label's 15.
  profit->setAttributedText(headed("为朋友总计带来的利润：" + figure + "元", 11,
                                   ui::Font::system(12), ui::Color::gray()));
  container->addSubview(profit);
  return container;
}

ui::ViewPtr DetailTableView::viewForFooterInSection(ui::TableView&, long) {
  // The footer is rebuilt on each request, so the button reflects `investButtonState` at the time
  // the table asks for it.
  return footerView();
}

ui::ViewPtr DetailTableView::footerView() {
  const double W = ui::Screen::main().bounds().width();
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, W, kFooterHeight));
  footer->setBackgroundColor(ui::Color::whiteColor());
  auto button = std::make_shared<ui::Button>(ui::Rect(60, 30, W - 120, 40));
  button->setBackgroundColor(kButtonRed);
  button->setCornerRadius(5);
  const InvestButtonState state = investButtonState();
  auto text = label({0, 0, W - 120, 40}, 17, ui::Color::whiteColor(), ui::TextAlignment::Center);
  text->setText(state.text);
  // The text label takes no touches, so taps fall through to the button beneath it.
  text->setUserInteractionEnabled(false);
  button->addSubview(text);
  // A button that is off keeps its look and only stops taking touches.
  button->setUserInteractionEnabled(state.enabled);
  // Only one target is attached, and which one depends on the login flag read at construction.
  if (isLogin_) {
    button->addTarget(this, &DetailTableView::investmentAction, ui::ControlEvent::TouchUpInside);
  } else {
    button->addTarget(this, &DetailTableView::unLoginBtnAction, ui::ControlEvent::TouchUpInside);
  }
  footer->addSubview(button);
  return footer;
}

// --- links --------------------------------------------------------------------------

void DetailTableView::push(const ui::ViewControllerPtr& screen) const {
  // Nothing is pushed if the table has no owning controller, that controller has no navigation
  // controller, or `screen` is null.
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  if (navigation && screen) navigation->pushViewController(screen, true);
}

void DetailTableView::tapToInvestVCAction() {
  if (!baseModel_) return;
  auto records = std::make_shared<InvestRecordViewController>();
  // The records screen gets the same shared model.
  records->setBaseModel(baseModel_);
  push(records);
}

void DetailTableView::tapToSecurityVCAction() {
  if (!baseModel_) return;
  auto page = std::make_shared<DetailWebController>();
  switch (projecttext::lineOf(baseModel_->projectType())) {
    case 1:
      page->setUrl("/wap/safety_qvd");
      page->setProjectType("1");
      break;
    case 2:
      page->setUrl("/wap/safety_qvd");
      page->setProjectType("2");
      break;
    case 3:
      page->setUrl("/wap/safety_vzq");
      page->setProjectType("3");
      break;
    default:
      page->setUrl("/wap/safety_wkx");
      page->setProjectType("5");
      break;
  }
  push(page);
}

void DetailTableView::tapToZywVCAction() {
  if (!baseModel_) return;
  auto page = std::make_shared<DetailWebController>();
  const std::string fundId = shownText(baseModel_->productId());
  // Product types 2 and 3 open the fund or trust page with the product id as `fundid`; any other
  // type opens the general page without it. No product line is set, so the page's title falls to
  // "质押物".
  switch (sys::integerValue(baseModel_->productType())) {
    case 2:
      page->setUrl(sys::URLBuilder("/wap/fund_zyw").query("fundid", fundId).str());
      break;
    case 3:
      page->setUrl(sys::URLBuilder("/wap/trust_zyw").query("fundid", fundId).str());
      break;
    default:
      page->setUrl("/wap/zyw");
      break;
  }
  push(page);
}

void DetailTableView::tapToUserPageAction() {
  // A logged-out member gets the login alert before the record is even checked.
  if (!isLogin_) {
    unLoginBtnAction();
    return;
  }
  if (!baseModel_) return;
  // If the initiator is the member, `HomePageController` opens with the id under `userId`; for
  // anyone else, `ProfileViewController` opens with it under `shareId`.
  const bool own = projecttext::isMember(baseModel_->userId());
  sys::Value properties = sys::Value::object();
  properties[own ? "userId" : "shareId"] = baseModel_->userId();
  const char* className = own ? "HomePageController" : "ProfileViewController";
  auto page = ScreenRegistry::create(className, properties);
  // An unregistered class name is only logged, and nothing is pushed.
  if (!page) {
    sys::Log::write(std::string("no screen registered for ") + className);
    return;
  }
  page->setHidesBottomBarWhenPushed(true);
  push(page);
}

void DetailTableView::unLoginBtnAction() {
  auto alert = std::make_shared<ui::AlertView>(
      "未登录", "您尚未登录，无法执行此操作，请先登录", ui::Weak<ui::AlertViewDelegate>(this),
      std::string("取消"), std::vector<std::string>{"登录"});
  // The tag lets `alertViewClickedButton` tell this alert apart from the others this table
  // receives.
  alert->setTag(kLoginAlertTag);
  alert->show();
}

void DetailTableView::alertViewClickedButton(ui::AlertView& alert, int index) {
  // Only index 1 on the alert tagged `kLoginAlertTag` pushes the login screen; every other click
  // is ignored.
  if (alert.tag() != kLoginAlertTag || index != 1) return;
  auto login = std::make_shared<LoginViewController>();
  login->setHidesBottomBarWhenPushed(true);
  push(login);
}

void DetailTableView::investmentAction() {
  if (!baseModel_) return;
  const ui::Weak<ui::AlertViewDelegate> delegate(this);
  // The raise window is checked again here because the footer keeps the button live before and
  // after the window.
  switch (dateAndTime(*baseModel_)) {
    case 1:
      ui::AlertView::show("未到募集时间",
                          "募集开始时间:\n" + shownText(baseModel_->raiseBeginTime()), delegate,
                          std::string("确认"));
      return;
    case 2:
      ui::AlertView::show("待审核", "募集结束时间:\n" + shownText(baseModel_->raiseEndTime()),
                          delegate, std::string("确认"));
      return;
    default:
      break;
  }
  // The member cannot bid on a project they started. Only past this check is
  // `InvestmentViewController` pushed with the shared record.
  if (projecttext::isMember(baseModel_->userId())) {
    ui::AlertView::show("", "您不能投资自己发起的项目", delegate, std::string("确认"));
    return;
  }
  auto bid = std::make_shared<InvestmentViewController>();
  bid->setBaseModel(baseModel_);
  push(bid);
}

}  // namespace haldren
