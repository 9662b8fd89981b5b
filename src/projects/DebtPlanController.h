#pragma once
// The repayment plan ("还本计划"): the member's running holdings by the date
// their principal comes back ("待回款", state '1', earliest date first) and
// his settled holdings by the date they were paid back ("已回款", state '4',
// latest first), in sections by the date part of the project's end time.
// Holdings with an `actualAmount` of 0 are left out.
//
// Each list pages through `userParticipateProjectList` by the one paging rule
// (ListPaging): a page 1 starts a new plan (an empty one empties it), later
// pages add to it, an answer of an older refresh is dropped, a failed page is
// asked again, and every completion ends the header and the footer.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "projects/DebtTableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/command/ListPaging.h"
#include "shell/widgets/KTRPageView.h"

namespace haldren {

class DebtPlanController : public BaseViewController {
 public:
  static constexpr int kPageSize = 10;
  static constexpr long kUnpaidTag = 100;
  static constexpr long kPaidTag = 200;

  // Hides the bottom bar when pushed.
  DebtPlanController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void buttonAction(ui::Button& sender);
  void _loadNewUnPaidData();
  void _loadMoreUnPaidData();
  void _loadNewPaidData();
  void _loadMorePaidData();

  // `keys` ordered by their date ("yyyy-MM-dd"): flag 1 earliest first, 2
  // latest first; an unreadable key counts as 1970.
  static std::vector<std::string> sortArray(std::vector<std::string> keys, int flag);

  const std::shared_ptr<DebtTableView>& unPaidTable() const { return lists_[0].table; }
  const std::shared_ptr<DebtTableView>& paidTable() const { return lists_[1].table; }
  const std::shared_ptr<KTRPageView>& pageView() const { return pageView_; }
  const std::shared_ptr<ui::Button>& unpaidButton() const { return buttons_[0]; }
  const std::shared_ptr<ui::Button>& paidButton() const { return buttons_[1]; }

 private:
  struct List {
    int sts = 0;
    int direction = 1;
    std::shared_ptr<DebtTableView> table;
    ListPaging paging{kPageSize};
    DebtTableView::Dictionary plan;
  };
  void _createButtons();
  void _createTableViews();
  void select(std::size_t index);
  void load(std::size_t index, const ListPaging::Request& request);
  void answered(std::size_t index, const ListPaging::Request& request,
                const std::optional<sys::Value>& answer);

  List lists_[2];
  std::shared_ptr<ui::Button> buttons_[2];
  std::shared_ptr<KTRPageView> pageView_;
};

}  // namespace haldren
