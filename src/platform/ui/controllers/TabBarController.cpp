/*
 * Keeps the tab screens and a selected index. setViewControllers rebuilds the bar's items and
 * platform buttons, whose taps go through tapTab, where the delegate may veto, to
 * setSelectedIndex. attachSelected swaps the selected screen's view into the container below the
 * bar. Appear and disappear steps run around that swap only when the container itself has
 * appeared. updateBottomBar hides the bar when the selected navigation stack asks for it, and the
 * bar itself is made on first use.
 */
#include "platform/ui/controllers/TabBarController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"

namespace ui {

// --- TabBarButton -------------------------------------------------------------

TabBarButton::TabBarButton(std::shared_ptr<TabBarItem> item, int index)
    : item_(std::move(item)), index_(index) {}

std::string TabBarButton::displayText() const {
  return item_ ? item_->title() : std::string();
}

std::string TabBarButton::dumpDetails() const {
  std::string s = Control::dumpDetails();
  if (item_ && item_->image()) s += " image=" + describe(item_->image());
  if (item_ && item_->badgeValue()) s += " badge=" + *item_->badgeValue();
  return s;
}

// --- TabBar ---------------------------------------------------------------------

TabBar::TabBar() {
  // Starts pinned to the bottom 49 points of the main screen, e.g. screen height 568 gives y 519.
  Rect s = Screen::main().bounds();
  setFrame({0, s.height() - 49, s.width(), 49});
}

std::shared_ptr<TabBarItem> TabBar::selectedItem() const {
  // -1, the initial value, means no selection.
  if (selected_ < 0 || selected_ >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<std::size_t>(selected_)];
}

// Only TabBarButton subviews count, so buttons a shell adds itself are never removed or moved by
// setItems or layoutSubviews.
std::vector<std::shared_ptr<TabBarButton>> TabBar::platformButtons() const {
  std::vector<std::shared_ptr<TabBarButton>> out;
  for (auto& v : subviews())
    if (auto b = std::dynamic_pointer_cast<TabBarButton>(v)) out.push_back(b);
  return out;
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items,
                      std::function<void(int)> onTap) {
  // Old platform buttons go first; other subviews of the bar stay.
  for (auto& b : platformButtons()) b->removeFromSuperview();
  items_ = std::move(items);
  // Equal widths: a 320-point bar with 4 items gives 80-point buttons at x 0, 80, 160 and 240.
  // With no items the width is 0 and the division is skipped.
  double w = items_.empty() ? 0 : bounds().width() / items_.size();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto b = std::make_shared<TabBarButton>(items_[i], static_cast<int>(i));
    b->setFrame({w * i, 0, w, bounds().height()});
    // Uses the bar's current selection, which is why setViewControllers sets the index before
    // calling setItems.
    b->setSelected(static_cast<int>(i) == selected_);
    int index = static_cast<int>(i);
    // The callback and the index are captured by value, so each button reports its own position
    // even after the items vector is replaced.
    b->addAction(ControlEvent::TouchUpInside, [onTap, index](Control&) {
      if (onTap) onTap(index);
    });
    addSubview(b);
  }
}

// An out-of-range index is stored as is, and then no button is shown selected.
void TabBar::setSelectedIndex(int index) {
  selected_ = index;
  for (auto& b : platformButtons()) b->setSelected(b->index() == index);
}

void TabBar::layoutSubviews() {
  double w = items_.empty() ? 0 : bounds().width() / items_.size();
  // Positions come from each button's stored index, so a removed platform button leaves a gap
  // rather than shifting the others.
  for (auto& b : platformButtons()) b->setFrame({w * b->index(), 0, w, bounds().height()});
}

std::string TabBar::dumpDetails() const {
  std::string s = " selected=" + std::to_string(selected_);
  if (!translucent_) s += " opaque";
  if (backgroundImage_) s += " background=" + describe(backgroundImage_);
  return s;
}

// --- TabBarController ---------------------------------------------------------------

TabBarController::TabBarController() = default;

std::shared_ptr<TabBar> TabBarController::tabBar() {
  // Made on first use, so loadView, setViewControllers and updateBottomBar all share one bar.
  if (!tabBar_) tabBar_ = std::make_shared<TabBar>();
  return tabBar_;
}

ViewControllerPtr TabBarController::selectedViewController() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(tabs_.size())) return nullptr;
  return tabs_[static_cast<std::size_t>(selected_)];
}

void TabBarController::setSelectedViewController(const ViewControllerPtr& vc) {
  auto it = std::find(tabs_.begin(), tabs_.end(), vc);
  // A screen not among the tabs is ignored.
  if (it != tabs_.end()) setSelectedIndex(static_cast<int>(it - tabs_.begin()));
}

void TabBarController::setViewControllers(std::vector<ViewControllerPtr> vcs, bool) {
  // Holds a strong reference while callbacks run, in case one of them drops the last outside
  // reference to this controller.
  auto keep = weak_from_this().lock();
  ViewControllerPtr from = selectedViewController();
  bool onScreen = appearance() == Appearance::Appeared;
  // Screens no longer in the list lose their parent link, and their release is deferred to the
  // main run loop, so a dropped screen still inside its own call is not destroyed under it.
  for (auto& old : tabs_)
    if (std::find(vcs.begin(), vcs.end(), old) == vcs.end()) {
      old->setParentDirect(nullptr);
      sys::RunLoop::main().releaseLater(old);
    }
  tabs_ = std::move(vcs);
  // Tabs are linked to this parent directly; they are kept in tabs_, not in childViewControllers.
  for (auto& vc : tabs_) vc->setParentDirect(this);
  // The old selection survives if still in range. Otherwise it becomes 0, or -1 for no tabs, e.g.
  // index 2 with 2 new tabs becomes 0.
  if (selected_ < 0 || selected_ >= static_cast<int>(tabs_.size()))
    selected_ = tabs_.empty() ? -1 : 0;
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (auto& vc : tabs_) items.push_back(vc->tabBarItem());
  // The bar's callback holds only a weak handle, so it does not keep the controller alive, and a
  // tap after its destruction does nothing.
  Weak<TabBarController> weak(this);
  tabBar()->setSelectedIndex(selected_);
  tabBar()->setItems(std::move(items), [weak](int i) {
    if (auto* t = weak.get()) t->tapTab(i);
  });
  ViewControllerPtr to = selectedViewController();
  // Steps run only when the selected screen changes identity: the old screen disappears before the
  // views swap, and the new one appears after.
  if (onScreen && from && from != to) from->runAppearance(false, false);
  if (isViewLoaded()) attachSelected();
  if (onScreen && to && from != to) to->runAppearance(true, false);
  updateBottomBar();
}

void TabBarController::setSelectedIndex(int index) {
  // Out-of-range indices and the already selected index are no-ops, so no appear steps run for
  // them.
  if (index < 0 || index >= static_cast<int>(tabs_.size()) || index == selected_) return;
  auto keep = weak_from_this().lock();
  ViewControllerPtr from = selectedViewController();
  selected_ = index;
  ViewControllerPtr to = selectedViewController();
  tabBar()->setSelectedIndex(index);
  bool onScreen = appearance() == Appearance::Appeared;
  // The will-steps of both screens run before the views swap, and the did-steps after it,
  // mirroring presentation.
  if (onScreen && from) from->beginAppearanceTransition(false, false);
  if (onScreen) to->beginAppearanceTransition(true, false);
  if (isViewLoaded()) attachSelected();
  if (onScreen && from) from->endAppearanceTransition();
  if (onScreen) to->endAppearanceTransition();
  updateBottomBar();
}

void TabBarController::tapTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  auto keep = weak_from_this().lock();
  ViewControllerPtr vc = tabs_[static_cast<std::size_t>(index)];
  // A delegate that returns false stops the tap before anything changes, and didSelect is then not
  // sent.
  if (auto* d = delegate_.get())
    if (!d->shouldSelectViewController(*this, *vc)) return;
  // Re-tapping the selected tab pops a navigation stack to its root, animated. For other screens
  // it changes nothing, but the delegate is still told.
  if (index == selected_) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc))
      nav->popToRootViewController(true);
  } else {
    setSelectedIndex(index);
  }
  if (auto* d = delegate_.get()) d->didSelectViewController(*this, *vc);
}

void TabBarController::updateBottomBar() {
  auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
  // A selected screen that is not a navigation controller, or no selection at all, shows the bar.
  tabBar()->setHidden(nav && nav->wantsBottomBarHidden());
}

void TabBarController::loadView() {
  // A full-screen container with the bar along its bottom edge and the selected screen's view
  // beneath it.
  setView(std::make_shared<View>(Screen::main().bounds()));
  Rect b = view()->bounds();
  tabBar()->setFrame({0, b.height() - 49, b.width(), 49});
  view()->addSubview(tabBar());
  attachSelected();
}

void TabBarController::attachSelected() {
  if (!isViewLoaded()) return;
  auto v = view();
  auto sel = selectedViewController();
  // Takes off the views of unselected tabs that still sit directly in the container.
  for (auto& vc : tabs_)
    if (vc != sel && vc->isViewLoaded() && vc->view()->superviewRaw() == v.get())
      vc->view()->removeFromSuperview();
  if (sel) {
    auto sv = sel->view();
    // Only a view not yet in the container is inserted and framed, so an attached view keeps its
    // frame across calls.
    if (sv->superviewRaw() != v.get()) {
      // Inserted below the bar so the bar is drawn over the content.
      v->insertSubviewBelow(sv, tabBar());
      Rect b = v->bounds();
      // An opaque visible bar shortens the content, e.g. 568 becomes 519. Under a translucent bar
      // the content runs full height and gets scroll insets from adjustScrollViewInsets instead.
      if (!tabBar()->isTranslucent() && !tabBar()->isHidden()) b.size.height -= 49;
      sv->setFrame(b);
    }
  }
}

std::vector<ViewControllerPtr> TabBarController::appearanceChildren() const {
  auto sel = selectedViewController();
  // Only the selected screen shares the container's appear steps; unselected tabs get none when
  // the container appears.
  if (!sel) return {};
  return {sel};
}

void TabBarController::containerLayout() {
  if (!isViewLoaded()) return;
  Rect b = view()->bounds();
  // Re-pins the bar to the new bounds; the content view's frame is not touched here.
  tabBar()->setFrame({0, b.height() - 49, b.width(), 49});
}

}  // namespace ui
