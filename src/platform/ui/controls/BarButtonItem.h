/*
 * Declares bar items and the NavigationButton that shows one. An item holds a title, image, system
 * item or custom view, plus enabled state, colours, font, width, tag and a single action. The
 * static factories create items owned by shared pointers, which lets tap() keep an item alive
 * while its action runs. NavigationButton copies the item's look only in its constructor and keeps
 * just a weak pointer back to the item.
 */
#pragma once
// Items of navigation bars and tab bars.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/View.h"

namespace ui {

enum class BarButtonItemStyle { Plain, Bordered, Done };
// These values index the name table in BarButtonItem.cpp, so new values must be added there in the
// same position.
enum class BarButtonSystemItem {
  Done,
  Cancel,
  Edit,
  Save,
  Add,
  FlexibleSpace,
  FixedSpace,
  Compose,
  Reply,
  Action,
  Organize,
  Bookmarks,
  Search,
  Refresh,
  Stop,
  Camera,
  Trash,
  Play,
  Pause,
  Rewind,
  FastForward,
  Undo,
  Redo
};

// enable_shared_from_this lets tap() hold itself during an action, but only for items owned by a
// shared pointer.
class BarButtonItem : public Object, public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void()>;

  BarButtonItem() = default;
  BarButtonItem(std::string title, BarButtonItemStyle style, Action action = {});
  BarButtonItem(ImagePtr image, BarButtonItemStyle style, Action action = {});
  // Leaves the title, image and custom view empty, so displayText falls back to the system item's
  // name.
  BarButtonItem(BarButtonSystemItem item, Action action = {});
  // Starts with no action, so tap() returns false until setAction or setTarget supplies one.
  explicit BarButtonItem(ViewPtr customView);

  static std::shared_ptr<BarButtonItem> withTitle(
      std::string title, Action action = {}, BarButtonItemStyle style = BarButtonItemStyle::Plain) {
    return std::make_shared<BarButtonItem>(std::move(title), style, std::move(action));
  }
  static std::shared_ptr<BarButtonItem> withImage(
      ImagePtr image, Action action = {}, BarButtonItemStyle style = BarButtonItemStyle::Plain) {
    return std::make_shared<BarButtonItem>(std::move(image), style, std::move(action));
  }
  static std::shared_ptr<BarButtonItem> withCustomView(ViewPtr view) {
    return std::make_shared<BarButtonItem>(std::move(view));
  }
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item,
                                                       Action action = {}) {
    return std::make_shared<BarButtonItem>(item, std::move(action));
  }

  const std::string& title() const { return title_; }
  void setTitle(const std::string& t) { title_ = t; }
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr i) { image_ = std::move(i); }
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle s) { style_ = s; }
  std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
  const ViewPtr& customView() const { return customView_; }
  void setCustomView(ViewPtr v) { customView_ = std::move(v); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  const std::optional<Color>& tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> c) { tint_ = std::move(c); }
  double width() const { return width_; }
  // Zero or less makes NavigationButton size the button to its content instead.
  void setWidth(double w) { width_ = w; }
  long tag() const { return tag_; }
  void setTag(long t) { tag_ = t; }
  // Title font and colour for the normal state.
  const std::optional<Color>& titleColor() const { return titleColor_; }
  void setTitleColor(std::optional<Color> c) { titleColor_ = std::move(c); }
  const std::optional<Font>& titleFont() const { return titleFont_; }
  void setTitleFont(std::optional<Font> f) { titleFont_ = std::move(f); }

  void setAction(Action a) { action_ = std::move(a); }
  template <class T>
  requires std::is_base_of_v<Object, T>
  void setTarget(T* target, void (T::*method)()) { action_ = weakCall(target, method); }
  bool hasAction() const { return static_cast<bool>(action_); }

  // A tap: runs the action when enabled (a custom view is tapped as a view
  // instead). Returns whether something ran.
  bool tap();
  // The text a member reads on the item: title, custom view's text, or the
  // system item's name.
  std::string displayText() const;

 private:
  std::string title_;
  ImagePtr image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::optional<BarButtonSystemItem> systemItem_;
  ViewPtr customView_;
  bool enabled_ = true;
  std::optional<Color> tint_, titleColor_;
  std::optional<Font> titleFont_;
  double width_ = 0;
  long tag_ = 0;
  Action action_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

// A bar button drawn by the navigation bar for a titled, pictured or system
// item (kind "UINavigationButton"); a tap runs the item's action.
class NavigationButton : public Button {
 public:
  explicit NavigationButton(const BarButtonItemPtr& item);
  std::string className() const override { return "UINavigationButton"; }
  BarButtonItemPtr item() const { return item_.lock(); }

 private:
  // Weak, so the button never keeps its item alive; item() returns null once the last owner lets
  // go.
  std::weak_ptr<BarButtonItem> item_;
};

}  // namespace ui
