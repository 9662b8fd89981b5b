#pragma once
// The window: a view at the top of the tree that holds the root screen and
// the screens presented over it. Replacing the root from inside the old tree
// (a button handler of the old root) is safe: the old tree is released at the
// end of the loop turn, never under the running handler.
#include <memory>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"

namespace ui {

class Window : public View {
 public:
  Window();  // the main screen's bounds
  explicit Window(const Rect& frame);
  ~Window() override;

  ViewControllerPtr rootViewController() const { return root_; }
  void setRootViewController(const ViewControllerPtr& vc);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  double windowLevel() const { return level_; }
  void setWindowLevel(double l) { level_ = l; }

  // The screen on top: the last presented screen, else the root.
  ViewControllerPtr topViewController() const;
  // Screens presented over the root, bottom first.
  std::vector<ViewControllerPtr> presentedChain() const;

  std::shared_ptr<Window> window() const override;
  void setHidden(bool hidden) override;
  std::shared_ptr<Responder> nextResponder() const override;

  // Internal: modal presentation puts the presented screen's view here.
  void attachPresented(const ViewControllerPtr& vc);
  void detachPresented(const ViewControllerPtr& vc);
  // Runs a layout pass over the whole tree (the driver calls it before it
  // reads the screen; it also runs once per loop turn when asked for).
  void layoutTree();
  void scheduleLayout();

 private:
  ViewControllerPtr root_;
  double level_ = 0;
  bool layoutScheduled_ = false;
};

}  // namespace ui
