// The room of the answers in flight, without sockets, at the sandbox's own
// figures: what an address's askers hold is bounded for those who hold some
// already, an asker who holds nothing is answered whatever his neighbours
// behind his address hold, and free names never take the members' part.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Bounds.h"
#include "SandboxServer.h"
#include "serving/AnswerRoom.h"

namespace {

using sandbox::AnswerRoom;
using sandbox::Asker;

// The sandbox's own room.
AnswerRoom sandboxRoom() {
  const auto limits = sandbox::SandboxServer::connectionLimits();
  return AnswerRoom({limits.mostAnswerBytes, limits.mostReadAnswerBytes,
                     limits.mostFreeReadAnswerBytes, limits.mostReadAnswerBytesEachAddress});
}

Asker memberAt(const std::string& address, const std::string& name) {
  return {address, "Bearer " + name, name, true};
}
Asker freeAt(const std::string& address, const std::string& session) {
  return {address, "Bearer " + session, "", false};
}

TEST(AnswerRoomTest, AnAddresssShareBoundsTheAskersWhoHoldSomeAndLetsThoseWhoHoldNoneThrough) {
  AnswerRoom room = sandboxRoom();
  // Two sessions behind one address hold its share between them: half of
  // the IM reads' room, which three of these fill to three quarters.
  const std::size_t half = sandbox::bounds::kMostImReadAnswerBytesInFlight / 4;
  const Asker first = memberAt("127.0.0.1", "HDQ10001");
  const Asker second = memberAt("127.0.0.1", "HDQ10002");
  const auto firsts = room.take(half, true, first);
  ASSERT_TRUE(firsts);
  ASSERT_TRUE(room.take(half, true, second));
  // The first, who holds some, waits for it: his next is refused, though
  // the reading room has space for it, and so are those after it until one
  // of his answers goes.
  EXPECT_FALSE(room.take(half, true, first));
  EXPECT_TRUE(room.fullFor(first));
  EXPECT_FALSE(room.fullFor(second));
  // A third behind the same address, who holds nothing, is answered.
  const Asker third = memberAt("127.0.0.1", "HDQ10003");
  EXPECT_TRUE(room.take(half, true, third));
  // Once the first's answer is read, his next waits no longer.
  room.give(*firsts);
  EXPECT_FALSE(room.fullFor(first));
  EXPECT_EQ(room.figures().readHeldBytes, 2 * half);
}

TEST(AnswerRoomTest, FreeNamesFromManyAddressesHoldTheirShareAndAMemberIsAnsweredBesideThem) {
  using namespace sandbox::bounds;
  AnswerRoom room = sandboxRoom();
  // A stranger's free names on eight addresses ask for answers that would
  // fill the IM reads' whole room: they get their share of it.
  const std::size_t each = kMostImReadAnswerBytesInFlight / 8;
  std::size_t taken = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string address = "127.0.0." + std::to_string(10 + i);
    if (room.take(each, true, freeAt(address, "stranger" + std::to_string(i)))) ++taken;
  }
  EXPECT_EQ(taken * each, kMostImReadAnswerBytesForFreeNames);
  // Another free name is refused, though he holds nothing (he is not kept
  // waiting for answers of his own: he has none).
  const Asker newcomer = freeAt("127.0.0.30", "newcomer");
  EXPECT_FALSE(room.take(1, true, newcomer));
  EXPECT_FALSE(room.fullFor(newcomer));
  // A member holding nothing gets a poll's answer at its bound, and a
  // profile's.
  const Asker member = memberAt("127.0.0.1", "HDQ10001");
  EXPECT_TRUE(room.take(kMostPollAnswerBytes, true, member));
  EXPECT_TRUE(room.take(kMostUserAnswerBytes, true, member));
}

TEST(AnswerRoomTest, AnAnswerPastItsRoomIsTakenOnlyWhenNoneIsInFlight) {
  AnswerRoom room({1000, 800, 800, 800});
  const Asker asker = freeAt("127.0.0.1", "alone");
  const auto large = room.take(5000, true, asker);
  ASSERT_TRUE(large);
  EXPECT_FALSE(room.take(1, false, freeAt("127.0.0.2", "beside")));
  room.give(*large);
  EXPECT_TRUE(room.take(1000, false, freeAt("127.0.0.2", "beside")));
  const auto busy = room.takeRefusal(200);
  EXPECT_EQ(room.figures().heldBytes, 1200u);
  EXPECT_EQ(room.figures().refused, 1u);
  room.give(busy);
  EXPECT_EQ(room.figures().heldBytes, 1000u);
}

}  // namespace
