#pragma once
// Navigation: a stack of screens under a bar that shows the top screen's
// navigation item (title or title view, left and right items, and a back
// button titled after the screen below unless hidden or replaced).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/text/Label.h"

namespace ui {

class NavigationBar;

class NavigationItem : public Object {
 public:
  NavigationItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(const std::string& t);
  const ViewPtr& titleView() const { return titleView_; }
  void setTitleView(ViewPtr v);
  const std::string& prompt() const { return prompt_; }
  void setPrompt(const std::string& p) { prompt_ = p; }

  BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false);
  const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);
  BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false);
  const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);
  // The item shown as the back button of the screen above this one.
  BarButtonItemPtr backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(BarButtonItemPtr item);
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool h, bool animated = false);
  bool leftItemsSupplementBackButton() const { return supplementBack_; }
  void setLeftItemsSupplementBackButton(bool s) { supplementBack_ = s; }

  // Internal: the bar redraws when an item it shows changes.
  void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

 private:
  void changed() {
    if (onChange_) onChange_();
  }
  std::string title_, prompt_;
  ViewPtr titleView_;
  std::vector<BarButtonItemPtr> left_, right_;
  BarButtonItemPtr back_;
  bool hidesBack_ = false, supplementBack_ = false;
  std::function<void()> onChange_;
};

enum class BarStyle { Default, Black };
enum class BarMetrics { Default, Compact };

// The bar: 44 points high under the 20-point status bar. Its subviews are
// built from the top item: a back button (kind "UINavigationItemButtonView"
// is not used; the back button is a NavigationButton whose item is the back
// item), the left items, the title (a Label, or the title view), the right
// items.
class NavigationBar : public View {
 public:
  NavigationBar();

  // A translucent bar lets the screen under it start at the top of the
  // window; an opaque one puts the screen below it. A change lays the
  // screen shown out again at once (the navigation controller listens).
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t);
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle s) { barStyle_ = s; }
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c) { barTint_ = std::move(c); }
  // Title text attributes: colour and font.
  const std::optional<Color>& titleColor() const { return titleColor_; }
  void setTitleColor(std::optional<Color> c);
  const std::optional<Font>& titleFont() const { return titleFont_; }
  void setTitleFont(std::optional<Font> f);
  ImagePtr backgroundImage(BarMetrics m = BarMetrics::Default) const;
  void setBackgroundImage(ImagePtr image, BarMetrics m = BarMetrics::Default);
  const ImagePtr& shadowImage() const { return shadowImage_; }
  void setShadowImage(ImagePtr i) { shadowImage_ = std::move(i); }
  const ImagePtr& backIndicatorImage() const { return backIndicator_; }
  void setBackIndicatorImage(ImagePtr i) { backIndicator_ = std::move(i); }

  // What the bar shows now.
  std::shared_ptr<NavigationItem> topItem() const { return top_.lock(); }
  std::shared_ptr<NavigationItem> backItem() const { return back_.lock(); }
  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<Button> backButton() const { return backButton_; }
  // The title the back button shows (empty when there is none).
  std::string backButtonTitle() const;

  // Internal: the navigation controller sets the items and the back action.
  void setItems(const std::shared_ptr<NavigationItem>& top,
                const std::shared_ptr<NavigationItem>& back, const std::string& backTitleFallback,
                std::function<void()> backAction);
  void rebuild();
  void layoutSubviews() override;
  std::string dumpDetails() const override;
  // Internal: the navigation controller's relayout on a translucency change.
  void setOnTranslucencyChange(std::function<void()> action) {
    onTranslucencyChange_ = std::move(action);
  }

 private:
  bool translucent_ = true;
  std::function<void()> onTranslucencyChange_;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTint_, titleColor_;
  std::optional<Font> titleFont_;
  ImagePtr background_, backgroundCompact_, shadowImage_, backIndicator_;
  std::weak_ptr<NavigationItem> top_, back_;
  std::string backTitleFallback_;
  std::function<void()> backAction_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Button> backButton_;
  std::vector<ViewPtr> itemViews_;
};

// A pan that starts at the screen's left edge: the navigation controller's
// back swipe.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  using PanGestureRecognizer::PanGestureRecognizer;
  std::string kind() const override { return "ScreenEdgePan"; }
};

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
  virtual void didShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
};

class NavigationController : public ViewController {
 public:
  NavigationController();
  explicit NavigationController(const ViewControllerPtr& root);

  const std::vector<ViewControllerPtr>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<ViewControllerPtr> vcs, bool animated = false);
  ViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The top of the stack, or what it presents.
  ViewControllerPtr visibleViewController() const;
  ViewControllerPtr rootViewController() const { return stack_.empty() ? nullptr : stack_.front(); }

  // Loads the pushed screen's view at once. Pushing a screen already in a
  // stack does nothing. The bar's translucency is kept per screen: a pop
  // gives the bar back the translucency it had when the screen now on top
  // was covered, so a screen that changes the bar puts it back when it goes.
  virtual void pushViewController(const ViewControllerPtr& vc, bool animated);
  // The popped screens leave at the end of the loop turn. Popping the root
  // does nothing (returns nullptr / empty).
  virtual ViewControllerPtr popViewController(bool animated);
  virtual std::vector<ViewControllerPtr> popToViewController(const ViewControllerPtr& vc,
                                                             bool animated);
  virtual std::vector<ViewControllerPtr> popToRootViewController(bool animated);

  std::shared_ptr<NavigationBar> navigationBar();
  // The back swipe: an edge pan on the controller's view that pops the top
  // screen when it ends, if it is enabled, the stack holds more than the root
  // and its delegate lets it begin. Screens turn it off or set its delegate.
  const std::shared_ptr<ScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer();

  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool h, bool /*animated*/ = false) { toolbarHidden_ = h; }

  Weak<NavigationControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<NavigationControllerDelegate> d) { delegate_ = std::move(d); }

  // Whether the screens on the stack ask the tab bar to hide: any screen
  // above the root with hidesBottomBarWhenPushed.
  bool wantsBottomBarHidden() const;

  void loadView() override;
  std::vector<ViewControllerPtr> appearanceChildren() const override;
  void containerLayout() override;

 private:
  void show(const ViewControllerPtr& from, const ViewControllerPtr& to, bool animated);
  void attachTop();
  void refreshBar();
  void updateTabBar();
  Rect contentFrame(const ViewControllerPtr& vc) const;
  // The top screen's view framed again for the bar (its translucency changed).
  void relayoutTop();
  // Before showing `to` by a pop: the bar as it was when `to` was covered.
  void restoreBar(const ViewControllerPtr& to);

  std::vector<ViewControllerPtr> stack_;
  // Per screen covered by a push: the bar's translucency at that moment.
  std::map<const ViewController*, bool> barWhenCovered_;
  std::shared_ptr<ScreenEdgePanGestureRecognizer> backSwipe_;
  std::shared_ptr<NavigationBar> bar_;
  // The screen view attachTop put under the bar.
  std::weak_ptr<View> attached_;
  bool barHidden_ = false;
  bool toolbarHidden_ = true;
  Weak<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
