/*
 * Keeps each connected device once and hands out copies of the list, empty for a member whose
 * refused message still waits.
 */
#include "platform/imcore/ImDevices.h"

#include <algorithm>

namespace services {

void ImDevices::connect(ImDevice* device) {
  // A null or already connected device is ignored, so no device is given the same message twice.
  if (device && std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
    devices_.push_back(device);
  }
}

void ImDevices::disconnect(ImDevice* device) {
  std::erase(devices_, device);
}

std::vector<ImDevice*> ImDevices::reachable(const std::string& userName) const {
  return refused_.contains(userName) ? std::vector<ImDevice*>() : devices_;
}

}  // namespace services
