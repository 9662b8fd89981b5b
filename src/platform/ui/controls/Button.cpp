/*
 * Stores a look for each control state and resolves the current state's look through a fallback
 * chain. It pushes that look into a title label and an image view, both created only when first
 * needed. Every setter, and each change to enabled, selected or highlighted, calls refresh, which
 * updates the subviews and requests layout. layoutSubviews then places the image and the title
 * side by side inside the content insets.
 */
#include "platform/ui/controls/Button.h"

#include <algorithm>

namespace ui {

Button::Button() = default;

Button::Button(const Rect& frame) : Control(frame) {}

Button::Button(ButtonType type, const Rect& frame) : Control(frame), type_(type) {
  if (type == ButtonType::System) {
    // The system button draws its title in the tint colour.
    looks_[ControlState::Normal].titleColor = Color::rgb(0, 122 / 255.0, 1);
  }
}

template <class F>
auto Button::pick(F get) const -> decltype(get(Look{})) {
  unsigned s = state();
  auto it = looks_.find(s);
  if (it != looks_.end() && get(it->second)) return get(it->second);
  // Highlighted or disabled while selected: the selected look, then normal.
  if (s & ControlState::Selected) {
    auto sel = looks_.find(ControlState::Selected);
    if (sel != looks_.end() && get(sel->second)) return get(sel->second);
  }
  auto normal = looks_.find(ControlState::Normal);
  if (normal != looks_.end()) return get(normal->second);
  return decltype(get(Look{})){};
}

void Button::setTitle(const std::string& title, unsigned state) {
  looks_[state].title = title;
  refresh();
}

void Button::setTitleColor(const Color& color, unsigned state) {
  looks_[state].titleColor = color;
  refresh();
}

void Button::setImage(ImagePtr image, unsigned state) {
  looks_[state].image = std::move(image);
  refresh();
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
  looks_[state].backgroundImage = std::move(image);
  refresh();
}

void Button::setAttributedTitle(const AttributedString& title, unsigned state) {
  looks_[state].attributedTitle = title;
  refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  auto it = looks_.find(state);
  return it == looks_.end() ? std::nullopt : it->second.title;
}
std::optional<Color> Button::titleColorForState(unsigned state) const {
  auto it = looks_.find(state);
  return it == looks_.end() ? std::nullopt : it->second.titleColor;
}
ImagePtr Button::imageForState(unsigned state) const {
  auto it = looks_.find(state);
  return it == looks_.end() ? nullptr : it->second.image;
}
ImagePtr Button::backgroundImageForState(unsigned state) const {
  auto it = looks_.find(state);
  return it == looks_.end() ? nullptr : it->second.backgroundImage;
}

std::string Button::currentTitle() const {
  // An attributed title, when any state resolves to one, wins over the plain title.
  if (auto attr = currentAttributedTitle()) return attr->string();
  return pick([](const Look& l) { return l.title; }).value_or("");
}
Color Button::currentTitleColor() const {
  // Defaults to white when no look supplies a colour.
  return pick([](const Look& l) { return l.titleColor; }).value_or(Color::whiteColor());
}
ImagePtr Button::currentImage() const {
  return pick([](const Look& l) { return l.image; });
}
ImagePtr Button::currentBackgroundImage() const {
  return pick([](const Look& l) { return l.backgroundImage; });
}
std::optional<AttributedString> Button::currentAttributedTitle() const {
  return pick([](const Look& l) { return l.attributedTitle; });
}

std::shared_ptr<Label> Button::titleLabel() {
  if (!titleLabel_) {
    // Assigned before refresh runs, so refresh's own call to titleLabel() finds the label and does
    // not recurse.
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::system(type_ == ButtonType::System ? 15 : 18));
    addSubview(titleLabel_);
    refresh();
  }
  return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    // Placed first in the subview order, ahead of the title label.
    insertSubview(imageView_, 0);
    refresh();
  }
  return imageView_;
}

void Button::refresh() {
  std::string title = currentTitle();
  // A label is created only once some state yields a title; after that it is kept and updated,
  // even to empty text.
  if (!titleLabel_ && !title.empty()) titleLabel();
  if (titleLabel_) {
    if (auto attr = currentAttributedTitle())
      titleLabel_->setAttributedText(*attr);
    else
      titleLabel_->setText(title);
    titleLabel_->setTextColor(currentTitleColor());
  }
  ImagePtr image = currentImage();
  // An image view appears only once an image resolves; afterwards a null image is passed to it and
  // the view is not removed.
  if (!imageView_ && image) imageView();
  if (imageView_) imageView_->setImage(image);
  setNeedsLayout();
}

void Button::setEnabled(bool e) {
  // Control::setEnabled(false) clears the highlight directly, so this refresh also covers that
  // change.
  Control::setEnabled(e);
  refresh();
}
void Button::setSelected(bool s) {
  Control::setSelected(s);
  refresh();
}
void Button::setHighlighted(bool h) {
  Control::setHighlighted(h);
  refresh();
}

Size Button::sizeThatFits(Size) const {
  // Measures the label as it stands, so a button that never had a title adds zero width.
  Size title = titleLabel_ ? titleLabel_->sizeThatFits({0, 0}) : Size{};
  ImagePtr image = currentImage();
  Size img = image ? image->size() : Size{};
  ImagePtr bg = currentBackgroundImage();
  Size bgs = bg ? bg->size() : Size{};
  Size s{title.width + img.width + contentInsets_.left + contentInsets_.right,
         std::max(title.height, img.height) + contentInsets_.top + contentInsets_.bottom};
  s.width = std::max(s.width, bgs.width);
  s.height = std::max(s.height, bgs.height);
  // For example, a 40 by 18 title and a 20 by 20 image with no insets or background give 60 by 20,
  // which a System button raises to 60 by 30.
  if (type_ == ButtonType::System) s.height = std::max(s.height, 30.0);
  return s;
}

void Button::layoutSubviews() {
  Rect content = inset(bounds(), contentInsets_);
  ImagePtr image = currentImage();
  Size img = image ? image->size() : Size{};
  img.width = std::min(img.width, content.width());
  img.height = std::min(img.height, content.height());
  Size title =
      titleLabel_ && !titleLabel_->text().empty() ? titleLabel_->sizeThatFits({0, 0}) : Size{};
  // The image is clamped first, and the title gets whatever width is left, never less than zero.
  title.width = std::min(title.width, std::max(0.0, content.width() - img.width));
  title.height = std::min(title.height, content.height());
  double total = img.width + title.width;
  double x0;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left:
      x0 = content.x();
      break;
    case ContentHorizontalAlignment::Right:
      x0 = content.maxX() - total;
      break;
    // Center and Fill both centre the pair: a content area 100 wide holding 60 of content starts
    // 20 from its left edge.
    default:
      x0 = content.x() + (content.width() - total) / 2;
      break;
  }
  auto yFor = [&](double h) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::Top:
        return content.y();
      case ContentVerticalAlignment::Bottom:
        return content.maxY() - h;
      default:
        return content.y() + (content.height() - h) / 2;
    }
  };
  if (imageView_) {
    Rect r{x0, yFor(img.height), img.width, img.height};
    imageView_->setFrame(inset(r, imageInsets_));
  }
  if (titleLabel_) {
    Rect r{x0 + img.width, yFor(title.height), title.width, title.height};
    titleLabel_->setFrame(inset(r, titleInsets_));
  }
}

std::string Button::dumpDetails() const {
  std::string s = Control::dumpDetails();
  if (auto bg = currentBackgroundImage()) s += " background=" + describe(bg);
  if (auto img = currentImage()) s += " image=" + describe(img);
  // The title colour is listed only when a title shows.
  if (!currentTitle().empty()) s += " titleColor=" + toString(currentTitleColor());
  return s;
}

}  // namespace ui
