#pragma once
// The table of the Mine tab. For a logged-in member it has no rows: its
// section header is the fund summary (yesterday's profit in a circle, total
// profit, current assets, the repayment-plan shortcut) and its footer the
// withdraw and recharge buttons, six shortcuts and the custody notice. For a
// visitor it shows the rows "关于Haldren", "欢迎页", "联系我们", "帮助中心"
// and a login button. Header and footer are built anew at each reload, so
// they always show the shared record and `recentProfit` as they are.
//
// Every control pushes its screen on the navigation stack of the screen
// that shows the table; screens of other subsystems are made by class name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/models/MineModel.h"

namespace haldren {

class MineTableView : public PZBaseTableView {
 public:
  MineTableView(const ui::Rect& frame, ui::TableViewStyle style);

  void createViews() override;

  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool isLogin) { isLogin_ = isLogin; }
  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) { mineModel_ = std::move(model); }
  // Yesterday's profit in cents.
  std::int64_t recentProfit() const { return recentProfit_; }
  void setRecentProfit(std::int64_t cents) { recentProfit_ = cents; }

  const std::vector<std::string>& arr() const { return arr_; }
  const std::vector<std::string>& imgNameArr() const { return imgNameArr_; }
  const std::vector<std::string>& unLoginArray() const { return unLoginArray_; }

  // The figures as shown: "%.2f" of exact sums.
  std::string recentProfitText() const;
  std::string totalProfitText() const;
  std::string currentAssetsText() const;
  // The circle's font size for a text of `characters` characters in a circle
  // of diameter `side`: the smallest size from 14 to 98 whose characters
  // (one point wider each) fill the side, else 15.
  static double circleFontSize(std::size_t characters, double side);

  using ui::TableView::cellForRowAtIndexPath;
  using ui::TableView::numberOfRowsInSection;
  using ui::TableView::numberOfSections;
  // Table.
  long numberOfSections(ui::TableView& table) override;
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  ui::ViewPtr viewForHeaderInSection(ui::TableView& table, long section) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  ui::ViewPtr viewForFooterInSection(ui::TableView& table, long section) override;
  std::optional<double> heightForFooterInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  // Actions.
  void recentProfitAction();
  void debtPlanAction();
  void totalProfitAction();
  void accountFundAction();
  void withdrawAction();
  void rechargeAction();
  void footerViewButtonAction(ui::Button& sender);
  void loginAction();

  static ui::Color summaryColor() { return ui::Color::rgb(0.9529, 0.1843, 0.196, 1); }
  static ui::Color ruleColor() { return ui::Color::rgb(0.9215, 0.9137, 0.945, 1); }
  static ui::Color figureFontColor() { return ui::Color::whiteColor(); }

 private:
  ui::ViewPtr summaryView();
  ui::ViewPtr gridView();
  ui::ViewPtr loginView();
  void push(const ui::ViewControllerPtr& screen, bool hidesBottomBar);
  void pushByName(const std::string& className, const sys::Value& properties, bool hidesBottomBar);
  void openFundFlow(const std::string& sts, const std::optional<std::string>& time);
  std::shared_ptr<ui::Label> tappableLabel(const ui::Rect& frame, const std::string& text,
                                           void (MineTableView::*action)());

  bool isLogin_ = false;
  std::shared_ptr<MineModel> mineModel_;
  std::int64_t recentProfit_ = 0;
  std::vector<std::string> arr_;
  std::vector<std::string> imgNameArr_;
  std::vector<std::string> unLoginArray_;
};

}  // namespace haldren
