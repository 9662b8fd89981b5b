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

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "shell/base/BaseViewController.h"
#include "shell/widgets/BaseButton.h"
#include "shell/widgets/SettingImageView.h"

namespace haldren {

class AccountFormController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  void touchesBegan(const std::vector<ui::Touch>& touches) override;
  // The return key closes the keyboard of the field that returns (the
  // screen is the delegate of its plain fields).
  bool textFieldShouldReturn(ui::TextField& field) override;

  const std::shared_ptr<ui::Label>& alertLabel() const { return alertLabel_; }

  // The screen a road opened from elsewhere returns to.
  void setOpener(std::weak_ptr<ui::ViewController> opener) {
    opener_ = std::move(opener);
    openerKnown_ = true;
  }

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
  // The first screen of a road remembers the screen under it, once (called
  // when it appears, and before it opens the road's next screen).
  void rememberOpener();
  const std::weak_ptr<ui::ViewController>& opener() const { return opener_; }
  // Ends the road: on the opener (`toOpener`) or on the root of the stack.
  void endRoad(bool toOpener);
  // The number row (74 points below the top, its field tagged 100) and the
  // code row under it (tag 200), both on the number pad, with the get-code
  // button "获取验证码" at the right end of the code row.
  struct CodeRows {
    std::shared_ptr<SettingImageView> numberRow;
    std::shared_ptr<SettingImageView> codeRow;
    std::shared_ptr<BaseButton> codeButton;
  };
  CodeRows addCodeRows(const std::string& numberPlaceholder, const std::string& codePlaceholder);
  // The availability icon (30-point square, hidden) and the small grey
  // spinner at the right end of `row`.
  void addAvailabilityViews(SettingImageView& row, std::shared_ptr<ui::ImageView>& icon,
                            std::shared_ptr<ui::ActivityIndicatorView>& indicator);

  // The row "认证号码" with the stored `username` in grey 14-point type,
  // 74 points below the top.
  std::shared_ptr<SettingImageView> addNumberLabelRow();
  // While a command is out: `button` takes no taps and `spinner` runs.
  static void showSending(ui::View& button, ui::ActivityIndicatorView& spinner, bool sending);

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
  bool openerKnown_ = false;
};

}  // namespace haldren
