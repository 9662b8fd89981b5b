#include "client/RegisterScreens.h"

#include "account/AccountScreens.h"
#include "chat/ChatScreens.h"
#include "circle/CircleScreens.h"
#include "funds/FundsScreens.h"
#include "projects/ProjectsScreens.h"

namespace haldren {

void registerScreens() {
  registerAccountScreens();
  registerProjectsScreens();
  registerFundsScreens();
  registerCircleScreens();
  registerChatScreens();
}

}  // namespace haldren
