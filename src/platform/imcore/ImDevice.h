#pragma once
#include <string>

#include "platform/imwire/ChatRecords.h"

namespace services {

// A device connected to the service in process: a client that receives what
// is sent to the member logged in on it.
class ImDevice {
 public:
  virtual ~ImDevice() = default;
  // The member logged in on the device, empty when none.
  virtual std::string deviceUser() const = 0;
  // A message for deviceUser() (a copy of its own; never the sender's
  // object). Called on the main loop, possibly inside the sender's call: the
  // device keeps the message at once and tells its listeners on a later turn.
  // False when the device could not keep it (its history refused it): the
  // message then waits at the service as for a device that is away, and
  // the device asks for it again (ImServer::deliverWaiting).
  virtual bool deliver(const ChatMessage& message) = 0;
  // A group the member belongs to (or belonged to) changed.
  virtual void groupChanged(const ChatGroup& group) = 0;
};

}  // namespace services
