/*
 * Runs the buy-now tab, whose single table row is a card showing the project the server offers for
 * immediate bidding. loadData sends the buy-now list command, and a successful answer replaces
 * baseModel_ and reloads the table. Every reload rebuilds the whole card and its labels. A project
 * whose raise has not begun starts a one-second timer that counts down on the card's button; a new
 * load and a new count-down each cancel the running one first. The button opens the project's
 * detail and the agreement link opens its web page, both only inside a navigation controller.
 */
#include "projects/SecKillController.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Push.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/RefreshHeader.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/views/Screen.h"
#include "projects/DetailViewController.h"
#include "projects/ProjectCells.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shell/command/PZDataService.h"
#include "shell/start/AppDelegate.h"
#include "shell/utilities/ShownValue.h"
#include "shell/web/InfoDetailController.h"

namespace haldren {

using haldren::projectstyle::label;
using haldren::projecttext::format;

namespace {
const ui::Color kOrange = ui::Color::orange();
const ui::Color kBidButtonRed = ui::Color::rgb(0.9843, 0.302, 0.3255);
const ui::Color kAgreementBlue = ui::Color::rgb(0.4392, 0.6627, 0.851);
}  // namespace

SecKillController::~SecKillController() {
  // The repeating timer is cancelled here so that no tick outlives the controller.
  timer_.cancel();
}

void SecKillController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The tab's name; the bar shows the title view.
  setTitle("首页");
  auto title = label({0, 0, 120, 44}, ui::Font::system(17), ui::Color::white(0.3255),
                     ui::TextAlignment::Center);
  title->setText("Haldren");
  navigationItem()->setTitleView(title);

  table_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
  // The controller is both data source and delegate, held through weak references.
  table_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  table_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  // The card is not a row to pick: only its button and link take taps.
  table_->setAllowsSelection(false);
  view()->addSubview(table_);
  // Pulling the table down runs loadData again.
  auto header = ui::RefreshHeader::attach(*table_, this, &SecKillController::loadData);
  header->setBackgroundColor(ui::Color::white(0.97));

  const ui::Rect screen = ui::Screen::main().bounds();
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // The indicator is centred on the screen and raised 64 points, e.g. at (147.5, 229.5) on a
  // 375×667 screen.
  indicator_->setFrame({(screen.width() - 80) / 2, (screen.height() - 80) / 2 - 64, 80, 80});
  indicator_->setBackgroundColor(ui::Color::black());
  indicator_->setAlpha(0.8);
  indicator_->setCornerRadius(5);
  view()->addSubview(indicator_);

  // The first load runs with the indicator spinning and the table hidden. answered() stops the
  // indicator and shows the table.
  loadData();
  indicator_->startAnimating();
  table_->setHidden(true);

  if (AppDelegate::shared()->isLogin()) {
    const std::string alias = sys::UserDefaults::standard().stringForKey("username").value_or("");
    // The push alias is the stored username, or empty when there is none; the callback only logs
    // the result.
    services::Push::client().setAlias(
        alias, [](int code, const std::vector<std::string>& tags, const std::string& stored) {
          std::string tagText;
          for (const auto& tag : tags) tagText += (tagText.empty() ? "" : ",") + tag;
          sys::Log::write(format("%d, tags: %s, alias: %s", code, tagText.c_str(), stored.c_str()));
        });
  }
}

void SecKillController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void SecKillController::loadData() {
  // Any running count-down stops before the record can change, so no count-down for an earlier
  // record keeps writing to the button.
  cancelCountDown();
  // The callbacks hold a strong reference, which keeps the controller alive until the command
  // ends.
  auto screen = self<SecKillController>();
  PZDataService::send(
      Command::buyNowAvailableProjectList, sys::Value::object(),
      [screen](const std::optional<sys::Value>& answer) { screen->answered(answer); },
      [screen](const net::Error& error) {
        screen->endLoading();
        sys::Log::write("error:" + error.description());
      });
}

void SecKillController::endLoading() {
  indicator_->stopAnimating();
  if (auto header = ui::RefreshHeader::of(*table_)) header->endRefreshing();
}

void SecKillController::answered(const std::optional<sys::Value>& answer) {
  endLoading();
  // Here a missing code counts as failure. On failure the previous record stays, and the table
  // shows again with it.
  if (!projecttext::answerSucceeded(answer, AbsentCode::isFailure)) {
    projecttext::showRefusal(answer);
    table_->setHidden(false);
    table_->reloadData();
    return;
  }
  // A successful answer without an object record keeps the previous model.
  if (const sys::Value* record = projecttext::recordOf(answer)) {
    baseModel_ = std::make_shared<PZBaseModel>();
    baseModel_->setValuesForKeysWithDictionary(*record);
  }
  table_->setHidden(false);
  table_->reloadData();
}

long SecKillController::numberOfRowsInSection(ui::TableView&, long) {
  return 1;
}

std::optional<double> SecKillController::heightForRowAtIndexPath(ui::TableView&,
                                                                 const ui::IndexPath&) {
  // The card is the screen width plus 290 points high, e.g. 375 + 290 = 665.
  return ui::Screen::main().bounds().width() + 290;
}

std::shared_ptr<ui::TableViewCell> SecKillController::cellForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath&) {
  return buildCard();
}

// Each call makes a new cell and rebinds every label member, so the timer and the setters always
// write to the latest card.
std::shared_ptr<ui::TableViewCell> SecKillController::buildCard() {
  const double W = ui::Screen::main().bounds().width();
  // r is the ring's radius, half of its W − 80 side: 147.5 when W is 375.
  const double r = (W - 80) / 2;
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "SecKillCell");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto& content = *cell->contentView();

  progressView_ = std::make_shared<RoundProgressView>(ui::Rect(40, 20, W - 80, W - 80));
  progressView_->setWidth(3);
  progressView_->setCenterColor(ui::Color::whiteColor());
  progressView_->setArcBackColor(ui::Color::white(0.92));
  progressView_->setArcUnfinishColor(kOrange);
  progressView_->setPercent(0.5);
  content.addSubview(progressView_);

  auto band = std::make_shared<ui::View>(ui::Rect(0, 1.25 * r + 20, W, 50));
  band->setBackgroundColor(ui::Color::whiteColor());
  // Three tags with 30-point margins and 15-point gaps fill the width: 30 + 3t + 2×15 + 30 = W, so
  // t = 95 when W is 375.
  const double tagWidth = (W - 90) / 3;
  const char* tags[] = {"周期短", "利率高", "风险低"};
  for (int k = 0; k < 3; ++k) {
    auto tag = label({30 + k * (tagWidth + 15), 10, tagWidth, 30}, ui::Font::system(17),
                     ui::Color::whiteColor(), ui::TextAlignment::Center);
    tag->setText(tags[k]);
    tag->setBackgroundColor(kOrange);
    tag->setCornerRadius(5);
    tag->setClipsToBounds(true);
    band->addSubview(tag);
  }
  content.addSubview(band);

  // The rate in the ring's upper half, its size fixed once from "10.10".
  const double interestWidth = r * std::sqrt(3.0) - 30;
  double fontSize = 35;
  if (r / 2 > 20) {
    // The loop picks the first i from 20 with 5i above the width. For 225.5 that is i = 46 (230),
    // giving 33 + 2×26 = 85. With no match the size stays 35.
    for (int i = 20; i < r / 2; ++i) {
      if (i * 5 > interestWidth) {
        fontSize = 33 + 2 * (i - 20);
        break;
      }
    }
  }
  const double ringCentreY = 20 + r;
  // The label spans the band from r/2 above the ring's centre down to the centre.
  interestLabel_ = label({W / 2 - interestWidth / 2, ringCentreY - r / 2, interestWidth, r / 2},
                         ui::Font::system(fontSize), kOrange, ui::TextAlignment::Center);
  content.addSubview(interestLabel_);
  auto percentSign = label({W / 2 + interestWidth / 2, ringCentreY - r / 4, 20, 20},
                           ui::Font::system(17), kOrange);
  percentSign->setText("%");
  content.addSubview(percentSign);
  auto caption = label({W / 2 - 60, ringCentreY - r / 2 - 25, 120, 25}, figureFont(17),
                       ui::Color::black(), ui::TextAlignment::Center);
  caption->setText("年化收益率");
  content.addSubview(caption);

  // The divider runs from W − 40 to W + 60, between the period column and the amount column.
  auto divider = std::make_shared<ui::View>(ui::Rect(W / 2, W - 40, 1, 100));
  divider->setBackgroundColor(ui::Color::white(0.9));
  content.addSubview(divider);

  periodLabel_ =
      label({W / 4 - 45, W - 10, 60, 30}, ui::Font::system(25), kOrange, ui::TextAlignment::Right);
  content.addSubview(periodLabel_);
  periodUnitLabel_ = label({W / 4 + 15, W - 3, 30, 20}, ui::Font::system(15), ui::Color::gray());
  // A project's period counts months on every product line.
  periodUnitLabel_->setText("个月");
  content.addSubview(periodUnitLabel_);
  auto periodCaption = label({W / 4 - 32.5, W + 20, 65, 20}, ui::Font::system(15),
                             ui::Color::gray(), ui::TextAlignment::Center);
  periodCaption->setText("借款期限");
  content.addSubview(periodCaption);

  amountUnitLabel_ =
      label({3 * W / 4 + 20, W - 3, 40, 20}, ui::Font::system(15), ui::Color::gray());
  content.addSubview(amountUnitLabel_);
  amountLabel_ = label({W / 2 + 10, W - 10, W / 4 + 10, 30}, ui::Font::system(22), kOrange,
                       ui::TextAlignment::Right);
  content.addSubview(amountLabel_);
  auto amountCaption = label({W / 2, W + 20, W / 2, 20}, ui::Font::system(15), ui::Color::gray(),
                             ui::TextAlignment::Center);
  amountCaption->setText("可投金额");
  content.addSubview(amountCaption);

  button_ = std::make_shared<ui::Button>(ui::Rect(20, W + 80, W - 40, 50));
  button_->setBackgroundColor(kBidButtonRed);
  button_->setCornerRadius(5);
  button_->addTarget(this, &SecKillController::buttonAction, ui::ControlEvent::TouchUpInside);
  btnLabel_ = label({0, 0, W - 40, 50}, ui::Font::system(17), ui::Color::whiteColor(),
                    ui::TextAlignment::Center);
  btnLabel_->setUserInteractionEnabled(false);
  button_->addSubview(btnLabel_);
  content.addSubview(button_);

  const double agreementY = W + 130 + 12.5;
  auto shield = std::make_shared<ui::ImageView>(ui::Rect(W / 2 - 84, agreementY, 15, 15));
  shield->setImage(ui::Image::named("盾牌.png"));
  content.addSubview(shield);
  auto agreement = label({W / 2 - 64, agreementY, 200, 20}, ui::Font::system(12), kAgreementBlue);
  agreement->setText("Haldren平台投资服务协议书");
  agreement->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &SecKillController::tapToWeb);
  agreement->addGestureRecognizer(tap);
  content.addSubview(agreement);

  if (baseModel_) {
    const PZBaseModel& model = *baseModel_;
    interestLabel_->setText(
        format("%.2f", static_cast<double>(sys::floatValue(model.yearRate()) * 100.0f)));
    // The label is empty when the period has no shown figure.
    periodLabel_->setText(shownFigure(model.projectPeriod()).value_or(""));
    // A raise beyond the amount applied for shows a full ring and nothing open.
    auto ratio = projecttext::raiseRatio(model.actualAmount(), model.applyAmount());
    progressView_->setPercent(ratio.value_or(0));
    long long open =
        sys::integerValue(model.applyAmount()) - sys::integerValue(model.actualAmount());
    // A project raised beyond its amount shows 0 open.
    if (open < 0) open = 0;
    // Below 10000 the amount shows as whole yuan. Otherwise it shows in units of ten thousand,
    // e.g. 25000 shows "2.50" with the larger unit.
    if (open < 10000) {
      amountLabel_->setText(format("%lld", open));
      amountUnitLabel_->setText("元");
    } else {
      amountLabel_->setText(format("%.2f", static_cast<double>(open) / 10000));
      amountUnitLabel_->setText("万元");
    }
    timeJudge(model);
  }
  return cell;
}

void SecKillController::timeJudge(const PZBaseModel& model) {
  const std::int64_t begin = projecttext::secondsOf(model.raiseBeginTime());
  const std::int64_t end = projecttext::secondsOf(model.raiseEndTime());
  const std::int64_t now = projecttext::nowSeconds();
  // Unreadable times read as 0, so an unreadable start never counts down and an unreadable end
  // reads as already past.
  if (begin > now) {
    // A new count-down replaces the one running.
    cancelCountDown();
    remaining_ = static_cast<int>(begin - now);
    // The first tick runs at once, so the button shows the count without waiting a second.
    tick();
    // The weak call lets the timer fire without keeping the controller alive.
    timer_ = sys::RunLoop::main().every(1.0, ui::weakCall(this, &SecKillController::tick));
    return;
  }
  btnLabel_->setText(now > end ? "募集结束" : "立即投资");
}

void SecKillController::tick() {
  // At zero the timer stops and the button switches to the bid text, with no reload and no check
  // of the end time.
  if (remaining_ <= 0) {
    timer_.cancel();
    if (btnLabel_) btnLabel_->setText("立即投资");
    return;
  }
  if (btnLabel_) btnLabel_->setText(timeOut(remaining_));
  --remaining_;
}

void SecKillController::cancelCountDown() {
  timer_.cancel();
}

std::string SecKillController::timeOut(int seconds) {
  // The seconds are split into two-digit fields: 90061 gives 1 day, 1 hour, 1 minute and 1 second.
  const int days = seconds / 86400;
  const int hours = seconds % 86400 / 3600;
  const int minutes = seconds % 3600 / 60;
  const int rest = seconds % 60;
  if (seconds >= 86400) {
    return format("上线倒计时:%.2d天%.2d时%.2d分%.2d秒", days, hours, minutes, rest);
  }
  if (seconds >= 3600) return format("上线倒计时:%.2d时%.2d分%.2d秒", hours, minutes, rest);
  if (seconds >= 60) return format("上线倒计时:%.2d分%.2d秒", minutes, rest);
  // Under a minute, %2d pads with a space instead of a zero.
  return format("上线倒计时:%2d秒", rest);
}

void SecKillController::buttonAction() {
  // Until an answer brings a model, a tap on the button does nothing.
  if (!baseModel_) return;
  auto navigation = navigationController();
  if (!navigation) return;
  auto detail = std::make_shared<DetailViewController>();
  detail->setProjectType(baseModel_->projectType());
  detail->setProjectId(baseModel_->projectId());
  navigation->pushViewController(detail, true);
}

void SecKillController::tapToWeb() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto page = std::make_shared<InfoDetailController>();
  page->setUrl("/wap/agreement/zcdl");
  // The agreement page is pushed with the tab bar hidden.
  page->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(page, true);
}

}  // namespace haldren
