#pragma once
// The picture button of the forms: a background picture and a white title.
// Its looks follow the get-code count-down: ready ("w_u14.png", white title)
// and counting ("w_u14_selected.png", grey #666666 title).
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"

namespace haldren {

class BaseButton : public ui::Button {
 public:
  // The platform's initWithFrame:withImageName:withTitle:withTitleFontSize:.
  // The caller adds its own target.
  BaseButton(const ui::Rect& frame, const std::string& imageName, const std::string& title,
             double titleFontSize);

  // Each look changes only the normal state's background picture or title
  // colour.
  void setBlueColor();   // background "w_u14.png"
  void setGrayColor();   // background "w_u14_selected.png"
  void setRedTitle();    // title #666666
  void setWhiteTitle();  // title white
};

}  // namespace haldren
