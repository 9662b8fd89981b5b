#pragma once
// What the project screens share in how they look: the red of their figures
// and marks, the rounded font of their figures, the default avatar, how long
// a form slides out of the keyboard's way, and the labels they build.
#include <memory>

#include "platform/ui/text/Label.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Geometry.h"

namespace haldren::projectstyle {

// The red of rates, amounts, progress and the chosen tab: rgb(0.99, 0.17, 0.03).
inline constexpr ui::Color kAccent{0.99, 0.17, 0.03, 1};
// The rounded family of the figures.
inline constexpr const char* kRoundFont = "迷你简细圆";
// The picture of a member who has no avatar.
inline constexpr const char* kAvatarPlaceholder = "默认头像50px.png";
// Seconds a form takes to slide up over the keyboard and back.
inline constexpr double kSlideDuration = 0.25;

// A label in `font`, `color` and `alignment`, with no text yet.
inline std::shared_ptr<ui::Label> label(const ui::Rect& frame, const ui::Font& font,
                                        const ui::Color& color = ui::Color::black(),
                                        ui::TextAlignment alignment = ui::TextAlignment::Left) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(font);
  view->setTextColor(color);
  view->setTextAlignment(alignment);
  return view;
}

// The same in the system font of `size` points.
inline std::shared_ptr<ui::Label> label(const ui::Rect& frame, double size,
                                        const ui::Color& color = ui::Color::black(),
                                        ui::TextAlignment alignment = ui::TextAlignment::Left) {
  return label(frame, ui::Font::system(size), color, alignment);
}

}  // namespace haldren::projectstyle
