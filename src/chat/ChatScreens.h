#pragma once
// Registers the chat's screens by class name (after the circle's, replacing
// its stand-ins).
namespace haldren {

void registerChatScreens();

}  // namespace haldren
