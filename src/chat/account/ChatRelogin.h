#pragma once
// The chat's way back in after the IM service refused the member's login:
// the one the device kept from an earlier run (the service's store was made
// afresh, or the session ended there), or the session of this run (another
// device's login pushed it out): the chat logs in again from the member's
// platform session, as the app's own login does. When a kept login's is
// refused too, the chat stays logged out and the member is told, with the
// chat's text for the refusal, in a notice on the screen showing; when the
// session of this run could not be made again, what he sends fails as the
// screens show a failed send.
namespace haldren {

class ChatRelogin {
 public:
  // Installs the way back for every IM client of the process.
  static void install();
};

}  // namespace haldren
