#pragma once
// The fund flow's two-column drop-down filter menu: a bar of column titles;
// a tap on a column drops its list of entries under the bar, a tap on an
// entry makes it the column's title, closes the list and tells the delegate.
//
// A small stand-in of the platform's drop-down filter menu, written to the
// same data-source and delegate shape so the screen swaps to it unchanged.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Object.h"
#include "platform/ui/View.h"

namespace haldren {

class FundFlowMenu;

struct MenuIndexPath {
  long column = 0;
  long row = 0;
};

class FundFlowMenuDataSource {
 public:
  virtual ~FundFlowMenuDataSource() = default;
  virtual long numberOfColumnsInMenu(FundFlowMenu& menu) = 0;
  virtual long menuNumberOfRowsInColumn(FundFlowMenu& menu, long column) = 0;
  virtual std::string menuTitleForRowAtIndexPath(FundFlowMenu& menu, const MenuIndexPath& path) = 0;
};

class FundFlowMenuDelegate {
 public:
  virtual ~FundFlowMenuDelegate() = default;
  virtual void menuDidSelectRowAtIndexPath(FundFlowMenu& menu, const MenuIndexPath& path) = 0;
};

class FundFlowMenu : public ui::View {
 public:
  FundFlowMenu(ui::Point origin, double height);

  void setDataSource(ui::Weak<FundFlowMenuDataSource> dataSource);
  void setDelegate(ui::Weak<FundFlowMenuDelegate> delegate) { delegate_ = std::move(delegate); }
  void setTextColor(const ui::Color& color) { textColor_ = color; }
  void setIndicatorColor(const ui::Color& color) { indicatorColor_ = color; }
  const ui::Color& textColor() const { return textColor_; }
  const ui::Color& indicatorColor() const { return indicatorColor_; }

  // Rebuilds the column titles (each column's first entry).
  void reloadData();
  // The column buttons, and the title each shows.
  const std::vector<std::shared_ptr<ui::Button>>& columnButtons() const { return columns_; }
  std::string titleOfColumn(long column) const;
  // The column whose list is open, or -1.
  long openColumn() const { return openColumn_; }
  // The entry buttons of the open list (empty while closed).
  const std::vector<std::shared_ptr<ui::Button>>& rowButtons() const { return rows_; }

  void columnTapped(ui::Button& sender);
  void rowTapped(ui::Button& sender);
  void close();

 private:
  ui::Weak<FundFlowMenuDataSource> dataSource_;
  ui::Weak<FundFlowMenuDelegate> delegate_;
  ui::Color textColor_ = ui::Color::black();
  ui::Color indicatorColor_ = ui::Color::gray();
  std::vector<std::shared_ptr<ui::Button>> columns_;
  std::vector<std::shared_ptr<ui::Button>> rows_;
  std::shared_ptr<ui::View> list_;
  long openColumn_ = -1;
};

}  // namespace haldren
