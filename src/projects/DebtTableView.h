#pragma once
// The two tables of the repayment plan: one section per repayment date,
// headed by a red date bar, one row per holding due that day (DebtCell). The
// tables draw what their host hands them (`keyArray`, the dates in display
// order, and `dictionary`, the holdings by date); a tap on a row opens the
// project. UnpaidTableView shows the principal, PaidTableView the income.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/base/PZBaseTableView.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class DebtTableView : public PZBaseTableView {
 public:
  using Rows = std::vector<std::shared_ptr<PZBaseModel>>;
  using Dictionary = std::map<std::string, Rows>;
  static ui::Color barColor() { return ui::Color::rgb(0.9529, 0.1843, 0.196); }

  // `flag`: 1 for the principal (unpaid), 2 for the income (paid).
  DebtTableView(const ui::Rect& frame, int flag);

  const std::vector<std::string>& keyArray() const { return keyArray_; }
  void setKeyArray(std::vector<std::string> keys) { keyArray_ = std::move(keys); }
  const Dictionary& dictionary() const { return dictionary_; }
  void setDictionary(Dictionary dictionary) { dictionary_ = std::move(dictionary); }
  int flag() const { return flag_; }

  using PZBaseTableView::numberOfRowsInSection;
  using PZBaseTableView::numberOfSections;
  long numberOfSections(ui::TableView& table) override;
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  ui::ViewPtr viewForHeaderInSection(ui::TableView& table, long section) override;
  std::optional<std::string> titleForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  const Rows& rowsOf(long section) const;

  int flag_;
  std::vector<std::string> keyArray_;
  Dictionary dictionary_;
};

class UnpaidTableView : public DebtTableView {
 public:
  UnpaidTableView(const ui::Rect& frame, ui::TableViewStyle) : DebtTableView(frame, 1) {}
};

class PaidTableView : public DebtTableView {
 public:
  PaidTableView(const ui::Rect& frame, ui::TableViewStyle) : DebtTableView(frame, 2) {}
};

}  // namespace haldren
