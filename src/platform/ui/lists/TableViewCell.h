#pragma once
// Table rows and section header/footer views.
//
// A cell holds its subviews in contentView(). The ready-made labels and the
// picture view are made on first use; Default style has no detail label.
// The table sizes a cell to its row (table width by row height) and runs its
// layout pass every time it shows the cell, so a subclass that binds its
// record in layoutSubviews() (calling the base first) shows the record of
// the row it was last given.
//
// Default layout, W by H the cell's size:
//   accessory: DisclosureIndicator 33, Checkmark 39, DetailButton 47 and
//     DetailDisclosureButton 67 points at the right; an accessory view
//     stands 15 points from the right edge, centred vertically, and takes its
//     width + 23. contentView is (0, 0, W - accessory width, H).
//   imageView: (15, (H - h) / 2) at its picture's size, when it has one.
//   textLabel: from x = 15 (or 15 right of the picture) to 15 before the
//     content's right edge; Default style full height, System 17.
//   Subtitle: text (System 17) over detail (System 12), centred as a block.
//   Value1: text left, detail (System 17, grey) right-aligned on the right.
//   Value2: text (Bold 12, right-aligned) in the first 91 points, detail
//     (System 12) after it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace ui {

class TableView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessory {
  None,
  DisclosureIndicator,
  DetailDisclosureButton,
  Checkmark,
  DetailButton
};
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // For cells from interface files, which get their identifier there.
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  std::shared_ptr<Label> textLabel();
  // nullptr for the Default style.
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();
  // Without making them.
  bool hasTextLabel() const { return textLabel_ != nullptr; }
  bool hasImageView() const { return imageView_ != nullptr; }

  TableViewCellAccessory accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessory a);
  const ViewPtr& accessoryView() const { return accessoryView_; }
  void setAccessoryView(ViewPtr v);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr v);
  const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(ViewPtr v);
  const EdgeInsets& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& e) { separatorInset_ = e; }
  long indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(long l) { indentationLevel_ = l; }

  // Selected and highlighted states. The table sets them (selection, a
  // finger on the row); the selected background shows while either is on,
  // unless the selection style is None.
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  // Called when the table hands the cell out again for another row.
  virtual void prepareForReuse();

  // The swipe-to-delete confirmation button, while it shows.
  std::shared_ptr<Button> deleteConfirmationButton() const { return deleteButton_; }
  bool isShowingDeleteConfirmation() const { return deleteButton_ != nullptr; }

  // The table showing the cell (nullptr while it is not in one).
  std::shared_ptr<TableView> tableView() const;

  void layoutSubviews() override;
  std::string dumpDetails() const override;

  // Internal: the table shows and removes the confirmation.
  void showDeleteConfirmation(const std::string& title, std::function<void()> onTap);
  void hideDeleteConfirmation();

 private:
  double accessoryWidth() const;
  void updateSelectedBackground();

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessory accessoryType_ = TableViewCellAccessory::None;
  ViewPtr accessoryView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
  ViewPtr backgroundView_;
  ViewPtr selectedBackgroundView_;
  EdgeInsets separatorInset_{0, 15, 0, 0};
  long indentationLevel_ = 0;
  bool selected_ = false;
  bool highlighted_ = false;
  std::shared_ptr<Button> deleteButton_;
};

// A section header or footer view with its own label, reusable like a cell.
class TableViewHeaderFooterView : public View {
 public:
  explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<Label> detailTextLabel();
  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr v);

  virtual void prepareForReuse() {}

  void layoutSubviews() override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  ViewPtr backgroundView_;
};

}  // namespace ui
