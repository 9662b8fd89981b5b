#pragma once
// The push-notification client: registration with the system for remote
// notifications, the device token, the payloads the app receives, the
// member's alias, and the client's network-state notifications.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace services {

// Kinds of remote notification the app asks the system for (a bit set).
enum PushNotificationType : unsigned {
  kPushTypeNone = 0,
  kPushTypeBadge = 1u << 0,
  kPushTypeSound = 1u << 1,
  kPushTypeAlert = 1u << 2,
};

// Names of the push client's network-state notifications, posted on
// sys::NotificationCenter::standard() from the main loop. The custom-message
// notification carries the message's data as its user data (null when the
// message carried none); the others carry none.
inline constexpr const char* kPushNetworkDidSetup = "PushNetworkDidSetupNotification";
inline constexpr const char* kPushNetworkIsConnecting = "PushNetworkIsConnectingNotification";
inline constexpr const char* kPushNetworkDidClose = "PushNetworkDidCloseNotification";
inline constexpr const char* kPushNetworkDidRegister = "PushNetworkDidRegisterNotification";
inline constexpr const char* kPushNetworkDidLogin = "PushNetworkDidLoginNotification";
inline constexpr const char* kPushNetworkDidReceiveMessage =
    "PushNetworkDidReceiveMessageNotification";

// The answer to an alias registration: the service's result code (0 is
// success), the tags it holds for the device and the alias it stored.
using PushAliasCompletion = std::function<void(int resultCode, const std::vector<std::string>& tags,
                                               const std::string& alias)>;

class PushClient {
 public:
  virtual ~PushClient() = default;

  // Optional configuration with the push service's own app key.
  virtual void setup(const std::string& appKey, const std::string& channel, bool production) = 0;

  // Asks the system for remote notifications of `types` (PushNotificationType
  // bits). `categories` is an array of notification categories, null for none.
  virtual void registerForRemoteNotificationTypes(unsigned types, const sys::Value& categories) = 0;

  // The token the system gave the device (raw bytes).
  virtual void registerDeviceToken(const std::string& token) = 0;

  // A remote notification's payload as the app received it.
  virtual void handleRemoteNotification(const sys::Value& payload) = 0;

  // Registers `alias` for this device; the completion runs on the main loop.
  virtual void setAlias(const std::string& alias, PushAliasCompletion completion) = 0;
};

}  // namespace services
