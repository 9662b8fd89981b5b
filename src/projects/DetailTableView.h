#pragma once
// The table of the project detail: one section of three rows and a footer.
//
//   row 0  the summary: for the member's own project (or a record without
//          an initiator) the summary circle with the totals; for anyone
//          else's the member's own stake in it (accumulated income, amount
//          invested, time left, project total, rate, project time)
//   row 1  security and collateral, with links to the safety and collateral
//          pages
//   row 2  the borrower, with a link to the borrower's page
//   footer the invest button: its text and whether it takes a tap follow
//          the login state, the project's state and its raise window
//
// Cells are built anew whenever the table asks for them. Nothing shows
// before the first record. The login flag is read once, when the table is
// made (a login replaces the whole tab shell).
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class DetailTableView : public ui::TableView,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public ui::AlertViewDelegate {
 public:
  static constexpr long kLoginAlertTag = 111;
  static constexpr double kFooterHeight = 100;

  explicit DetailTableView(const ui::Rect& frame);

  bool isLogin() const { return isLogin_; }
  double width() const { return width_; }
  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

  // Whether row 0 shows the member's own project (the summary circle).
  bool showsOwnProject() const;
  // The time left to the end (the raise end while raising): amount and unit.
  std::pair<std::string, std::string> remainTime() const;
  // The raise window of a record: 0 inside (both ends included), 1 before,
  // 2 after.
  static int dateAndTime(const PZBaseModel& model);

  // The invest button as the footer shows it: its text and whether it takes
  // a tap.
  struct InvestButtonState {
    std::string text;
    bool enabled = true;
  };
  InvestButtonState investButtonState() const;

  // Links.
  void tapToInvestVCAction();
  void tapToSecurityVCAction();
  void tapToZywVCAction();
  void tapToUserPageAction();
  void investmentAction();
  void unLoginBtnAction();

  // Data source and delegate.
  long numberOfSections(ui::TableView&) override;
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<double> heightForFooterInSection(ui::TableView&, long section) override;
  ui::ViewPtr viewForFooterInSection(ui::TableView&, long section) override;
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

 private:
  ui::ViewPtr ownSummaryView();
  ui::ViewPtr stakeSummaryView();
  ui::ViewPtr securityView();
  ui::ViewPtr borrowerView();
  ui::ViewPtr footerView();
  void push(const ui::ViewControllerPtr& screen) const;

  bool isLogin_ = false;
  double width_ = 0;
  std::shared_ptr<PZBaseModel> baseModel_;
};

}  // namespace haldren
