#pragma once
// The tab shell: four tabs from the storyboards "SecKill", "Financing",
// "Circle" and "Mine", each a PZNavigationController with the tab's root
// screen, under the shell's own tab buttons (PZButton) in place of the
// platform's. The fourth tab reads "我的", or "更多" when the application
// delegate's login flag is off when the shell builds its view.
//
// The shell is never updated in place: a change of login state makes a new
// shell the window's root (becomeRoot).
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/views/Window.h"
#include "shell/widgets/PZButton.h"

namespace haldren {

class MainViewController : public ui::TabBarController {
 public:
  MainViewController() = default;

  // A new shell, on tab `tab`, becomes the root of `window`; without a
  // window nothing is built. The old tree goes at the end of the loop turn,
  // so a screen of it may call this from its own handler.
  static void becomeRoot(const std::shared_ptr<ui::Window>& window, long tab = 0);
  // The same from a screen: on its own window, else (it is off every
  // window) on the app's.
  static void becomeRootFromScreen(const std::shared_ptr<ui::Window>& own, long tab = 0);

  void viewDidLoad() override;

  // Selects tab `n` and gives its button the selected look, building the
  // view first when needed. Nothing happens when `n` is the number last
  // given (0 at creation); taps on the buttons do not change that number.
  void setSelectedNum(long n);
  long selectedNum() const { return selectedNum_; }

  // The action of every tab button.
  void clickAction(PZButton& sender);

  // The pictures chosen when the view was built.
  const std::vector<std::string>& imgNames() const { return imgNames_; }
  const std::vector<std::string>& onImgNames() const { return onImgNames_; }
  const std::vector<std::string>& titles() const { return titles_; }
  // The button that shows the selected look.
  const std::shared_ptr<PZButton>& button() const { return button_; }
  // The four tab buttons, by tab number (empty before the view is built).
  const std::vector<std::shared_ptr<PZButton>>& tabButtons() const { return buttons_; }

  static const std::vector<std::string>& storyboardNames();

 private:
  void setLook(PZButton& button, bool selected);

  std::vector<std::string> imgNames_, onImgNames_, titles_;
  std::vector<std::shared_ptr<PZButton>> buttons_;
  std::shared_ptr<PZButton> button_;
  long selectedNum_ = 0;
};

}  // namespace haldren
