#pragma once
// An IM listener that records every event it is given, for tests that check
// what a device heard: messages received (and receive errors), send results,
// group changes and conversation-list changes.
#include <optional>
#include <utility>
#include <vector>

#include "platform/services/im/ImClient.h"

namespace ui::testing {

struct ImEventRecorder : services::ImListener {
  std::vector<services::ChatMessagePtr> received;
  std::vector<services::ImError> receiveErrors;
  std::vector<std::pair<services::ChatMessagePtr, std::optional<services::ImError>>> sent;
  std::vector<services::ChatGroup> groups;
  int conversationChanges = 0;

  void onReceiveMessage(const services::ChatMessagePtr& message,
                        const std::optional<services::ImError>& error) override {
    if (error) {
      receiveErrors.push_back(*error);
      return;
    }
    received.push_back(message);
  }
  void onSendMessageResponse(const services::ChatMessagePtr& message,
                             const std::optional<services::ImError>& error) override {
    sent.push_back({message, error});
  }
  void onGroupChanged(const services::ChatGroup& group) override { groups.push_back(group); }
  void onConversationChanged() override { ++conversationChanges; }
};

}  // namespace ui::testing
