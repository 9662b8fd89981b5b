#pragma once
// "我的嘚瑟", the older stand-alone list of the member's own moments, 10 to a
// page (`userMomentsList`), with a pull-down refresh and a load-more footer.
// No screen of the client opens it; the screen registry knows it as
// "MyPubViewController".
#include <memory>

#include "circle/MyMomentsTableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/command/ListPaging.h"

namespace haldren {

class MyPubViewController : public BaseViewController {
 public:
  static constexpr int kPageSize = 10;

  // Hides the bottom bar when pushed.
  MyPubViewController();
  void viewDidLoad() override;

  // The first page; page 1 again (the pull); the next page (the load-more).
  void loadMomentsList();
  void loadNewData();
  void loadMoreData();

  const std::shared_ptr<PublishingTableView>& publishingTableView() const { return table_; }
  const MomentsTableView::Moments& data() const { return table_->momentsList(); }

 private:
  void load(ListPaging::Request request);
  std::shared_ptr<PublishingTableView> table_;
  ListPaging paging_{kPageSize};
};

}  // namespace haldren
