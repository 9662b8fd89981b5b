/*
 * Manages the top of the view tree: the window is its own window, ends the responder chain, and
 * holds a root controller plus the screens presented over it. Replacing the root wraps the view
 * swap in appearance transitions for the old top screen and the new root, then hands the old root
 * to the run loop to release later. Showing the window runs appearance on the top screen and an
 * immediate layout pass. scheduleLayout folds repeated requests into one posted layoutTree per
 * loop turn through layoutScheduled_.
 */
#include "platform/ui/views/Window.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Screen.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {
  // A window is its own window, so windowRaw() on it is non-null from construction and
  // setWindowDirect propagates it to the subtree.
  setWindowDirect(this);
  // Calls the base setter directly, so no appearance callbacks or layout run while the window is
  // being built.
  View::setHidden(true);  // until made visible
}

Window::~Window() = default;

std::shared_ptr<Window> Window::window() const {
  return std::const_pointer_cast<Window>(self<const Window>());
}

std::shared_ptr<Responder> Window::nextResponder() const {
  return nullptr;
}

std::vector<ViewControllerPtr> Window::presentedChain() const {
  std::vector<ViewControllerPtr> chain;
  if (!root_) return chain;
  for (auto p = root_->presentedViewController(); p; p = p->presentedViewController()) {
    // Stops when a controller reports itself as presented again, so a self-presenting controller
    // cannot loop forever.
    if (!chain.empty() && chain.back() == p) break;
    chain.push_back(p);
  }
  return chain;
}

ViewControllerPtr Window::topViewController() const {
  auto chain = presentedChain();
  // With a root R presenting A which presents B, the chain is [A, B] and the top is B; with
  // nothing presented it is R.
  return chain.empty() ? root_ : chain.back();
}

void Window::setRootViewController(const ViewControllerPtr& vc) {
  if (vc == root_) return;
  // Holds the window alive while the appearance hooks and view moves below run code that could
  // drop its last owner.
  auto keepSelf = weak_from_this().lock();
  ViewControllerPtr old = root_;
  ViewControllerPtr oldTop = topViewController();
  bool visible = !isHidden();
  // The old top is taken before root_ changes, so it still reflects the old root's presented
  // chain.
  if (visible && oldTop) oldTop->beginAppearanceTransition(false, false);
  root_ = vc;
  if (vc) {
    // Loads the new root's view before its appearance transition begins.
    vc->view();
    if (visible) vc->beginAppearanceTransition(true, false);
  }
  if (old) {
    // Walks the old root's presented chain the same way presentedChain does; it cannot call it
    // because root_ already points at the new controller.
    for (auto& p : [&] {
           std::vector<ViewControllerPtr> chain;
           for (auto q = old->presentedViewController(); q; q = q->presentedViewController()) {
             if (!chain.empty() && chain.back() == q) break;
             chain.push_back(q);
           }
           return chain;
         }())
      if (p->isViewLoaded()) p->view()->removeFromSuperview();
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
  }
  if (vc) {
    auto v = vc->view();
    v->setFrame(bounds());
    // Index 0 keeps the root's view below any presented screens, which attachPresented adds on
    // top.
    insertSubview(v, 0);
  }
  if (visible && oldTop) oldTop->endAppearanceTransition();
  if (visible && vc) vc->endAppearanceTransition();
  // The old tree goes at the end of the loop turn, never under a running
  // handler of its own.
  if (old) sys::RunLoop::main().releaseLater(old);
}

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  setHidden(false);
}

void Window::makeKeyWindow() {
  auto self = this->self<Window>();
  Application::shared().addWindow(self);
  Application::shared().setKeyWindow(self);
}

bool Window::isKeyWindow() const {
  return Application::shared().keyWindow().get() == this;
}

void Window::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  View::setHidden(hidden);
  // Showing runs the top screen's appear callbacks and hiding its disappear ones; the early return
  // above stops them from running twice for one state.
  if (auto top = topViewController()) top->runAppearance(!hidden, false);
  if (!hidden) layoutTree();
}

void Window::attachPresented(const ViewControllerPtr& vc) {
  auto v = vc->view();
  v->setFrame(bounds());
  addSubview(v);
}

void Window::detachPresented(const ViewControllerPtr& vc) {
  // Removes the view only while it still sits directly under this window, leaving it alone if it
  // was moved elsewhere.
  if (vc->isViewLoaded() && vc->view()->superviewRaw() == this) vc->view()->removeFromSuperview();
}

void Window::layoutTree() {
  // Clearing the flag before laying out lets layout code that asks for layout again get a fresh
  // pass posted.
  layoutScheduled_ = false;
  layoutIfNeeded();
}

void Window::scheduleLayout() {
  if (layoutScheduled_) return;
  // A window that no shared_ptr owns cannot be kept alive by the posted task, so nothing is
  // posted.
  if (weak_from_this().expired()) return;
  layoutScheduled_ = true;
  // Laying out runs the screens' own layout code, which may replace the root.
  sys::RunLoop::main().post(whileAlive(this, keepAlive, [this] { layoutTree(); }));
}

}  // namespace ui
