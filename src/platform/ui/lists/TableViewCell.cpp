/*
 * Implements table rows and section header/footer views. Each builds its labels and picture view
 * inside its content view on first use, then marks itself for layout. layoutSubviews() then places
 * the background, the content view (narrowed by the accessory), the accessory view, the delete
 * button and the labels for the chosen style. Selected and highlighted states both go through
 * updateSelectedBackground(), which makes a default grey view when none is set and adds or removes
 * it. prepareForReuse() drops the delete button and clears both states before the table hands the
 * cell out again.
 */
#include "platform/ui/lists/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextMeasurer.h"

namespace ui {

namespace {

// Grey for Value1 detail text, red for the delete button, and grey for the default selected
// background.
const Color kDetailGrey = Color::rgb255(142, 142, 147);
const Color kDeleteRed = Color::rgb255(255, 59, 48);
const Color kSelectedGrey = Color::rgb255(217, 217, 217);

}  // namespace

// 320 by 44 is only a starting size. contentView is the first subview, so backgrounds later
// inserted at index 0 fall beneath it.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(Rect{0, 0, 320, 44})) {
  setBackgroundColor(Color::whiteColor());
  addSubview(contentView_);
}

// Only Value2 restyles the label (bold 12, right-aligned, blue); other styles keep the Label
// defaults. setNeedsLayout makes the next pass give the new label a frame.
std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    if (style_ == TableViewCellStyle::Value2) {
      textLabel_->setFont(Font::boldSystem(12));
      textLabel_->setTextAlignment(TextAlignment::Right);
      textLabel_->setTextColor(Color::rgb255(0, 122, 255));
    }
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  // Returns nullptr on every call for Default, so callers must check the result before using it.
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    switch (style_) {
      case TableViewCellStyle::Value1:
        detailTextLabel_->setTextColor(kDetailGrey);
        detailTextLabel_->setTextAlignment(TextAlignment::Right);
        break;
      case TableViewCellStyle::Value2:
      case TableViewCellStyle::Subtitle:
        detailTextLabel_->setFont(Font::system(12));
        break;
      case TableViewCellStyle::Default:
        break;
    }
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

// The view gets a frame only once it holds an image; see layoutSubviews.
std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessory a) {
  // Skips the layout pass when the type is unchanged.
  if (a == accessoryType_) return;
  accessoryType_ = a;
  setNeedsLayout();
}

// Added to the cell rather than contentView, so it lies outside the narrowed content. Passing null
// removes the old view, and the width then falls back to accessoryType.
void TableViewCell::setAccessoryView(ViewPtr v) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(ViewPtr v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 puts the background beneath contentView and every other subview.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr v) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  // Shows the new view at once if the cell is already selected or highlighted. With null and a
  // state on, a new default grey view is made.
  updateSelectedBackground();
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
  selected_ = selected;
  updateSelectedBackground();
}

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) {
  highlighted_ = highlighted;
  // Only parts that already exist are told; labels made later start unhighlighted.
  if (textLabel_) textLabel_->setHighlighted(highlighted);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(highlighted);
  if (imageView_) imageView_->setHighlighted(highlighted);
  updateSelectedBackground();
}

void TableViewCell::updateSelectedBackground() {
  // For example, selected with style Gray shows the view, but style None never shows it, even
  // while selected.
  bool show = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (show && !selectedBackgroundView_) {
    selectedBackgroundView_ = std::make_shared<View>();
    selectedBackgroundView_->setBackgroundColor(kSelectedGrey);
  }
  // Hidden state and no view ever made: there is nothing to remove.
  if (!selectedBackgroundView_) return;
  if (show) {
    selectedBackgroundView_->setFrame(bounds());
    // With a background the order becomes background, selected view, contentView; without one,
    // selected view, contentView. Either way the selection stays under the text.
    std::size_t at = backgroundView_ ? 1 : 0;
    insertSubview(selectedBackgroundView_, at);
  } else {
    selectedBackgroundView_->removeFromSuperview();
  }
}

// Goes through the setters so labels lose their highlight and the selected background is removed.
// Label text and the picture are kept.
void TableViewCell::prepareForReuse() {
  hideDeleteConfirmation();
  if (highlighted_) setHighlighted(false);
  if (selected_) setSelected(false);
}

std::shared_ptr<TableView> TableViewCell::tableView() const {
  // nullptr when there is no superview or it is not a TableView.
  return std::dynamic_pointer_cast<TableView>(superview());
}

double TableViewCell::accessoryWidth() const {
  // A custom view outranks accessoryType; a 51-wide view takes 74.
  if (accessoryView_) return accessoryView_->frame().width() + 23;
  switch (accessoryType_) {
    case TableViewCellAccessory::None:
      return 0;
    case TableViewCellAccessory::DisclosureIndicator:
      return 33;
    case TableViewCellAccessory::Checkmark:
      return 39;
    case TableViewCellAccessory::DetailButton:
      return 47;
    case TableViewCellAccessory::DetailDisclosureButton:
      return 67;
  }
  return 0;
}

void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  double w = b.width(), h = b.height();
  if (backgroundView_) backgroundView_->setFrame({0, 0, w, h});
  // Only framed while shown; when hidden it is framed on its next show.
  if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
    selectedBackgroundView_->setFrame({0, 0, w, h});
  double acc = accessoryWidth();
  // W 320 with DisclosureIndicator gives a content width of 287; the max keeps it at 0 or more for
  // narrow cells.
  double cw = std::max(0.0, w - acc);
  contentView_->setFrame({0, 0, cw, h});
  if (accessoryView_) {
    Rect f = accessoryView_->frame();
    // W 320, H 44 and a 51 by 31 view give x 254 and y 6.5.
    accessoryView_->setFrame({w - 15 - f.width(), (h - f.height()) / 2, f.width(), f.height()});
  }
  if (deleteButton_) {
    Rect f = deleteButton_->frame();
    // Keeps the button's width, stretches it to full height, and keeps it flush right after a
    // resize.
    deleteButton_->setFrame({w - f.width(), 0, f.width(), h});
  }

  double x = 15;
  // An image view with no image gets no frame, and text starts at 15.
  if (imageView_ && imageView_->image()) {
    Size s = imageView_->image()->size();
    imageView_->setFrame({15, (h - s.height) / 2, s.width, s.height});
    // A 29-wide picture moves the text start to 59.
    x = 15 + s.width + 15;
  }
  // With content width 287 and x 15: right is 272 and tw is 257.
  double right = cw - 15;
  double tw = std::max(0.0, right - x);
  auto lineH = [](const std::shared_ptr<Label>& l) {
    // Rounded up to whole points so the text isn't clipped.
    return std::ceil(TextMeasurer::lineHeight(l->font()));
  };
  switch (style_) {
    case TableViewCellStyle::Default:
      if (textLabel_) textLabel_->setFrame({x, 0, tw, h});
      break;
    case TableViewCellStyle::Subtitle: {
      double th = textLabel_ ? lineH(textLabel_) : 0;
      double dh = detailTextLabel_ ? lineH(detailTextLabel_) : 0;
      // With H 44, th 21 and dh 15, top is 4; a missing label counts as 0 height.
      double top = (h - th - dh) / 2;
      if (textLabel_) textLabel_->setFrame({x, top, tw, th});
      if (detailTextLabel_) detailTextLabel_->setFrame({x, top + th, tw, dh});
      break;
    }
    case TableViewCellStyle::Value1: {
      double dw = 0;
      if (detailTextLabel_) {
        // The detail is as wide as its text, but never wider than tw, so the text label may end up
        // 0 wide.
        dw = std::min(
            tw, std::ceil(TextMeasurer::width(detailTextLabel_->text(), detailTextLabel_->font())));
        detailTextLabel_->setFrame({right - dw, 0, dw, h});
      }
      // The 8-point gap is left only when the detail takes some width.
      if (textLabel_) textLabel_->setFrame({x, 0, std::max(0.0, tw - dw - (dw > 0 ? 8 : 0)), h});
      break;
    }
    case TableViewCellStyle::Value2: {
      // The text ends at x 91; a picture pushing x past 91 leaves it 0 wide.
      if (textLabel_) textLabel_->setFrame({x, 0, 91 - x > 0 ? 91 - x : 0, h});
      // The detail starts 6 points after 91, or after x when x is larger.
      double dx = std::max(x, 91.0) + 6;
      if (detailTextLabel_) detailTextLabel_->setFrame({dx, 0, std::max(0.0, right - dx), h});
      break;
    }
  }
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onTap) {
  // Only one button exists at a time.
  hideDeleteConfirmation();
  auto button = std::make_shared<Button>();
  button->setTitle(title);
  button->setTitleColor(Color::whiteColor());
  button->setBackgroundColor(kDeleteRed);
  // Title width plus 15 points of padding on each side, measured in System 17.
  double w = std::ceil(TextMeasurer::width(title, Font::system(17))) + 30;
  Rect b = bounds();
  button->setFrame({b.width() - w, 0, w, b.height()});
  // An empty onTap is allowed; the tap then does nothing.
  button->addAction(ControlEvent::TouchUpInside, [onTap = std::move(onTap)](Control&) {
    if (onTap) onTap();
  });
  deleteButton_ = button;
  addSubview(button);
}

void TableViewCell::hideDeleteConfirmation() {
  // Does nothing when no button shows.
  if (!deleteButton_) return;
  deleteButton_->removeFromSuperview();
  deleteButton_.reset();
}

std::string TableViewCell::dumpDetails() const {
  // Each item starts with a space, so a plain cell gives an empty string; e.g. " reuse=Cell
  // selected accessory=checkmark".
  std::string s;
  if (!reuseIdentifier_.empty()) s += " reuse=" + reuseIdentifier_;
  if (selected_) s += " selected";
  if (highlighted_) s += " highlighted";
  switch (accessoryType_) {
    case TableViewCellAccessory::None:
      break;
    case TableViewCellAccessory::DisclosureIndicator:
      s += " accessory=disclosure";
      break;
    case TableViewCellAccessory::DetailDisclosureButton:
      s += " accessory=detail-disclosure";
      break;
    case TableViewCellAccessory::Checkmark:
      s += " accessory=checkmark";
      break;
    case TableViewCellAccessory::DetailButton:
      s += " accessory=detail";
      break;
  }
  return s;
}

// --- header/footer view --------------------------------------------------

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 22}),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(Rect{0, 0, 320, 22})) {
  // 22 points tall until the table sizes it.
  addSubview(contentView_);
}

std::shared_ptr<Label> TableViewHeaderFooterView::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    // System 14 grey; the detail label uses System 12 with Label's default colour.
    textLabel_->setFont(Font::system(14));
    textLabel_->setTextColor(Color::rgb255(109, 109, 114));
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewHeaderFooterView::detailTextLabel() {
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(Font::system(12));
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

void TableViewHeaderFooterView::setBackgroundView(ViewPtr v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

// With both labels, each takes half the height. A detail label without a text label gets no frame.
void TableViewHeaderFooterView::layoutSubviews() {
  Rect b = bounds();
  if (backgroundView_) backgroundView_->setFrame({0, 0, b.width(), b.height()});
  contentView_->setFrame({0, 0, b.width(), b.height()});
  // A 15-point inset on each side; W 320 gives 290.
  double w = std::max(0.0, b.width() - 30);
  if (textLabel_ && detailTextLabel_) {
    textLabel_->setFrame({15, 0, w, b.height() / 2});
    detailTextLabel_->setFrame({15, b.height() / 2, w, b.height() / 2});
  } else if (textLabel_) {
    textLabel_->setFrame({15, 0, w, b.height()});
  }
}

}  // namespace ui
