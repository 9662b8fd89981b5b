#pragma once
// A screen. Its view is loaded on first use (loadView, then viewDidLoad).
// The appear steps (will/did appear, will/did disappear) run when it comes
// on screen or leaves it: becoming the window's root, push and pop, a tab
// switch, a modal presentation and its dismissal. Both the will and the did
// step run before the action that caused them returns.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/views/Responder.h"
#include "platform/ui/views/View.h"

namespace ui {

class NavigationController;
class NavigationItem;
class ScrollView;
class TabBarController;
class TabBarItem;
class ViewController;
using ViewControllerPtr = std::shared_ptr<ViewController>;

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
enum class ModalPresentationStyle {
  FullScreen,
  PageSheet,
  FormSheet,
  CurrentContext,
  OverFullScreen
};
enum class StatusBarStyle { Default, LightContent };

class ViewController : public Responder {
 public:
  ViewController();
  ~ViewController() override;

  // The view, loaded on first use.
  ViewPtr view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // Replaces the view (for loadView overrides, or before loading).
  void setView(const ViewPtr& view);
  // Loads the view now if it is not loaded (the platform's loadViewIfNeeded).
  void loadViewIfNeeded() { view(); }

  // Steps that subclasses override (call the base first).
  virtual void loadView();  // default: a plain view of the main screen's bounds
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  virtual void awakeFromNib() {}

  // Where the controller is on the appear path.
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  Appearance appearance() const { return appearance_; }
  bool isOnScreen() const { return appearance_ == Appearance::Appeared; }
  int appearCount() const { return appearCount_; }  // did-appear steps so far

  // The title; also the navigation item's title when that has none.
  const std::string& title() const { return title_; }
  virtual void setTitle(const std::string& title);
  std::shared_ptr<NavigationItem> navigationItem();
  std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item);
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool h) { hidesBottomBarWhenPushed_ = h; }
  // On (the default), the scroll view that is this screen's view or the first
  // subview of it gets the bars it lies under as content and indicator
  // insets: 64 points on top under a visible translucent navigation bar, 49
  // at the bottom over a visible translucent tab bar (only the edges in
  // edgesForExtendedLayout extend under bars). Applied at each layout pass as
  // a change to the insets it set before, so insets of the screen's own
  // (refresh header, load-more footer) stay; a scroll view at its top stays
  // at its top. Turning it off takes back what it added.
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool a);
  // Brings the adjustment up to date (the layout pass and the containers call it).
  void adjustScrollViewInsets();
  unsigned edgesForExtendedLayout() const { return edges_; }  // bits: 1 top 2 left 4 bottom 8 right
  void setEdgesForExtendedLayout(unsigned e) { edges_ = e; }
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool e, bool /*animated*/ = false) { editing_ = e; }
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  virtual bool prefersStatusBarHidden() const { return false; }

  // Containment.
  std::shared_ptr<ViewController> parentViewController() const;
  const std::vector<ViewControllerPtr>& childViewControllers() const { return children_; }
  void addChildViewController(const ViewControllerPtr& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

  // The nearest navigation and tab-bar controllers up the parent chain.
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;

  // Modal presentation. The presented screen covers the window; its
  // presenter is the outermost container of the calling screen (the window's
  // root, or the screen presented last). A container that already presents
  // something presents nothing more. The completion runs before the call
  // returns.
  void presentViewController(const ViewControllerPtr& vc, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this screen presented (and everything above it), or,
  // when it presented nothing, this screen itself.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParentViewController() const { return movingTo_; }
  bool isMovingFromParentViewController() const { return movingFrom_; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }

  // The storyboard and identifier it was made from, if any.
  const std::string& storyboardName() const { return storyboardName_; }
  void setStoryboardName(const std::string& n) { storyboardName_ = n; }

  std::shared_ptr<Responder> nextResponder() const override;

  // The appear machinery, for containers (navigation, tab bar, window).
  // Moves this controller (and the children a container forwards to) to
  // appearing/appeared or disappearing/disappeared, running each step once.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  // Both steps at once.
  void runAppearance(bool appearing, bool animated);
  // The children that share this controller's appearance: a navigation
  // controller's top, a tab controller's selected screen, a plain
  // controller's children.
  virtual std::vector<ViewControllerPtr> appearanceChildren() const { return children_; }
  // Hooks for containers when their view loads or lays out.
  virtual void containerLayout() {}
  void setParentDirect(ViewController* p) { parent_ = p; }
  void setPresentingDirect(ViewController* p) { presenting_ = p; }
  void setBeingPresented(bool b) { beingPresented_ = b; }
  void setMovingTo(bool b) { movingTo_ = b; }
  void setMovingFrom(bool b) { movingFrom_ = b; }

 protected:
  // The frame the content view gets when it is laid out by its container.
  friend class Window;
  friend class NavigationController;
  friend class TabBarController;
  void setPresentedDirect(const ViewControllerPtr& vc) { presented_ = vc; }
  ViewController* outermost();

 private:
  static void dismissAbove(ViewController* base, bool animated);
  ViewPtr view_;
  bool loadingView_ = false;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  bool hidesBottomBarWhenPushed_ = false;
  bool adjustsInsets_ = true;
  EdgeInsets adjustedInsets_;  // what the adjustment added, and to which view
  std::weak_ptr<ScrollView> adjustedScroll_;
  unsigned edges_ = 15;
  bool editing_ = false;
  Weak<ViewController> parent_;
  std::vector<ViewControllerPtr> children_;
  ViewControllerPtr presented_;
  Weak<ViewController> presenting_;
  bool beingPresented_ = false, beingDismissed_ = false, movingTo_ = false, movingFrom_ = false;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  Appearance appearance_ = Appearance::Disappeared;
  int appearCount_ = 0;
  std::string storyboardName_;
};

}  // namespace ui
