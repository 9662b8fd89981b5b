/*
 * Lays out one feedback-log entry in a reusable cell: the time label, a coloured bubble and one of
 * two text labels, chosen by the entry's type. The static helpers compute the same geometry from
 * the content alone, so the screen can size rows with the numbers the cell will use. setDic stores
 * the entry and the height from the screen, then rebuilds the bubble, which is found again by its
 * tag on the next call.
 */
#include "account/MessageCell.h"

#include <algorithm>

#include "account/AccountText.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasurer.h"

namespace haldren {

namespace {

double screenWidth() {
  return ui::Screen::main().bounds().width();
}

long long typeOf(const sys::Value& dic) {
  const sys::Value* type = sys::find(dic, "type");
  // A missing or null type reads as 0. Such an entry hides both text labels and gets the blue,
  // right-hand bubble.
  return type && !type->is_null() ? sys::integerValue(*type) : 0;
}

std::string textOf(const sys::Value& dic, const char* key) {
  const sys::Value* value = sys::find(dic, key);
  // describe turns non-string values, such as a number, into text.
  return value && !value->is_null() ? sys::describe(*value) : std::string();
}

// 17 points per character.
double naturalWidth(const std::string& content) {
  // Width comes from the character count, not from measured glyphs: "你好" gives 2 × 17 = 34 points.
  return 17.0 * static_cast<double>(characterCount(content));
}

}  // namespace

MessageCell::MessageCell(ui::TableViewCellStyle style, const std::string& identifier)
    : ui::TableViewCell(style, identifier) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(ui::Color::clear());
  const double W = screenWidth();
  timeLabel_ = std::make_shared<ui::Label>(ui::Rect(W / 2 - 70, 10, 140, 20));
  timeLabel_->setCornerRadius(5);
  timeLabel_->setFont(ui::Font::system(12));
  timeLabel_->setTextAlignment(ui::TextAlignment::Center);
  timeLabel_->setTextColor(ui::Color::gray());
  contentView()->addSubview(timeLabel_);

  veltranaLabel_ = std::make_shared<ui::Label>(ui::Rect());
  veltranaLabel_->setFont(ui::Font::system(17));
  veltranaLabel_->setNumberOfLines(0);
  contentView()->addSubview(veltranaLabel_);

  meLabel_ = std::make_shared<ui::Label>(ui::Rect());
  meLabel_->setFont(ui::Font::system(17));
  meLabel_->setNumberOfLines(0);
  meLabel_->setTextColor(ui::Color::whiteColor());
  contentView()->addSubview(meLabel_);
}

double MessageCell::textHeight(const std::string& content) {
  const ui::Size box =
      ui::TextMeasurer::boundingBox(content, ui::Font::system(17), screenWidth() - 80);
  // The height is capped at 500 before the 20 is added, so a row's text height is never more than
  // 520.
  return std::min(box.height, 500.0) + 20;
}

ui::Rect MessageCell::bubbleFrame(const std::string& content, long long type) {
  const double W = screenWidth();
  double w = naturalWidth(content);
  // With W = 375, 16 characters give 272 and keep that width. 17 characters give 289, which is
  // above 275, so the width becomes 285.
  if (w > W - 100) w = W - 90;
  const double h = textHeight(content);
  if (type == 1) return ui::Rect(5, 40, w, h + 10);
  // The member's bubble is right-aligned, 2 points wider than w. With W = 375 and w = 272 it
  // starts at x 93, is 274 wide and ends at 367. Both bubbles start at y 40, below the time
  // label's 10–30 band.
  return ui::Rect(W - w - 10, 40, w + 2, h + 10);
}

ui::Color MessageCell::bubbleColor(long long type) {
  return type == 1 ? ui::Color::rgb255(223, 222, 229) : ui::Color::rgb255(17, 108, 253);
}

ui::ViewPtr MessageCell::bubble() const {
  return contentView()->viewWithTag(kBubbleTag);
}

void MessageCell::setDic(const sys::Value& dic, double height) {
  dic_ = dic;
  height_ = height;
  layoutEntry();
}

void MessageCell::layoutEntry() {
  const std::string content = textOf(dic_, "content");
  const long long type = typeOf(dic_);
  // The cell is reused, so the previous entry's bubble is removed before a new one is made, or
  // bubbles would pile up.
  if (auto old = bubble()) old->removeFromSuperview();
  const ui::Rect frame = bubbleFrame(content, type);
  auto view = std::make_shared<ui::View>(frame);
  view->setTag(kBubbleTag);
  view->setCornerRadius(10);
  view->setBackgroundColor(bubbleColor(type));
  // Inserting at index 0 puts the bubble behind the time and text labels.
  contentView()->insertSubview(view, 0);

  timeLabel_->setText(textOf(dic_, "time"));
  // The text sits 5 points inside the bubble's top-left corner. Its height is the screen's value,
  // not the bubble's, and its width never goes below 0.
  const ui::Rect textFrame(frame.x() + 5, frame.y() + 5, std::max(frame.width() - 10, 0.0),
                           height_);
  veltranaLabel_->setHidden(type != 1);
  meLabel_->setHidden(type != 2);
  veltranaLabel_->setText(type == 1 ? content : std::string());
  meLabel_->setText(type == 2 ? content : std::string());
  veltranaLabel_->setFrame(textFrame);
  meLabel_->setFrame(textFrame);
  // Short texts of the member stand at the bubble's right; a long one,
  // which fills its lines, reads from the left.
  const bool long_text = naturalWidth(content) > screenWidth() - 100;
  meLabel_->setTextAlignment(long_text ? ui::TextAlignment::Left : ui::TextAlignment::Right);
}

}  // namespace haldren
