#pragma once
// My fans ("我的粉丝"): the members who follow the logged-in member, 20 to a
// page (`subscribedList`, 6414, no token: the public list of the member
// named), reloaded each time the screen comes into view. A fan's button
// follows him back ("未关注.png") or, once followed, opens his page ("查看").
//
// While it exists it names itself under the user-defaults key
// `showController` (from the load of its view; the empty text once it is
// gone), so that the push route of type 2 does not open it twice.
#include <memory>
#include <vector>

#include "circle/AttentionModel.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/command/ListPaging.h"

namespace haldren {

class MyFansViewController : public BaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
 public:
  static constexpr int kPageSize = 20;
  static constexpr long kAvatarTag = 80;
  static constexpr long kNameTag = 81;
  static constexpr long kButtonTag = 82;

  // Hides the bottom bar when pushed.
  MyFansViewController();
  ~MyFansViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void loadNewData();
  void loadMoreData();
  // A fan's button (its tag is 100 plus the row).
  void userButtonAction(ui::Button& button);

  const std::shared_ptr<PZBaseTableView>& tableView() const { return tableView_; }
  const std::vector<AttentionModel>& dataArr() const { return dataArr_; }
  const ListPaging& paging() const { return paging_; }

  long numberOfRowsInSection(ui::TableView&, long) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

 private:
  void loadSubscribeList(ListPaging::Request request);

  std::shared_ptr<PZBaseTableView> tableView_;
  std::vector<AttentionModel> dataArr_;
  ListPaging paging_{kPageSize};
};

}  // namespace haldren
