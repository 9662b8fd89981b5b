#pragma once
// A drop-down filter menu: a bar of columns, each showing the title of its
// chosen row with a small triangle (the indicator) after it. A tap on a
// column opens the list of its rows under the bar, over a dimmed backdrop;
// a tap on a row makes it the column's choice, closes the list and tells the
// delegate; a tap on the open column or on the backdrop closes the list
// without a choice. Each column starts on its row 0.
//
// The data source and the delegate are held weakly; the list is shown in the
// menu's superview, so the menu must be in one before a column is tapped.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/View.h"

namespace ui {

class DropDownMenu;

struct MenuIndexPath {
  long column = 0;
  long row = 0;
  bool operator==(const MenuIndexPath&) const = default;
};

class DropDownMenuDataSource {
 public:
  virtual ~DropDownMenuDataSource() = default;
  virtual long numberOfColumnsInMenu(DropDownMenu&) = 0;
  virtual long numberOfRowsInColumn(DropDownMenu&, long column) = 0;
  virtual std::string titleForRowAtIndexPath(DropDownMenu&, const MenuIndexPath& path) = 0;
};

class DropDownMenuDelegate {
 public:
  virtual ~DropDownMenuDelegate() = default;
  virtual void didSelectRowAtIndexPath(DropDownMenu&, const MenuIndexPath& path) = 0;
};

class DropDownMenu : public View {
 public:
  static constexpr double kRowHeight = 40;

  // `origin` is the bar's top left; the bar is the screen wide.
  DropDownMenu(Point origin, double height);

  Weak<DropDownMenuDataSource> dataSource() const { return dataSource_; }
  // Builds the columns from the data source.
  void setDataSource(Weak<DropDownMenuDataSource> ds);
  Weak<DropDownMenuDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<DropDownMenuDelegate> d) { delegate_ = std::move(d); }

  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& c);
  const Color& indicatorColor() const { return indicatorColor_; }
  void setIndicatorColor(const Color& c);

  // Asks the data source again (titles go back to each column's choice).
  void reloadData();

  long numberOfColumns() const { return static_cast<long>(columns_.size()); }
  // The title a column shows and the row chosen in it.
  std::string titleOfColumn(long column) const;
  long selectedRowInColumn(long column) const;
  // The column whose list is open, or -1.
  long openColumn() const { return open_; }

  // What a finger does (the bar's buttons and the list's rows run these).
  void tapColumn(long column);
  void selectRow(long row);  // in the open column
  void closeList();

  const std::vector<std::shared_ptr<Button>>& columnButtons() const { return columnButtons_; }
  const std::vector<std::shared_ptr<Label>>& indicators() const { return indicators_; }
  // The open list's rows (empty while closed).
  const std::vector<std::shared_ptr<Button>>& rowButtons() const { return rowButtons_; }

 private:
  struct Column {
    long selected = 0;
  };
  void columnTapped(Button& button);
  void rowTapped(Button& button);
  std::string titleAt(long column, long row);

  Weak<DropDownMenuDataSource> dataSource_;
  Weak<DropDownMenuDelegate> delegate_;
  Color textColor_ = Color::black();
  Color indicatorColor_ = Color::gray();
  std::vector<Column> columns_;
  std::vector<std::shared_ptr<Button>> columnButtons_;
  std::vector<std::shared_ptr<Label>> indicators_;
  long open_ = -1;
  std::shared_ptr<View> backdrop_;
  std::shared_ptr<View> list_;
  std::vector<std::shared_ptr<Button>> rowButtons_;
};

}  // namespace ui
