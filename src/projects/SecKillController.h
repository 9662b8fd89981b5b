#pragma once
// The buy-now page, root of the first tab (storyboard "SecKill"): the one
// project the platform offers for immediate investment, as a single card
// (annual rate inside a ring of the raised share, period, amount still
// open, the invest button and the agreement link). The button's label
// counts down to the start of the raise ("上线倒计时:01时00分00秒"), then
// invites to invest ("立即投资"), or reads "募集结束" once the raise is over;
// it opens the project's detail in every state. On load the logged-in
// member's `username` is registered as the push alias.
//
// The count-down ticks once a second on the main loop's clock; at most one
// runs, a refresh cancels it, and it ends with the screen.
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"
#include "projects/RoundProgressView.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class SecKillController : public BaseViewController,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate {
 public:
  SecKillController() = default;
  ~SecKillController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Sends buyNowAvailableProjectList (also the pull-down's action).
  void loadData();
  // The label for the raise window of `model`; starts the count-down when
  // the raise starts later.
  void timeJudge(const PZBaseModel& model);
  // The count-down text for `seconds` to go.
  static std::string timeOut(int seconds);
  void buttonAction();
  void tapToWeb();

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  const std::shared_ptr<ui::TableView>& table() const { return table_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::shared_ptr<RoundProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<ui::Label>& interestLabel() const { return interestLabel_; }
  const std::shared_ptr<ui::Label>& periodLabel() const { return periodLabel_; }
  const std::shared_ptr<ui::Label>& periodUnitLabel() const { return periodUnitLabel_; }
  const std::shared_ptr<ui::Label>& amountLabel() const { return amountLabel_; }
  const std::shared_ptr<ui::Label>& amountUnitLabel() const { return amountUnitLabel_; }
  const std::shared_ptr<ui::Label>& btnLabel() const { return btnLabel_; }
  bool isCountingDown() const { return timer_.active(); }
  // The running count-down's timer (tests: it ends with the screen).
  const sys::TimerHandle& countDownTimer() const { return timer_; }

  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

 private:
  void answered(const std::optional<sys::Value>& answer);
  void endLoading();
  void cancelCountDown();
  void tick();
  std::shared_ptr<ui::TableViewCell> buildCard();

  std::shared_ptr<PZBaseModel> baseModel_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<RoundProgressView> progressView_;
  std::shared_ptr<ui::Label> interestLabel_, periodLabel_, periodUnitLabel_, amountLabel_,
      amountUnitLabel_, btnLabel_;
  std::shared_ptr<ui::Button> button_;
  sys::TimerHandle timer_;
  int remaining_ = 0;
};

}  // namespace haldren
