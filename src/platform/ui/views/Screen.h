#pragma once
// Facts of the screen and the device, settable by tests and the front end.
// The main screen is 375 by 667 points at scale 2 unless set otherwise.
#include <string>

#include "platform/ui/views/Geometry.h"

namespace ui {

class Screen {
 public:
  static Screen& main();

  Rect bounds() const { return {0, 0, size_.width, size_.height}; }
  Rect applicationFrame() const { return {0, 20, size_.width, size_.height - 20}; }
  double scale() const { return scale_; }
  double brightness() const { return brightness_; }
  void setBrightness(double b) { brightness_ = b; }

  void setSize(Size size) { size_ = size; }
  void setScale(double scale) { scale_ = scale; }
  void reset();  // 375 x 667 at 2

 private:
  Size size_{375, 667};
  double scale_ = 2;
  double brightness_ = 0.5;
};

enum class ProximityState { Far, Near };

inline const std::string kDeviceProximityStateDidChangeNotification =
    "UIDeviceProximityStateDidChangeNotification";

class Device {
 public:
  static Device& current();

  const std::string& systemName() const { return systemName_; }
  const std::string& systemVersion() const { return systemVersion_; }
  void setSystemVersion(const std::string& v) { systemVersion_ = v; }
  // "iPhone": the kind of device, as the platform's model property.
  const std::string& model() const { return model_; }
  void setModel(const std::string& m) { model_ = m; }
  // The hardware identifier ("iPhone7,2"), as the system's machine name.
  const std::string& machine() const { return machine_; }
  void setMachine(const std::string& m) { machine_ = m; }
  const std::string& name() const { return name_; }
  void setName(const std::string& n) { name_ = n; }
  const std::string& identifierForVendor() const { return vendorId_; }
  void setIdentifierForVendor(const std::string& id) { vendorId_ = id; }
  // The Wi-Fi interface whose address the client reports ("en0").
  const std::string& wifiInterfaceName() const { return wifi_; }
  void setWifiInterfaceName(const std::string& n) { wifi_ = n; }
  // Whether the device has a camera (the image picker's camera source).
  bool hasCamera() const { return hasCamera_; }
  void setHasCamera(bool c) { hasCamera_ = c; }
  // Major version number read from systemVersion ("7.1" reads 7).
  double systemVersionNumber() const;

  // Whether the device has a proximity sensor; without one, monitoring stays
  // off when asked for, as on the phone.
  bool hasProximitySensor() const { return proximitySensor_; }
  void setHasProximitySensor(bool has);
  bool isProximityMonitoringEnabled() const { return proximityMonitoring_; }
  void setProximityMonitoringEnabled(bool e);
  ProximityState proximityState() const { return proximity_; }
  // Tests: the phone is held to the ear or taken away; posts the change
  // notification while monitoring is on.
  void setProximityState(ProximityState s);

  void reset();

 private:
  std::string systemName_ = "iPhone OS";
  std::string systemVersion_ = "7.1";
  std::string model_ = "iPhone";
  std::string machine_ = "iPhone7,2";
  std::string name_ = "iPhone";
  std::string vendorId_ = "00000000-0000-4000-8000-000000000000";
  std::string wifi_ = "en0";
  bool hasCamera_ = true;
  bool proximitySensor_ = true;
  bool proximityMonitoring_ = false;
  ProximityState proximity_ = ProximityState::Far;
};

}  // namespace ui
