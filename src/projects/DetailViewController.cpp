/*
 * Shows one project's detail. `viewDidLoad` builds the title, the `DetailTableView` and a spinner,
 * then calls `loadData`. `loadData` sends `projectDetail` with the session token and user id plus
 * the two ids set by the opener. The reply reaches `answered`, or `finished` on a network error,
 * and both paths show the table again and stop the spinner. Only a zero return code together with
 * a record fills the model, hands it to the table and reloads it.
 */
#include "projects/DetailViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProjectText.h"
#include "shell/command/PZDataService.h"
#include "shell/command/ReturnCode.h"

namespace haldren {

DetailViewController::DetailViewController() {
  setHidesBottomBarWhenPushed(true);
}

void DetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("项目详情");
  auto title = std::make_shared<ui::Label>(ui::Rect(0, 0, 120, 44));
  title->setText("项目详情");
  title->setFont(ui::Font::system(20));
  title->setTextColor(ui::Color::white(0.3255));
  title->setTextAlignment(ui::TextAlignment::Center);
  navigationItem()->setTitleView(title);
  // The bar is made translucent only when the controller already sits in a navigation controller.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));

  // The table fills the view's bounds and gets its data only in `answered`.
  table_ = std::make_shared<DetailTableView>(view()->bounds());
  view()->addSubview(table_);

  const ui::Rect screen = ui::Screen::main().bounds();
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // The spinner is an 80-point square, centred across the screen, with its top 80 points above
  // mid-height.
  indicator_->setFrame({(screen.width() - 80) / 2, screen.height() / 2 - 80, 80, 80});
  indicator_->setBackgroundColor(ui::Color::black());
  indicator_->setAlpha(0.8);
  indicator_->setCornerRadius(5);
  view()->addSubview(indicator_);
  // `loadData` comes last because it uses both `table_` and `indicator_`.
  loadData();
}

void DetailViewController::loadData() {
  // The table stays hidden until a reply or an error arrives.
  table_->setHidden(true);
  indicator_->startAnimating();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = projecttext::sessionToken();
  secondDic["userId"] = projecttext::sessionUserId();
  secondDic["projectType"] = projectType_;
  secondDic["projectId"] = projectId_;
  // Both callbacks hold the controller strongly, so it stays alive until the service answers.
  auto screen = self<DetailViewController>();
  PZDataService::send(
      Command::projectDetail, secondDic,
      [screen](const std::optional<sys::Value>& answer) { screen->answered(answer); },
      [screen](const net::Error& error) {
        // A network error is only logged; the table comes back empty and no alert is shown.
        sys::Log::write("error:" + error.description());
        screen->finished();
      });
}

void DetailViewController::finished() {
  table_->setHidden(false);
  indicator_->stopAnimating();
}

void DetailViewController::answered(const std::optional<sys::Value>& answer) {
  finished();
  // Ids only: the answer holds the borrower's real name and the member's stake.
  // A detail without its code is no detail: nothing is shown.
  const std::optional<long long> code = returnCodeOf(answer, AbsentCode::isFailure);
  sys::Log::write("项目详情=projectId " + sys::describe(projectId_) + " projectType " +
                  sys::describe(projectType_) + " returnCode " +
                  (code ? std::to_string(*code) : std::string("(null)")));
  const sys::Value* record = projecttext::recordOf(answer);
  // An absent code also differs from 0, so it too leads to the refusal.
  if (code != 0 || !record) {
    projecttext::showRefusal(answer);
    return;
  }
  baseModel_ = std::make_shared<PZBaseModel>();
  baseModel_->setValuesForKeysWithDictionary(*record);
  table_->setBaseModel(baseModel_);
  table_->reloadData();
}

}  // namespace haldren
