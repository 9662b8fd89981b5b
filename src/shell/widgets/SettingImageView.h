#pragma once
// One row of the account forms: a caption at the left, a text field after
// it and an optional value at the right, on the row picture "u6_bank.png".
// The row is 50 points high whatever height its frame was given.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"

namespace haldren {

class SettingImageView : public ui::ImageView, public ui::TextFieldDelegate {
 public:
  static constexpr double kRowHeight = 50;

  // The form's row (the platform's initWithFrame:withLefeLabel:
  // withRightLabel:withTextField:withLabelWidth:). The caption label is
  // `labelWidth` wide at x 10; the field starts 10 points after it and ends
  // 20 points before the main screen's right edge. The right label has an
  // empty frame: the screen places it.
  SettingImageView(const ui::Rect& frame, const std::optional<std::string>& leftText,
                   const std::optional<std::string>& rightText, bool withTextField,
                   unsigned labelWidth);

  const std::shared_ptr<ui::Label>& leftLabel() const { return leftLabel_; }
  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::Label>& rightLabel() const { return rightLabel_; }

  // The return key ends editing: the field gives up the keyboard.
  bool textFieldShouldReturn(ui::TextField& field) override;

 private:
  void build(const std::optional<std::string>& leftText,
             const std::optional<std::string>& rightText, bool withTextField, unsigned labelWidth);

  std::shared_ptr<ui::Label> leftLabel_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Label> rightLabel_;
};

}  // namespace haldren
