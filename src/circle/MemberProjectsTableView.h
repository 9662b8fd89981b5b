#pragma once
// The member project lists of a member's page: ProfileLeftTableView (the
// projects in operation) and ProfileRightTableView (the finished ones). The
// page fetches the projects, splits them by state and hands each table its
// list; the tables show them with the project row cell and open a project's
// detail on a tap.
#include <memory>
#include <string>
#include <vector>

#include "shell/base/PZBaseTableView.h"
#include "shell/models/SquareModel.h"

namespace haldren {

class MemberProjectsTableView : public PZBaseTableView {
 public:
  static constexpr double kRowHeight = 125;
  static constexpr double kHeaderHeight = 30;

  using ProjectList = std::vector<std::shared_ptr<SquareModel>>;

  void createViews() override;

  using PZBaseTableView::numberOfRowsInSection;
  using ui::TableView::cellForRowAtIndexPath;

  long numberOfRowsInSection(ui::TableView&, long) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  std::optional<double> heightForHeaderInSection(ui::TableView&, long) override;
  ui::ViewPtr viewForHeaderInSection(ui::TableView&, long) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

 protected:
  MemberProjectsTableView(const ui::Rect& frame, ui::TableViewStyle style, std::string title,
                          std::string countFormat, std::string reuseIdentifier,
                          bool blankRowWhenEmpty);
  ProjectList& list() { return list_; }
  const ProjectList& list() const { return list_; }

 private:
  std::string title_;
  std::string countFormat_;  // "%d" is the number of projects
  std::string reuseIdentifier_;
  bool blankRowWhenEmpty_;
  ProjectList list_;
};

// "操作项目：" with "正在操作N笔"; no row while empty.
class ProfileLeftTableView : public MemberProjectsTableView {
 public:
  ProfileLeftTableView(const ui::Rect& frame, ui::TableViewStyle style);
  const ProjectList& operationProjectList() const { return list(); }
  void setOperationProjectList(ProjectList projects) { list() = std::move(projects); }
};

// "历史项目：" with "共N笔"; one blank untouchable row while empty.
class ProfileRightTableView : public MemberProjectsTableView {
 public:
  ProfileRightTableView(const ui::Rect& frame, ui::TableViewStyle style);
  const ProjectList& historyProjectList() const { return list(); }
  void setHistoryProjectList(ProjectList projects) { list() = std::move(projects); }
};

}  // namespace haldren
