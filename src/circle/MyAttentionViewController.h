#pragma once
// My follows ("我的关注"): the members the logged-in member follows, 20 to a
// page (`subscribeList`, 6413, in the member's session), each with avatar
// and nickname; a row opens his page. The own row is never listed.
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/command/ListPaging.h"

namespace haldren {

class MyAttentionViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
 public:
  static constexpr int kPageSize = 20;

  // Hides the bottom bar when pushed.
  MyAttentionViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Page 1 (the pull-down refresh); the next page (the load-more).
  void loadNewData();
  void loadMoreData();

  const std::shared_ptr<PZBaseTableView>& tableView() const { return tableView_; }
  // The rows loaded so far, in the server's order.
  const sys::Value& subscribeArray() const { return subscribeArray_; }

  long numberOfRowsInSection(ui::TableView&, long) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

 private:
  void loadSubscribeList(ListPaging::Request request);

  std::shared_ptr<PZBaseTableView> tableView_;
  sys::Value subscribeArray_ = sys::Value::array();
  ListPaging paging_{kPageSize};
};

}  // namespace haldren
