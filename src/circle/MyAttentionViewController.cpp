/*
 * Runs the follows screen. It builds a grouped table for which it is the data source and delegate,
 * wires the pull-down and load-more blocks to `loadNewData` and `loadMoreData`, and starts the
 * first refresh. `loadSubscribeList` sends `subscribeList` for the page held by a ListPaging
 * request. The answer is checked for currency and return code, the member's own row is filtered
 * out, and the rows are handed to `paging_.apply`, which decides whether they replace or extend
 * `subscribeArray_`. Each row's cell shows the decoded name and the avatar, and a tap opens that
 * member's page through MemberPages.
 */
#include "circle/MyAttentionViewController.h"

#include "circle/CircleSupport.h"
#include "circle/MemberPages.h"
#include "circle/MyAttentionCell.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/AvatarAddress.h"

namespace haldren {

MyAttentionViewController::MyAttentionViewController() {
  setHidesBottomBarWhenPushed(true);
}

void MyAttentionViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的关注");
  const auto screen = ui::Screen::main().bounds();
  tableView_ = std::make_shared<PZBaseTableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 64), ui::TableViewStyle::Grouped);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->createRefreshView();
  // `weakCall` keeps the stored blocks from calling into a destroyed screen.
  tableView_->setPullBlock(ui::weakCall(this, &MyAttentionViewController::loadNewData));
  tableView_->setUpBlock(ui::weakCall(this, &MyAttentionViewController::loadMoreData));
  tableView_->registerCellFactory(MyAttentionCell::kIdentifier,
                                  [] { return std::make_shared<MyAttentionCell>(); });
  view()->addSubview(tableView_);
  // Starting the header's refresh is what loads page 1.
  tableView_->refreshHeader()->beginRefreshing();
}

void MyAttentionViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void MyAttentionViewController::loadNewData() {
  // The request is taken from `refresh()`, which starts a new generation, before the footer is
  // reset.
  loadSubscribeList(paging_.refresh());
  tableView_->setIsLastPage(false);
}

void MyAttentionViewController::loadMoreData() {
  loadSubscribeList(paging_.more());
}

void MyAttentionViewController::loadSubscribeList(ListPaging::Request request) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  // Both the member's own id and `shareId` carry the logged-in user id.
  secondDic["shareId"] = CircleSupport::userId();
  secondDic["page"] = request.page;
  secondDic["size"] = kPageSize;
  // A list answer matters only while the screen is there: once popped it goes
  // (and with it its name under `showController`).
  PZDataService::send(
      Command::subscribeList, secondDic,
      ui::whileAlive(
          this, ui::keepAlive,
          [this, request](const std::optional<sys::Value>& answer) {
            // An answer to a superseded request is dropped without ending the loading.
            if (!paging_.isCurrent(request)) return;
            sys::Log::write("subscribeList rows: " +
                            std::to_string(answer && answer->is_array() ? answer->size() : 0));
            // A missing return code counts as a failure; the list is kept and the loading ends.
            if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) {
              CircleSupport::showFailure(answer, AbsentCode::isFailure);
              paging_.finish(*tableView_);
              return;
            }
            // Rows start at element 2; the member's own row is never listed.
            sys::Value rows = sys::Value::array();
            for (const auto& row : CircleSupport::rowsFrom(answer, 2, paging_.pageSize())) {
              const sys::Value* id = sys::find(row, "userId");
              // A row whose `userId` is the member's own is skipped, and only the remaining rows
              // are counted by `apply`.
              if (id && CircleSupport::isOwnUserId(*id)) continue;
              rows.push_back(row);
            }
            const auto outcome = paging_.apply(request, rows.size());
            // An answer of its header alone ends the list and leaves it shown.
            if (answer->size() > 1) {
              // On a Replace outcome the array starts empty; on Append the rows follow the
              // existing ones; on Stale nothing is added.
              if (outcome == ListPaging::Outcome::Replace) subscribeArray_ = sys::Value::array();
              if (outcome != ListPaging::Outcome::Stale) {
                for (auto& row : rows) subscribeArray_.push_back(std::move(row));
              }
              sys::Log::write("_array=" + std::to_string(subscribeArray_.size()) + " rows");
              tableView_->reloadData();
            }
            // Every answer that passes the currency check ends the loading here, whether or not
            // rows were added.
            paging_.finish(*tableView_);
          }),
      ui::whileAlive(this, ui::keepAlive, [this, request](const net::Error& error) {
        // A failure of a superseded request is ignored; a current one only ends the loading.
        if (!paging_.isCurrent(request)) return;
        sys::Log::write("error:" + error.message);
        paging_.finish(*tableView_);
      }));
}

long MyAttentionViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(subscribeArray_.size());
}

std::shared_ptr<ui::TableViewCell> MyAttentionViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::static_pointer_cast<MyAttentionCell>(
      table.dequeueReusableCell(MyAttentionCell::kIdentifier, path));
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // `at` throws past the end. The name is decoded, and the avatar falls back to the default 50px
  // image.
  const sys::Value& row = subscribeArray_.at(static_cast<std::size_t>(path.row));
  cell->userNameLabel()->setText(CircleSupport::decoded(row.value("userName", sys::Value())));
  ui::ImageLoader::shared().setImage(
      *cell->userPhoto(), avatarAddress(row.value("headImg", sys::Value())), "默认头像50px.png");
  return cell;
}

std::optional<double> MyAttentionViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath&) {
  return MyAttentionCell::kHeight;
}

void MyAttentionViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Rows outside the array are ignored; the tapped row's `userId` opens that member's page.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= subscribeArray_.size()) return;
  const sys::Value& row = subscribeArray_[static_cast<std::size_t>(path.row)];
  MemberPages::open(*tableView_, row.value("userId", sys::Value()));
}

}  // namespace haldren
