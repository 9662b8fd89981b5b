#pragma once
// The edit menu (copy, delete, ...) shown over a rectangle of a view, and
// the pasteboard with a text and a picture.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/images/Image.h"
#include "platform/ui/views/View.h"

namespace ui {

struct MenuItem {
  std::string title;
  std::function<void()> action;
};

class MenuController {
 public:
  static MenuController& shared();

  const std::vector<MenuItem>& menuItems() const { return items_; }
  void setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }
  void setTargetRect(const Rect& rect, const ViewPtr& view);
  const Rect& targetRect() const { return targetRect_; }
  std::shared_ptr<View> targetView() const { return targetView_.lock(); }
  bool isMenuVisible() const { return visible_; }
  void setMenuVisible(bool visible, bool animated = false);
  // Taps an item by title: hides the menu, runs the item. False when absent
  // or the menu is hidden.
  bool tapItem(const std::string& title);
  void reset();

 private:
  std::vector<MenuItem> items_;
  Rect targetRect_;
  std::weak_ptr<View> targetView_;
  bool visible_ = false;
};

class Pasteboard {
 public:
  static Pasteboard& general();

  std::optional<std::string> string() const { return string_; }
  void setString(const std::string& s);
  ImagePtr image() const { return image_; }
  void setImage(ImagePtr image);
  bool hasStrings() const { return string_.has_value(); }
  bool hasImages() const { return image_ != nullptr; }
  int changeCount() const { return changeCount_; }
  void clear();

 private:
  std::optional<std::string> string_;
  ImagePtr image_;
  int changeCount_ = 0;
};

}  // namespace ui
