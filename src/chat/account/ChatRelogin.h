#pragma once
// The chat's way back in after the IM service refused the login the device
// kept from an earlier run (the service's store was made afresh, or the
// session ended there): the chat logs in again from the member's platform
// session, as the app's own login does. When that is refused too, the chat
// stays logged out and the member is told, with the chat's text for the
// refusal, in a notice on the screen showing.
namespace haldren {

class ChatRelogin {
 public:
  // Installs the way back for every IM client of the process.
  static void install();
};

}  // namespace haldren
