#pragma once
// What the funds screens share when they lay themselves out: the screen's
// extent, the rounded font of their figures and a label of a fixed text.
#include <memory>
#include <string>

#include "platform/ui/text/Label.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/Screen.h"

namespace haldren::funds {

inline ui::Size screenSize() {
  return ui::Screen::main().bounds().size;
}

inline double screenWidth() {
  return ui::Screen::main().bounds().size.width;
}

// The rounded family of the figures, at `size` points.
inline ui::Font roundFont(double size) {
  return ui::Font::named("迷你简细圆", size);
}

// A label showing `text` in the label's default font and colour.
inline std::shared_ptr<ui::Label> label(const ui::Rect& frame, const std::string& text) {
  auto made = std::make_shared<ui::Label>(frame);
  made->setText(text);
  return made;
}

}  // namespace haldren::funds
