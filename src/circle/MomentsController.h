#pragma once
// The friends' moments ("好友圈"): the moments of the members the member
// follows and his own, newest first as the server sends them, with a pull to
// refresh and paging at the end of the list. The bubble at the top right
// opens the show-off tabs, from which the member publishes a moment.
//
// Paging follows the one rule of every list (ListPaging): each request
// carries its generation, an answer of an older refresh is dropped, the page
// advances only when its rows are applied, a page 1 without rows empties the
// list and shows the empty state, a short page hides the load-more footer.
#include <memory>

#include "circle/MomentsTableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/command/ListPaging.h"

namespace haldren {

class MomentsController : public BaseViewController {
 public:
  static constexpr int kPageSize = 10;

  // Hides the bottom bar when pushed (the circle tab sets it too).
  MomentsController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // A refresh: the footer shows again and page 1 is asked for.
  void _loadNewData();
  // Sends the first page of the current refresh.
  void _loadMomentsList();
  // Asks for the page after the last one applied.
  void _loadMoreData();
  // Pushes the show-off tabs.
  void showAction();

  const std::shared_ptr<MomentsTableView>& momentsTableView() const { return momentsTableView_; }
  // The moments shown: the table's list.
  const MomentsTableView::Moments& data() const { return momentsTableView_->momentsList(); }
  const ListPaging& paging() const { return paging_; }

 private:
  void send(const ListPaging::Request& request, sys::Value secondDic);
  void answered(const ListPaging::Request& request, const std::optional<sys::Value>& answer);
  void failed(const ListPaging::Request& request);

  std::shared_ptr<MomentsTableView> momentsTableView_;
  ListPaging paging_{kPageSize};
  ListPaging::Request firstPage_;
};

}  // namespace haldren
