#pragma once
// What the account forms share: the red fading alert label near the bottom
// of the screen, the 80-point activity indicator over the middle, closing
// the keyboard on a touch outside the fields, and the end of a road that
// returns to the screen that opened it.
//
// A road that ends "on its opener" pops to the screen that stood under its
// first screen when that screen first appeared. The opener is remembered
// weakly: when it is no longer on the stack (or the road was opened as the
// root), the road ends on the root, never outside the stack.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shell/BaseViewController.h"

namespace haldren {

class AccountFormController : public BaseViewController {
 public:
  void touchesBegan(const std::vector<ui::Touch>& touches) override;

  const std::shared_ptr<ui::Label>& alertLabel() const { return alertLabel_; }

  // The screen a road opened from elsewhere returns to.
  void setOpener(std::weak_ptr<ui::ViewController> opener) { opener_ = std::move(opener); }

  // The screen under `screen` on its navigation stack, or nothing.
  static std::weak_ptr<ui::ViewController> screenUnder(const ui::ViewController& screen);
  // Pops `navigation` to `opener` when it is still on the stack, else to the
  // root.
  static void popToOpener(const std::shared_ptr<ui::NavigationController>& navigation,
                          const std::weak_ptr<ui::ViewController>& opener);

 protected:
  // The label at x = 50·W/375, y = 515·H/667, W − 100·W/375 wide, 20·H/667
  // high (W, H: the screen's size).
  void addAlertLabel();
  // Puts `message` into the alert label: in over one second, out over the next.
  void showMessage(const std::string& message);
  // The black, rounded 80-point spinner in the middle, stopped and hidden.
  std::shared_ptr<ui::ActivityIndicatorView> addSpinner();
  // Ends the road: on the opener (`toOpener`) or on the root of the stack.
  void endRoad(bool toOpener);
  // A screen pushed on top of this one shows the back button "返回".
  void useBackTitle();
  // Every field of the screen gives up the keyboard.
  void closeKeyboard();

  // Shows a one-button alert with an empty message; `clicked` runs when its
  // button is tapped (nothing when empty).
  void showButtonAlert(const std::string& title, const std::string& message,
                       const std::string& button, std::function<void()> clicked = {});

 private:
  std::shared_ptr<ui::Label> alertLabel_;
  std::weak_ptr<ui::ViewController> opener_;
};

}  // namespace haldren
