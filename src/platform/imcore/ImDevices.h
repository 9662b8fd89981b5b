#pragma once
// The devices connected to the service in process, and the members whose
// device refused a message that still waits: what comes for them waits
// behind it.
#include <set>
#include <string>
#include <vector>

#include "platform/imcore/ImDevice.h"

namespace services {

class ImDevices {
 public:
  void connect(ImDevice* device);
  void disconnect(ImDevice* device);
  const std::vector<ImDevice*>& all() const { return devices_; }
  // A snapshot (a device may disconnect while a message is delivered) of
  // the devices that may be given what comes for `userName`: none while a
  // message his device refused still waits.
  std::vector<ImDevice*> reachable(const std::string& userName) const;
  // `userName`'s device refused a message: what comes for him waits.
  void refuse(const std::string& userName) { refused_.insert(userName); }
  // He was given what waited for him.
  void forgive(const std::string& userName) { refused_.erase(userName); }

 private:
  std::vector<ImDevice*> devices_;
  std::set<std::string> refused_;
};

}  // namespace services
