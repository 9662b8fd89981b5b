/*
 * Loads the member's own moments into a PublishingTableView one page at a time, with ListPaging
 * deciding each request and what its answer does. The pull block asks ListPaging for page 1 again,
 * and the up block asks it for the next page. Each answer can replace the shown moments, be
 * appended to them, or be dropped as stale. Every path closes with paging_.finish on the table:
 * success, a failed code, an empty first page, or a network error. This ends the table's refresh
 * or load-more state.
 */
#include "circle/MyPubViewController.h"

#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/models/CircleModel.h"

namespace haldren {

MyPubViewController::MyPubViewController() {
  setHidesBottomBarWhenPushed(true);
}

void MyPubViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的嘚瑟");
  table_ = std::make_shared<PublishingTableView>(ui::Screen::main().bounds());
  table_->setPullBlock(ui::weakCall(this, &MyPubViewController::loadNewData));
  table_->setUpBlock(ui::weakCall(this, &MyPubViewController::loadMoreData));
  view()->addSubview(table_);
  // The first load runs only after table_ exists, because every answer writes into it.
  loadMomentsList();
}

void MyPubViewController::loadMomentsList() {
  load(paging_.refresh());
}

void MyPubViewController::loadNewData() {
  loadMomentsList();
}

void MyPubViewController::loadMoreData() {
  load(paging_.more());
}

void MyPubViewController::load(ListPaging::Request request) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  if (request.page == 1) {
    secondDic["shareId"] = CircleSupport::userId();
  } else {
    secondDic["shareType"] = 48;
    secondDic["sts"] = 37;
  }
  secondDic["page"] = request.page;
  secondDic["size"] = kPageSize;
  // The callbacks keep a strong pointer, so the controller lives until the answer arrives.
  // isCurrent then drops any answer that paging_ no longer counts as its current request.
  auto self = std::static_pointer_cast<MyPubViewController>(shared_from_this());
  PZDataService::send(
      Command::userMomentsList, secondDic,
      [self, request](const std::optional<sys::Value>& answer) {
        if (!self->paging_.isCurrent(request)) return;
        sys::Log::write("userMomentsList page " + std::to_string(request.page));
        // A failed code shows the failure and finishes the paging without touching the shown
        // moments.
        if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) {
          CircleSupport::showFailure(answer, AbsentCode::isFailure);
          self->paging_.finish(*self->table_);
          return;
        }
        const sys::Value rows = CircleSupport::rowsFrom(answer, 1, self->paging_.pageSize());
        // A first page of its header alone changes nothing.
        if (request.page == 1 && rows.empty()) {
          self->paging_.finish(*self->table_);
          return;
        }
        const auto outcome = self->paging_.apply(request, rows.size());
        // Replace clears the old moments before adding the new rows, so a refresh shows only page
        // 1. Any other outcome except Stale appends after the existing moments.
        if (outcome == ListPaging::Outcome::Replace) self->table_->momentsList().clear();
        // A stale answer adds nothing and skips the reload, but the paging is still finished
        // below.
        if (outcome != ListPaging::Outcome::Stale) {
          for (const auto& row : rows) {
            auto moment = std::make_shared<CircleModel>();
            moment->setValuesForKeysWithDictionary(row);
            self->table_->momentsList().push_back(moment);
          }
          self->table_->reloadData();
        }
        self->paging_.finish(*self->table_);
      },
      [self, request](const net::Error& error) {
        if (!self->paging_.isCurrent(request)) return;
        sys::Log::write("error:" + error.message);
        self->paging_.finish(*self->table_);
      });
}

}  // namespace haldren
