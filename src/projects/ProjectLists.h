#pragma once
// The two project lists of the financing page:
//
// - SquareTableView: the square. One SquareCell per project (reuse
//   identifier "SquareCell", 125 points high, over the picture
//   "u25_circle.png"); without projects one row as high as the screen
//   holding the NoDataScrollView. A tap on a project opens its detail.
// - FinancingTableView: friends' projects. Logged out, one row as high as
//   the screen with the login offer (a NoDataView, "unLoginCell"); logged in
//   without projects, one such row with the invitation ("NoDataCell");
//   otherwise one row per project, 213 points high over "u25_circle.png":
//   a FinancingCell for product lines 1 and 3, a FollowCell for the others.
//   A tap opens the detail, only while logged in and with projects.
//
// Each list holds its own rows; the screen hands them over whole.
#include <memory>
#include <vector>

#include "shell/base/PZBaseTableView.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

using ProjectRows = std::vector<std::shared_ptr<PZBaseModel>>;

// Opens the detail of a list row on the navigation stack of the screen that
// shows `view`.
void openDetailFromRow(const ui::View& view, const PZBaseModel& row);

class SquareTableView : public PZBaseTableView {
 public:
  static constexpr double kRowHeight = 125;

  explicit SquareTableView(const ui::Rect& frame);

  const ProjectRows& squareProjectList() const { return squareProjectList_; }
  void setSquareProjectList(ProjectRows rows) { squareProjectList_ = std::move(rows); }

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  ProjectRows squareProjectList_;
};

// The square page: its table, screen-wide and 64 points shorter than the
// screen. Below the navigation bar the table reaches down under the tab bar:
// an inset of the bar's height at its foot lets its last row clear the bar.
class SquareView : public ui::View {
 public:
  static constexpr double kTabBarClearance = 49;

  explicit SquareView(const ui::Rect& frame);
  const std::shared_ptr<SquareTableView>& squareTableView() const { return squareTableView_; }

 private:
  std::shared_ptr<SquareTableView> squareTableView_;
};

class FinancingTableView : public PZBaseTableView {
 public:
  static constexpr double kRowHeight = 213;

  explicit FinancingTableView(const ui::Rect& frame);

  const ProjectRows& friendProjectList() const { return friendProjectList_; }
  void setFriendProjectList(ProjectRows rows) { friendProjectList_ = std::move(rows); }
  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool isLogin) { isLogin_ = isLogin; }

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  std::shared_ptr<ui::TableViewCell> placeholderCell(const std::string& identifier);

  ProjectRows friendProjectList_;
  bool isLogin_ = false;
};

}  // namespace haldren
