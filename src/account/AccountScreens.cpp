#include "account/AccountScreens.h"

#include "account/LoginViewController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

void registerAccountScreens() {
  ScreenRegistry::registerClass("LoginViewController",
                                ScreenRegistry::plain<LoginViewController>());
}

}  // namespace haldren
