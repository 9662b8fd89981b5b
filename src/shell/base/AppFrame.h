#pragma once
// What the screens and views below the start-up take from it: whether a
// member is logged in, the app's window, and a new tab shell as a window's
// root. The start-up (shell/start: the application delegate and the tab
// shell) is the frame, so nothing below it includes it; the program's start
// installs it (AppDelegate::installFrame), as it registers the screens,
// never an object file that happens to be linked in.
#include <functional>
#include <memory>

#include "platform/ui/views/Window.h"

namespace haldren {

class AppFrame {
 public:
  virtual ~AppFrame() = default;

  // A member is logged in (memory only; false at start).
  virtual bool isLogin() const = 0;
  // The app's only window.
  virtual const std::shared_ptr<ui::Window>& window() const = 0;

  // The app's frame: the application delegate, made and installed on first
  // use.
  static std::shared_ptr<AppFrame> shared();
  // A new tab shell, on tab `tab`, becomes the root of `window`; without a
  // window nothing is built.
  static void becomeRoot(const std::shared_ptr<ui::Window>& window, long tab);

  // What the start-up gives, once, as the program starts.
  struct Start {
    std::function<std::shared_ptr<AppFrame>()> shared;
    std::function<void(const std::shared_ptr<ui::Window>&, long)> becomeRoot;
  };
  static void install(Start start);
};

}  // namespace haldren
