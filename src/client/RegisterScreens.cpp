/*
 * Installs the start-up frame, then registers the screens of each subsystem in turn: account,
 * projects, funds, circle and chat.
 */
#include "client/RegisterScreens.h"

#include "account/AccountScreens.h"
#include "chat/ChatScreens.h"
#include "circle/CircleScreens.h"
#include "funds/FundsScreens.h"
#include "projects/ProjectsScreens.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

void registerScreens() {
  AppDelegate::installFrame();
  registerAccountScreens();
  registerProjectsScreens();
  registerFundsScreens();
  registerCircleScreens();
  registerChatScreens();
}

}  // namespace haldren
