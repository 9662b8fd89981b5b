/*
 * Builds the own home page's body on MemberPageBody: a MineView header and three pages, with the
 * project tables left and right and the member's moments in the centre. start() sends the moments
 * and project requests. setShareId() sends userInfo only when the id changes and is not null. A
 * moments answer replaces the centre table's list with up to ten CircleModel rows. Tapping the
 * first tab sends both list requests again.
 */
#include "circle/HomePageView.h"

#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/models/CircleModel.h"
#include "shell/models/MineModel.h"

namespace haldren {

namespace {

// The member's home page shows his first page of moments only.
constexpr int kMomentsShown = 10;

}  // namespace

HomePageView::HomePageView(const ui::Rect& frame)
    : MemberPageBody(frame, std::make_shared<MineView>(
                                ui::Rect(0, 0, frame.width(), MemberHeaderView::kHeight))) {
  const double width = ui::Screen::main().bounds().width();
  left_ = std::make_shared<ProfileLeftTableView>(ui::Rect(0, 0, width, pageHeight()),
                                                 ui::TableViewStyle::Grouped);
  moments_ = std::make_shared<MyMomentsTableView>(ui::Rect(0, 0, width, pageHeight()));
  right_ = std::make_shared<ProfileRightTableView>(ui::Rect(0, 0, width, pageHeight()),
                                                   ui::TableViewStyle::Grouped);
  // Titles and pages pair by position: the first tab shows left_, the second moments_ and the
  // third right_.
  buildTabsAndPages({"正在操作", "我的嘚瑟", "历史项目"}, {left_, moments_, right_});
}

void HomePageView::start() {
  loadMomentsList();
  loadUserInitiateProjectList();
}

void HomePageView::setShareId(const sys::Value& shareId) {
  // An equal id sends nothing, so setting the same id twice costs one request.
  if (shareId == shareId_) return;
  shareId_ = shareId;
  if (!shareId_.is_null()) loadUserInfoData();
}

void HomePageView::loadUserInfoData() {
  loadUserInfo(CircleSupport::userId(), [] { return std::make_shared<MineModel>(); });
}

void HomePageView::loadUserInitiateProjectList() {
  loadProjects(Command::userParticipateProjectList, CircleSupport::userId());
}

void HomePageView::loadMomentsList() {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["shareId"] = CircleSupport::userId();
  secondDic["page"] = 1;
  secondDic["size"] = kMomentsShown;
  auto self = this->self<HomePageView>();
  PZDataService::send(
      Command::userMomentsList, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        // A non-zero code shows the failure alert and leaves the table unchanged;
        // AbsentCode::isFailure makes a missing answer count as a failure.
        if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) {
          CircleSupport::showFailure(answer, AbsentCode::isFailure);
          return;
        }
        // Moments are read from element 1 onward, so an answer with fewer than two elements leaves
        // the table as it was.
        if (answer->size() < 2) return;
        MomentsTableView::Moments moments;
        for (const auto& row : CircleSupport::rowsFrom(answer, 1, kMomentsShown)) {
          auto moment = std::make_shared<CircleModel>();
          moment->setValuesForKeysWithDictionary(row);
          moments.push_back(moment);
        }
        self->moments_->setMomentsList(std::move(moments));
        self->moments_->reloadData();
      },
      [](const net::Error& error) { sys::Log::write("error:" + error.message); });
}

void HomePageView::tabTapped(long tag) {
  // Only the first tab (tag 50) reloads; the other tabs only switch pages.
  if (tag != kFirstTabTag) return;
  loadUserInitiateProjectList();
  loadMomentsList();
}

}  // namespace haldren
