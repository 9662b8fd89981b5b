#pragma once
// The push client of this build: it records everything the app tells it and
// lets a test (or the text front end) act as the push service and the system.
#include <string>
#include <vector>

#include "platform/services/PushClient.h"

namespace services {

// The five network states the push client reports without data.
enum class PushNetworkEvent { DidSetup, IsConnecting, DidClose, DidRegister, DidLogin };

// The notification name of `event`.
const char* pushNotificationName(PushNetworkEvent event);

class LocalPushClient : public PushClient {
 public:
  struct SetupCall {
    std::string appKey;
    std::string channel;
    bool production = false;
  };
  struct Registration {
    unsigned types = kPushTypeNone;
    sys::Value categories;  // null when none were given
  };

  void setup(const std::string& appKey, const std::string& channel, bool production) override;
  void registerForRemoteNotificationTypes(unsigned types, const sys::Value& categories) override;
  void registerDeviceToken(const std::string& token) override;
  void handleRemoteNotification(const sys::Value& payload) override;
  void setAlias(const std::string& alias, PushAliasCompletion completion) override;

  // What the app told it, in order.
  const std::vector<SetupCall>& setupCalls() const { return setups_; }
  const std::vector<Registration>& registrations() const { return registrations_; }
  const std::vector<std::string>& deviceTokens() const { return deviceTokens_; }
  const std::vector<sys::Value>& payloads() const { return payloads_; }
  const std::vector<std::string>& aliases() const { return aliases_; }

  // The service's side. Alias registrations from now on answer with this code
  // and these tags (0 and none by default).
  void setAliasAnswer(int resultCode, std::vector<std::string> tags = {});
  // Posts the notification of `event` now (main thread).
  void simulateNetworkEvent(PushNetworkEvent event);
  // Posts the custom-message notification with `data` (null: no data).
  void simulateCustomMessage(const sys::Value& data);

 private:
  std::vector<SetupCall> setups_;
  std::vector<Registration> registrations_;
  std::vector<std::string> deviceTokens_;
  std::vector<sys::Value> payloads_;
  std::vector<std::string> aliases_;
  int aliasResultCode_ = 0;
  std::vector<std::string> aliasTags_;
};

}  // namespace services
