/*
 * Holds the main screen and the current device as function-local singletons, and puts both back to
 * their default-constructed values when the toolkit stage is reset. Proximity state changes only
 * while monitoring is on, and monitoring needs a sensor.
 */
#include "platform/ui/views/Screen.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/Value.h"

namespace ui {

Screen& Screen::main() {
  static Screen s;
  return s;
}

void Screen::reset() {
  *this = Screen{};
}

Device& Device::current() {
  static Device d;
  return d;
}

double Device::systemVersionNumber() const {
  return sys::doubleValue(std::string_view(systemVersion_));
}

void Device::setHasProximitySensor(bool has) {
  proximitySensor_ = has;
  if (!has) setProximityMonitoringEnabled(false);
}

void Device::setProximityMonitoringEnabled(bool e) {
  proximityMonitoring_ = e && proximitySensor_;
  // Turning monitoring off, or failing to turn it on, sets the state back to Far without posting.
  if (!proximityMonitoring_) proximity_ = ProximityState::Far;
}

void Device::setProximityState(ProximityState s) {
  if (!proximityMonitoring_ || s == proximity_) return;
  proximity_ = s;
  sys::NotificationCenter::standard().post(kDeviceProximityStateDidChangeNotification, {}, this);
}

void Device::reset() {
  *this = Device{};
}

namespace {
const sys::ResetRegistration screenReset("screen and device", sys::ResetStage::toolkit, [] {
  Screen::main().reset();
  Device::current().reset();
});
}  // namespace

}  // namespace ui
