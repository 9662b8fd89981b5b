/*
 * Stands in for the push service. Each call the app makes through PushClient is appended to its
 * own list in call order. Test-side methods answer alias requests and post network notifications
 * through the standard notification center, with this client as sender. setAliasAnswer must come
 * before setAlias to shape that call's reply.
 */
#include "platform/services/LocalPushClient.h"

#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace services {

// Maps each event to its notification name; the final return only serves values outside the five
// enumerators.
const char* pushNotificationName(PushNetworkEvent event) {
  switch (event) {
    case PushNetworkEvent::DidSetup:
      return kPushNetworkDidSetup;
    case PushNetworkEvent::IsConnecting:
      return kPushNetworkIsConnecting;
    case PushNetworkEvent::DidClose:
      return kPushNetworkDidClose;
    case PushNetworkEvent::DidRegister:
      return kPushNetworkDidRegister;
    case PushNetworkEvent::DidLogin:
      return kPushNetworkDidLogin;
  }
  return kPushNetworkDidSetup;
}

void LocalPushClient::setup(const std::string& appKey, const std::string& channel,
                            bool production) {
  // The record keeps the key itself; only the log line masks it.
  setups_.push_back({appKey, channel, production});
  // The app key is an account secret: never in the log.
  sys::Log::write("push client set up: app key ***, channel " + channel + ", production " +
                  (production ? "1" : "0"));
}

void LocalPushClient::registerForRemoteNotificationTypes(unsigned types,
                                                         const sys::Value& categories) {
  registrations_.push_back({types, categories});
}

void LocalPushClient::registerDeviceToken(const std::string& token) {
  deviceTokens_.push_back(token);
}

void LocalPushClient::handleRemoteNotification(const sys::Value& payload) {
  payloads_.push_back(payload);
}

void LocalPushClient::setAlias(const std::string& alias, PushAliasCompletion completion) {
  aliases_.push_back(alias);
  if (!completion) return;
  // The reply is queued on the main run loop rather than called here, with code and tags copied
  // now, so a later setAliasAnswer does not change it; the alias comes back only when the code is
  // 0, otherwise an empty string.
  sys::RunLoop::main().post([completion = std::move(completion), code = aliasResultCode_,
                             tags = aliasTags_,
                             alias] { completion(code, tags, code == 0 ? alias : std::string()); });
}

void LocalPushClient::setAliasAnswer(int resultCode, std::vector<std::string> tags) {
  aliasResultCode_ = resultCode;
  aliasTags_ = std::move(tags);
}

void LocalPushClient::simulateNetworkEvent(PushNetworkEvent event) {
  // Network events carry a null value, unlike custom messages.
  sys::NotificationCenter::standard().post(pushNotificationName(event), sys::Value(), this);
}

void LocalPushClient::simulateCustomMessage(const sys::Value& data) {
  sys::NotificationCenter::standard().post(kPushNetworkDidReceiveMessage, data, this);
}

}  // namespace services
