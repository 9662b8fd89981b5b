#pragma once
// The financing page, root of the second tab (storyboard "Financing"): two
// project lists behind two buttons of the navigation bar's title view,
// "广场" (the square, command grandProjectList, shown first) and "好友项目"
// (friends' projects, momentAvailableProjectList, logged-in members only).
//
// Both lists page ten rows at a time through ListPaging, each with its own
// rows, page and generation: a pull-down or a switch to a list reloads its
// first page, its end loads the next. An answer of an older load of a list,
// or one that arrives after the member switched away from it, is dropped; a
// failed load-more asks for the same page again. A first page without rows
// empties the list (its empty state shows); a short page ends the square,
// while the friends' list ends only at a later page without rows (their
// projects keep coming: a short page may have grown by the next load).
//
// Logged out, "好友项目" sends nothing and shows the login offer, without
// pull-down or load-more.
#include <memory>

#include "projects/ProjectLists.h"
#include "shell/base/BaseViewController.h"
#include "shell/command/ListPaging.h"
#include "shell/widgets/KTRPageView.h"

namespace haldren {

class FinancingViewController : public BaseViewController {
 public:
  static constexpr long kSquareTag = 10;
  static constexpr long kFriendsTag = 11;

  FinancingViewController() = default;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // A tap on a page button.
  void selectViewAction(ui::Button& sender);

  const std::shared_ptr<SquareView>& squareView() const { return squareView_; }
  const std::shared_ptr<SquareTableView>& squareTable() const {
    return squareView_->squareTableView();
  }
  const std::shared_ptr<FinancingTableView>& financingTableView() const {
    return financingTableView_;
  }
  const std::shared_ptr<KTRPageView>& pageView() const { return pageView_; }
  const std::shared_ptr<ui::View>& selectedUnderline() const { return selectedUnderline_; }
  bool isLogin() const { return isLogin_; }
  const ListPaging& squarePaging() const { return squarePaging_; }
  const ListPaging& financingPaging() const { return financingPaging_; }

 private:
  enum class List { Square, Friends };

  void createSelectedView();
  void createPageView();
  // First page of a list (a load, a pull-down, a switch).
  void loadFirstPage(List list, bool showTip);
  // The next page of a list (its end was reached).
  void loadMore(List list);
  void send(List list, ListPaging::Request request);
  void answered(List list, ListPaging::Request request, const std::optional<sys::Value>& answer);
  void failed(List list, ListPaging::Request request);
  ListPaging& paging(List list) { return list == List::Square ? squarePaging_ : financingPaging_; }
  PZBaseTableView& table(List list);

  std::shared_ptr<ui::View> titleView_;
  std::shared_ptr<ui::View> selectedUnderline_;
  std::shared_ptr<ui::Button> squareButton_;
  std::shared_ptr<ui::Button> friendsButton_;
  std::shared_ptr<KTRPageView> pageView_;
  std::shared_ptr<SquareView> squareView_;
  std::shared_ptr<FinancingTableView> financingTableView_;
  ListPaging squarePaging_{10};
  ListPaging financingPaging_ = friendsPaging();
  static ListPaging friendsPaging() {
    ListPaging paging{10};
    paging.setShortLaterPageEnds(false);
    return paging;
  }
  bool isLogin_ = false;
};

}  // namespace haldren
