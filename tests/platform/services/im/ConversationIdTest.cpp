#include <string>

#include <gtest/gtest.h>

#include "platform/services/im/ImClient.h"

namespace {

// Every kind but single is a group: rows, listeners and drafts of a
// conversation must find each other under one id whatever kind number the
// service gave it.
TEST(ConversationIdTest, TargetThenKindWithAnyOtherKindAsAGroup) {
  struct Case {
    int kind;
    std::string target, id;
  };
  const Case cases[] = {
      {1, "HDQ10002", "HDQ10002_1"},
      {2, "g7", "g7_2"},
      {3, "g7", "g7_2"},
      {0, "g7", "g7_2"},
      {-1, "g7", "g7_2"},
      // The id is cut at its last "_": a target that holds one keeps it.
      {1, "li_lei", "li_lei_1"},
      {1, "", "_1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", target \"" + c.target + "\"");
    EXPECT_EQ(services::conversationIdOf(c.kind, c.target), c.id);
    services::ChatConversation conversation;
    conversation.kind = c.kind;
    conversation.targetId = c.target;
    EXPECT_EQ(conversation.conversationId(), c.id);
  }
}

}  // namespace
