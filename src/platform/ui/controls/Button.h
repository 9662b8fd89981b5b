#pragma once
// A button: per-state title, title colour, picture and background picture.
// A look not set for the current state falls back to the normal state's.
// The title is shown by titleLabel(), the picture by imageView().
#include <map>
#include <optional>
#include <string>

#include "platform/ui/controls/Control.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"

namespace ui {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
 public:
  Button();
  explicit Button(const Rect& frame);
  explicit Button(ButtonType type, const Rect& frame = {});

  ButtonType buttonType() const { return type_; }

  void setTitle(const std::string& title, unsigned state = ControlState::Normal);
  void setTitleColor(const Color& color, unsigned state = ControlState::Normal);
  void setImage(ImagePtr image, unsigned state = ControlState::Normal);
  void setBackgroundImage(ImagePtr image, unsigned state = ControlState::Normal);
  void setAttributedTitle(const AttributedString& title, unsigned state = ControlState::Normal);

  // The look set for exactly `state` (no fallback).
  std::optional<std::string> titleForState(unsigned state) const;
  std::optional<Color> titleColorForState(unsigned state) const;
  ImagePtr imageForState(unsigned state) const;
  ImagePtr backgroundImageForState(unsigned state) const;

  // The look of the current state, with the fallback to normal.
  std::string currentTitle() const;
  Color currentTitleColor() const;
  ImagePtr currentImage() const;
  ImagePtr currentBackgroundImage() const;
  std::optional<AttributedString> currentAttributedTitle() const;

  // The label and the image view (made on first use and kept in step with
  // the state).
  std::shared_ptr<Label> titleLabel();
  std::shared_ptr<ImageView> imageView();

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& e) { contentInsets_ = e; }
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& e) { titleInsets_ = e; }
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& e) { imageInsets_ = e; }
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool a) { adjustsImageWhenHighlighted_ = a; }
  bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool a) { adjustsImageWhenDisabled_ = a; }
  bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
  void setShowsTouchWhenHighlighted(bool s) { showsTouchWhenHighlighted_ = s; }

  void setEnabled(bool e) override;
  void setSelected(bool s) override;
  void setHighlighted(bool h) override;

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  std::string displayText() const override { return currentTitle(); }
  std::string dumpDetails() const override;

 private:
  void refresh();
  struct Look {
    std::optional<std::string> title;
    std::optional<Color> titleColor;
    ImagePtr image;
    ImagePtr backgroundImage;
    std::optional<AttributedString> attributedTitle;
  };
  template <class F>
  auto pick(F get) const -> decltype(get(Look{}));

  ButtonType type_ = ButtonType::Custom;
  std::map<unsigned, Look> looks_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_, titleInsets_, imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  bool adjustsImageWhenDisabled_ = true;
  bool showsTouchWhenHighlighted_ = false;
};

}  // namespace ui
