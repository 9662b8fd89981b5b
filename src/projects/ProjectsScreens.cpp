#include "projects/ProjectsScreens.h"

#include "platform/ui/Storyboard.h"
#include "projects/FinancingViewController.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/SecKillController.h"
#include "shell/PZNavigationController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

void registerProjectsScreens() {
  ui::Storyboard::registerStoryboard("SecKill", tabStoryboard<SecKillController>());
  ui::Storyboard::registerStoryboard("Financing", tabStoryboard<FinancingViewController>());
  ScreenRegistry::registerClass("MyInvestmentViewController",
                                ScreenRegistry::plain<MyInvestmentViewController>());
}

}  // namespace haldren
