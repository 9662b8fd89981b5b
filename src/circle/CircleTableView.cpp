/*
 * Serves the circle tab's entry table as its own data source and delegate. Rows and the header are
 * built from the class's static arrays. The row order of kNames, kPictures and kTips must
 * therefore agree, and the header buttons reach kButtonCaptions, kButtonPictures and
 * kButtonTargets through their tags. Every tap ends in CircleSupport::pushScreen from the table
 * itself, except the second entry, which shows an alert.
 */
#include "circle/CircleTableView.h"

#include <limits>

#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

constexpr const char* kCaptionFontName = "迷你简细圆";

std::shared_ptr<ui::Label> rowLabel(const ui::Rect& frame, const std::string& text, double size) {
  auto made = std::make_shared<ui::Label>(frame);
  made->setText(text);
  made->setFont(ui::Font::system(size));
  return made;
}

}  // namespace

std::shared_ptr<CircleTableView> CircleTableView::make(const ui::Rect& frame) {
  return PZBaseTableView::create<CircleTableView>(frame);
}

CircleTableView::CircleTableView(const ui::Rect& frame)
    : PZBaseTableView(frame, ui::TableViewStyle::Grouped) {}

long CircleTableView::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 has one row per entry name; any other section, here only section 1, has the single
  // recent-contacts row.
  return section == 0 ? static_cast<long>(kNames.size()) : 1;
}

std::shared_ptr<ui::TableViewCell> CircleTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  // Widths come from the screen, not the table. A fresh cell with fresh subviews is made on every
  // call, so no earlier row's labels remain in it.
  const double W = ui::Screen::main().bounds().width();
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "CircleEntry");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);

  auto picture = std::make_shared<ui::ImageView>(ui::Rect(10, 10, 50, 50));
  picture->setCornerRadius(25);
  picture->setClipsToBounds(true);
  cell->contentView()->addSubview(picture);

  if (path.section == 0) {
    // The row indexes the entry arrays directly; it stays in range because section 0 has exactly
    // kNames.size() rows.
    const auto row = static_cast<std::size_t>(path.row);
    picture->setImage(ui::Image::named(kPictures[row]));
    cell->contentView()->addSubview(rowLabel(ui::Rect(70, 10, W - 80, 25), kNames[row], 18));
    auto tip = rowLabel(ui::Rect(70, 35, W - 80, 20), kTips[row], 14);
    tip->setTextColor(ui::Color::gray());
    cell->contentView()->addSubview(tip);
  } else {
    picture->setImage(ui::Image::named(kRecentPicture));
    // One label 60 points tall, with no tip beneath it, takes the place of section 0's name and
    // tip.
    cell->contentView()->addSubview(rowLabel(ui::Rect(70, 5, W - 80, 60), kRecentName, 18));
  }
  return cell;
}

std::optional<double> CircleTableView::heightForRowAtIndexPath(ui::TableView&,
                                                               const ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> CircleTableView::heightForHeaderInSection(ui::TableView&, long section) {
  if (section == 0) return headerView()->frame().height();
  // The smallest positive double keeps section 1's header at practically no height.
  return std::numeric_limits<double>::min();
}

ui::ViewPtr CircleTableView::viewForHeaderInSection(ui::TableView&, long section) {
  return section == 0 ? headerView() : nullptr;
}

const ui::ViewPtr& CircleTableView::headerView() {
  // The header is built on first use and kept, so the height and the view handed to the table come
  // from one view.
  if (!headerView_) headerView_ = buildHeader();
  return headerView_;
}

ui::ViewPtr CircleTableView::buildHeader() {
  const double w = ui::Screen::main().bounds().width();
  const double buttonWidth = w / 3;
  // Sizes follow the screen width. For w = 375 each button is 125 wide and 100 tall and the header
  // 130 tall. The icon side is 100 / 2 - 15 = 35, placed at x = 45, with the caption starting at y
  // = 45.
  const double buttonHeight = 4 * w / 15;
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, w, buttonHeight + 30));
  header->setBackgroundColor(ui::Color::clear());

  const double side = buttonHeight / 2 - 15;
  for (std::size_t i = 0; i < kButtonCaptions.size(); ++i) {
    auto button = std::make_shared<ui::Button>(
        ui::Rect(buttonWidth * static_cast<double>(i), 0, buttonWidth, buttonHeight));
    button->setBackgroundColor(ui::Color::whiteColor());
    button->setBorderWidth(0.5);
    button->setBorderColor(ui::Color::white(0.9));
    button->setCornerRadius(3);
    button->setClipsToBounds(true);
    // Tags 100, 101 and 102 carry the index that buttonAction subtracts back out.
    button->setTag(kAttentionTag + static_cast<long>(i));
    button->addTarget(this, &CircleTableView::buttonAction, ui::ControlEvent::TouchUpInside);

    auto picture =
        std::make_shared<ui::ImageView>(ui::Rect((buttonWidth - side) / 2, 10, side, side));
    picture->setImage(ui::Image::named(kButtonPictures[i]));
    // Icon and caption ignore touches, so a tap on them reaches the button.
    picture->setUserInteractionEnabled(false);
    button->addSubview(picture);

    auto caption =
        std::make_shared<ui::Label>(ui::Rect(0, 10 + side, buttonWidth, buttonHeight / 2));
    caption->setText(kButtonCaptions[i]);
    caption->setTextAlignment(ui::TextAlignment::Center);
    caption->setFont(ui::Font::named(kCaptionFontName, 15));
    caption->setUserInteractionEnabled(false);
    button->addSubview(caption);

    header->addSubview(button);
  }
  return header;
}

void CircleTableView::buttonAction(ui::Button& sender) {
  const long index = sender.tag() - kAttentionTag;
  // A tag outside 100 to 102 would index past the arrays, so it is dropped here.
  if (index < 0 || index >= static_cast<long>(kButtonTargets.size())) return;
  const auto i = static_cast<std::size_t>(index);
  sys::Log::write(kButtonCaptions[i]);
  // These screens hide the tab bar through their own construction.
  CircleSupport::pushScreen(*this, kButtonTargets[i]);
}

void CircleTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  if (path.section == 0 && path.row == 0) {
    // true hides the tab bar for the moments screen and the conversation list, both pushed with
    // empty properties.
    CircleSupport::pushScreen(*this, "MomentsController", sys::Value::object(), true);
  } else if (path.section == 0 && path.row == 1) {
    ui::AlertView::show("敬请期待", "", {}, std::string("确定"));
  } else if (path.section == 1) {
    CircleSupport::pushScreen(*this, "ORVOConversationListViewController", sys::Value::object(),
                              true);
  }
}

}  // namespace haldren
