#pragma once
// Registers the chat's screens by class name (after the circle's, replacing
// its stand-ins), and the chat's way back in after the IM service refused a
// kept login (ChatRelogin).
namespace haldren {

void registerChatScreens();

}  // namespace haldren
