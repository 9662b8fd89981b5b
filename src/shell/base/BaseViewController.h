#pragma once
// The base screen of almost every screen of the client: a light grey
// background, a centred loading tip, and the routing of opened push messages.
//
// Each time a base screen is about to appear it registers for the in-app
// notification "goToMessageVC" (one registration per screen, however often it
// appears). When the notification comes, every registered base screen, not
// only the visible one, withdraws its registration and routes on its own
// navigation controller by the payload's `type`:
//   1  pushes a new AddressBookViewController   (not while a screen of that
//   2  pushes a new MyFansViewController          class is on a stack)
//   3  makes a new tab shell with tab 1 selected the root of this screen's
//      window (a screen without a window does nothing)
//   5  pushes a new MyInvestmentViewController  (same guard)
//   anything else: nothing.
// The push targets are created through ScreenRegistry by class name; each
// writes its class name under `showController` when its view loads and the
// empty text when it is destroyed (kept for readers of the key; the guard
// looks at the stacks, as one key cannot serve three screens).
//
// Screens that must never route override viewWillAppear and call
// ui::ViewController::viewWillAppear instead of this class's.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/View.h"

namespace haldren {

inline constexpr const char* kGoToMessageVC = "goToMessageVC";
inline constexpr const char* kShowControllerKey = "showController";

class BaseViewController : public ui::ViewController {
 public:
  BaseViewController() = default;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The routing of one "goToMessageVC" notification.
  virtual void goToMessageVC(const sys::Notification& notification);

  // YES adds the loading tip on top of the view (built on first use), NO
  // removes it when it is shown.
  void showLoading(bool show);
  // The tip, once built.
  const ui::ViewPtr& tipView() const { return tipView_; }

  // White 0.98, the background of every base screen.
  static ui::Color backgroundColor() { return ui::Color::white(0.98); }
  // The class a push route of `type` pushes (types 1, 2 and 5).
  static std::optional<std::string> pushTargetForType(long long type);

 private:
  // Pushes a new `target` on this screen's stack unless one is open; the
  // contacts screen, for a visitor, is the login screen.
  void pushTarget(std::string target);
  void buildTipView();
  ui::ViewPtr tipView_;
};

}  // namespace haldren
