/*
 * Runs the fans screen. While the screen exists, its name is stored under `kShowControllerKey` in
 * user defaults; `viewDidLoad` sets it and the destructor clears it. Every appearance reloads page
 * 1. Answers go through ListPaging checks and become AttentionModel entries in `dataArr_`, taken
 * from element 1 of the answer. Cells are built in code, and their avatar and name are found again
 * by tag. The follow button carries its row in its tag: `userButtonAction` either opens the fan's
 * page or subscribes to that fan and updates the matching models once the server accepts.
 */
#include "circle/MyFansViewController.h"

#include "circle/CircleSupport.h"
#include "circle/MemberPages.h"
#include "circle/SubscribeUser.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/AvatarAddress.h"
#include "shell/widgets/ZoomImageView.h"

namespace haldren {

MyFansViewController::MyFansViewController() {
  setHidesBottomBarWhenPushed(true);
}

MyFansViewController::~MyFansViewController() {
  // Clears the stored screen name when the screen is destroyed.
  sys::UserDefaults::standard().setString(kShowControllerKey, "");
}

void MyFansViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的粉丝");
  // The loading indicator stays until the first current answer or error arrives.
  showLoading(true);
  setAutomaticallyAdjustsScrollViewInsets(false);
  const auto screen = ui::Screen::main().bounds();
  tableView_ = std::make_shared<PZBaseTableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 64), ui::TableViewStyle::Grouped);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->createRefreshView();
  tableView_->setPullBlock(ui::weakCall(this, &MyFansViewController::loadNewData));
  tableView_->setUpBlock(ui::weakCall(this, &MyFansViewController::loadMoreData));
  view()->addSubview(tableView_);
  // This records the screen's name under `kShowControllerKey` until the destructor clears it.
  sys::UserDefaults::standard().setString(kShowControllerKey, "MyFansViewController");
}

void MyFansViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  // Each appearance, including the return from a member page, requests page 1 again.
  loadNewData();
}

void MyFansViewController::loadNewData() {
  loadSubscribeList(paging_.refresh());
  tableView_->setIsLastPage(false);
}

void MyFansViewController::loadMoreData() {
  loadSubscribeList(paging_.more());
}

void MyFansViewController::loadSubscribeList(ListPaging::Request request) {
  sys::Value secondDic = sys::Value::object();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["shareId"] = CircleSupport::userId();
  secondDic["page"] = request.page;
  secondDic["size"] = kPageSize;
  // A list answer matters only while the screen is there: once popped it goes
  // (and with it its name under `showController`).
  PZDataService::send(
      Command::subscribedList, secondDic,
      ui::whileAlive(
          this, ui::keepAlive,
          [this, request](const std::optional<sys::Value>& answer) {
            if (!paging_.isCurrent(request)) return;
            showLoading(false);
            // Page 1 starts a new list whatever the answer holds.
            if (request.page == 1) dataArr_.clear();
            if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) {
              CircleSupport::showFailure(answer, AbsentCode::isFailure);
              tableView_->reloadData();
              paging_.finish(*tableView_);
              return;
            }
            // Here rows start at element 1 of the answer and are capped at the page size.
            const sys::Value rows = CircleSupport::rowsFrom(answer, 1, paging_.pageSize());
            sys::Log::write(rows.empty() ? "无粉丝" : "有粉丝");
            // A Stale outcome adds no rows, but the table is still reloaded and the loading ended.
            if (paging_.apply(request, rows.size()) != ListPaging::Outcome::Stale) {
              for (const auto& row : rows) {
                dataArr_.push_back(AttentionModel::initWithNameStr(
                    row.value("userName", sys::Value()), row.value("headImg", sys::Value()),
                    row.value("isSubscribe", sys::Value()), row.value("userId", sys::Value())));
              }
            }
            tableView_->reloadData();
            paging_.finish(*tableView_);
          }),
      ui::whileAlive(this, ui::keepAlive, [this, request](const net::Error& error) {
        if (!paging_.isCurrent(request)) return;
        showLoading(false);
        sys::Log::write("error:" + error.message);
        paging_.finish(*tableView_);
      }));
}

long MyFansViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(dataArr_.size());
}

std::shared_ptr<ui::TableViewCell> MyFansViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  // Only a new cell gets its subviews. A reused cell already has them and finds them by tag below.
  auto cell = table.dequeueReusableCell("MyAttentionCell");
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "MyAttentionCell");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto avatar = std::make_shared<ZoomImageView>(ui::Rect(10, 10, 40, 40));
    avatar->setTag(kAvatarTag);
    cell->contentView()->addSubview(avatar);
    auto name = std::make_shared<ui::Label>(ui::Rect(70, 15, 120, 30));
    name->setTag(kNameTag);
    name->setFont(ui::Font::system(17));
    cell->contentView()->addSubview(name);
    // The button's x comes from the screen view's width, 68 points in from its right edge.
    auto button = std::make_shared<ui::Button>(ui::Rect(view()->frame().width() - 68, 14, 50, 30));
    button->setTag(kButtonTag);
    // In its normal state the button shows the "未关注" image with no title; in its selected state it
    // shows "查看" on the "buttonBack" image.
    button->setBackgroundImage(ui::Image::named("未关注.png"), ui::ControlState::Normal);
    button->setTitle("", ui::ControlState::Normal);
    button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    button->setBackgroundImage(ui::Image::named("buttonBack.png"), ui::ControlState::Selected);
    button->setTitle("查看", ui::ControlState::Selected);
    button->setTitleColor(ui::Color::rgb(0.2274, 0.6078, 0.9882), ui::ControlState::Selected);
    button->addTarget(this, &MyFansViewController::userButtonAction,
                      ui::ControlEvent::TouchUpInside);
    cell->contentView()->addSubview(button);
  }
  const AttentionModel& fan = dataArr_.at(static_cast<std::size_t>(path.row));
  auto avatar = std::static_pointer_cast<ZoomImageView>(cell->viewWithTag(kAvatarTag));
  ui::ImageLoader::shared().setImage(*avatar, avatarAddress(fan.headImg), "默认头像50px.png");
  std::static_pointer_cast<ui::Label>(cell->viewWithTag(kNameTag))
      ->setText(CircleSupport::decoded(fan.userName));
  // The button carries its row in its tag (100 plus the row), so a reused
  // cell finds it by kind rather than by its first tag.
  for (const auto& subview : cell->contentView()->subviews()) {
    if (auto button = std::dynamic_pointer_cast<ui::Button>(subview)) {
      // Example: row 3 gives tag 103, which `userButtonAction` turns back into row 3.
      button->setTag(100 + path.row);
      // The button is selected when the fan is already followed.
      button->setSelected(fan.isFollowed());
    }
  }
  return cell;
}

std::optional<double> MyFansViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath&) {
  return 60.0;
}

void MyFansViewController::userButtonAction(ui::Button& button) {
  // Example: tag 103 gives row 3. A negative row or one past the list's end is ignored.
  const long row = button.tag() - 100;
  if (row < 0 || static_cast<std::size_t>(row) >= dataArr_.size()) return;
  AttentionModel& fan = dataArr_[static_cast<std::size_t>(row)];
  // A selected button means the fan is already followed, so the tap opens the fan's page.
  if (button.isSelected()) {
    MemberPages::open(*tableView_, fan.userId);
    return;
  }
  // Shown followed only once the server has taken it.
  const std::int64_t fanId = sys::integerValue(fan.userId);
  std::make_shared<SubscribeUser>()->subscribeUser(
      fanId, ui::whileAlive(this, ui::checkOnly, [this, fanId](bool accepted) {
        if (!accepted) return;
        for (auto& model : dataArr_) {
          // Every model with that id gets `isSubscribe` set to 49. The reload then redraws the
          // buttons from `isFollowed`.
          if (sys::integerValue(model.userId) == fanId) model.isSubscribe = 49;
        }
        tableView_->reloadData();
      }));
}

}  // namespace haldren
