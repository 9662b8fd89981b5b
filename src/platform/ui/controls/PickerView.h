#pragma once
// A spinning-wheel picker: components (wheels) of rows, asked of a data
// source and a delegate (both held weakly). Each wheel shows the title of
// its selected row in a label (what ui::dump and the driver read).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual long numberOfComponents(PickerView&) = 0;
  virtual long numberOfRowsInComponent(PickerView&, long component) = 0;
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::optional<std::string> titleForRow(PickerView&, long /*row*/, long /*component*/) {
    return std::nullopt;
  }
  // A view of its own for a row (the reused view of that row, if any, is
  // passed back). Shown for the selected row instead of the title label.
  virtual ViewPtr viewForRow(PickerView&, long /*row*/, long /*component*/, ViewPtr /*reusing*/) {
    return nullptr;
  }
  virtual std::optional<double> widthForComponent(PickerView&, long) { return std::nullopt; }
  virtual std::optional<double> rowHeightForComponent(PickerView&, long) { return std::nullopt; }
  // A member stopped a wheel on a row.
  virtual void didSelectRow(PickerView&, long /*row*/, long /*component*/) {}
};

class PickerView : public View {
 public:
  // 320 by 216 unless given a frame.
  PickerView();
  explicit PickerView(const Rect& frame);

  Weak<PickerViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(Weak<PickerViewDataSource> ds);
  Weak<PickerViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<PickerViewDelegate> d);
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool s) { showsSelectionIndicator_ = s; }

  long numberOfComponents();
  long numberOfRowsInComponent(long component);
  // -1 when the wheel has no rows.
  long selectedRowInComponent(long component);
  // By code: no delegate call. The row is kept within the wheel's rows.
  void selectRow(long row, long component, bool animated = false);
  void reloadAllComponents();
  void reloadComponent(long component);
  // The title the delegate gives (empty when none).
  std::string titleForRow(long row, long component);
  // 44 by default, or the delegate's.
  double rowHeightForComponent(long component);
  Size rowSizeForComponent(long component);

  // A finger turning wheel `component` to `row`, as the driver plays it:
  // the row is selected and the delegate told. Returns false for a row or
  // wheel that does not exist.
  bool spinTo(long row, long component);

  void layoutSubviews() override;
  std::string dumpDetails() const override;

 private:
  void load();
  void ensureLoaded();
  void refreshComponent(long component);

  Weak<PickerViewDataSource> dataSource_;
  Weak<PickerViewDelegate> delegate_;
  bool showsSelectionIndicator_ = false;
  bool loaded_ = false;
  std::vector<long> rows_;
  std::vector<long> selected_;
  std::vector<ViewPtr> wheels_;  // what each wheel shows for its row
};

}  // namespace ui
