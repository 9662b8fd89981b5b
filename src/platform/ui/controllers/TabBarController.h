#pragma once
// Tabs: a tab-bar controller shows its selected screen over a 49-point tab
// bar. The bar holds the platform's own tab buttons (kind "UITabBarButton"),
// one per screen, made when the screens are set; a shell may remove them and
// put its own buttons on the bar.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Control.h"

namespace ui {

class TabBarItem : public Object {
 public:
  TabBarItem() = default;
  TabBarItem(std::string title, ImagePtr image, ImagePtr selectedImage = nullptr)
      : title_(std::move(title)),
        image_(std::move(image)),
        selectedImage_(std::move(selectedImage)) {}

  const std::string& title() const { return title_; }
  void setTitle(const std::string& t) { title_ = t; }
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr i) { image_ = std::move(i); }
  const ImagePtr& selectedImage() const { return selectedImage_; }
  void setSelectedImage(ImagePtr i) { selectedImage_ = std::move(i); }
  const std::optional<std::string>& badgeValue() const { return badge_; }
  void setBadgeValue(std::optional<std::string> b) { badge_ = std::move(b); }
  long tag() const { return tag_; }
  void setTag(long t) { tag_ = t; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  const std::optional<Color>& titleColor() const { return titleColor_; }
  void setTitleColor(std::optional<Color> c) { titleColor_ = std::move(c); }
  const std::optional<Color>& selectedTitleColor() const { return selectedTitleColor_; }
  void setSelectedTitleColor(std::optional<Color> c) { selectedTitleColor_ = std::move(c); }
  Point titlePositionAdjustment() const { return titleOffset_; }
  void setTitlePositionAdjustment(Point p) { titleOffset_ = p; }

 private:
  std::string title_;
  ImagePtr image_, selectedImage_;
  std::optional<std::string> badge_;
  long tag_ = 0;
  bool enabled_ = true;
  std::optional<Color> titleColor_, selectedTitleColor_;
  Point titleOffset_;
};

// The platform's own button for one tab.
class TabBarButton : public Control {
 public:
  TabBarButton(std::shared_ptr<TabBarItem> item, int index);
  std::string className() const override { return "UITabBarButton"; }
  std::shared_ptr<TabBarItem> item() const { return item_; }
  int index() const { return index_; }
  std::string displayText() const override;
  std::string dumpDetails() const override;

 private:
  std::shared_ptr<TabBarItem> item_;
  int index_;
};

class TabBar : public View {
 public:
  TabBar();

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  std::shared_ptr<TabBarItem> selectedItem() const;
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c) { barTint_ = std::move(c); }
  const std::optional<Color>& selectedImageTintColor() const { return selectedTint_; }
  void setSelectedImageTintColor(std::optional<Color> c) { selectedTint_ = std::move(c); }
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr i) { backgroundImage_ = std::move(i); }
  const ImagePtr& selectionIndicatorImage() const { return selectionIndicator_; }
  void setSelectionIndicatorImage(ImagePtr i) { selectionIndicator_ = std::move(i); }
  const ImagePtr& shadowImage() const { return shadowImage_; }
  void setShadowImage(ImagePtr i) { shadowImage_ = std::move(i); }

  // The platform's tab buttons still on the bar.
  std::vector<std::shared_ptr<TabBarButton>> platformButtons() const;

  // Internal: the controller sets the items (remaking the platform buttons)
  // and the selection.
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items, std::function<void(int)> onTap);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  void layoutSubviews() override;
  std::string dumpDetails() const override;

 private:
  std::vector<std::shared_ptr<TabBarItem>> items_;
  int selected_ = -1;
  bool translucent_ = true;
  std::optional<Color> barTint_, selectedTint_;
  ImagePtr backgroundImage_, selectionIndicator_, shadowImage_;
};

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool shouldSelectViewController(TabBarController&, ViewController&) { return true; }
  virtual void didSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
 public:
  TabBarController();

  const std::vector<ViewControllerPtr>& viewControllers() const { return tabs_; }
  virtual void setViewControllers(std::vector<ViewControllerPtr> vcs, bool animated = false);
  int selectedIndex() const { return selected_; }
  // Switches tabs: the old tab's screen disappears, the new one appears.
  virtual void setSelectedIndex(int index);
  ViewControllerPtr selectedViewController() const;
  void setSelectedViewController(const ViewControllerPtr& vc);

  std::shared_ptr<TabBar> tabBar();

  Weak<TabBarControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<TabBarControllerDelegate> d) { delegate_ = std::move(d); }

  // A tap on platform tab button `index`: asks the delegate, selects, tells
  // the delegate. Tapping the selected tab of a navigation stack pops it to
  // its root.
  void tapTab(int index);

  // Navigation stacks hide and show the bar through this.
  void updateBottomBar();

  void loadView() override;
  std::vector<ViewControllerPtr> appearanceChildren() const override;
  void containerLayout() override;

 private:
  void attachSelected();
  std::vector<ViewControllerPtr> tabs_;
  int selected_ = -1;
  std::shared_ptr<TabBar> tabBar_;
  Weak<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
