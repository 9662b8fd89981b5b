#include "chat/ChatScreens.h"

namespace haldren {

void registerChatScreens() {}

}  // namespace haldren
