#include "funds/FundsScreens.h"

#include "funds/MineViewController.h"
#include "platform/ui/Storyboard.h"
#include "shell/PZNavigationController.h"

namespace haldren {

void registerFundsScreens() {
  ui::Storyboard::registerStoryboard("Mine", tabStoryboard<MineViewController>());
}

}  // namespace haldren
