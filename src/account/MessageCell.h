#pragma once
// One entry of the feedback log: the time over a bubble, grey on the left
// for the platform's acknowledgement (type 1), blue on the right for the
// member's message (type 2). The screen computes the row's text height and
// hands it over with the entry.
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace haldren {

class MessageCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "MessageCell";
  static constexpr long kBubbleTag = 500;

  explicit MessageCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                       const std::string& identifier = kIdentifier);

  // The row's text height h (the content's height within the screen width
  // − 80, at most 500, plus 20).
  static double textHeight(const std::string& content);
  // The bubble's frame in the row for the content and its type.
  static ui::Rect bubbleFrame(const std::string& content, long long type);
  static ui::Color bubbleColor(long long type);

  // Sets the entry {type, content, time} and the text height.
  void setDic(const sys::Value& dic, double height);
  const sys::Value& dic() const { return dic_; }
  double height() const { return height_; }

  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& veltranaLabel() const { return veltranaLabel_; }
  const std::shared_ptr<ui::Label>& meLabel() const { return meLabel_; }
  ui::ViewPtr bubble() const;

 private:
  void layoutEntry();

  sys::Value dic_;
  double height_ = 0;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> veltranaLabel_;
  std::shared_ptr<ui::Label> meLabel_;
};

}  // namespace haldren
