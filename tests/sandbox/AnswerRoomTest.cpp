// The room of the answers in flight, without sockets, at the sandbox's own
// figures: what an address's askers hold is bounded for those who hold some
// already, an asker who holds nothing is answered whatever his neighbours
// behind his address hold, and free names never take the members' part
// (and once theirs is full, wait for it together).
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
  // Another free name is refused, though he holds nothing: free names hold
  // their share together, so they wait for it together, and the next free
  // name's answer is refused before it is built, whoever he is.
  const Asker newcomer = freeAt("127.0.0.30", "newcomer");
  EXPECT_FALSE(room.take(1, true, newcomer));
  EXPECT_TRUE(room.fullFor(freeAt("127.0.0.31", "another")));
  // A member holding nothing is not among them: he gets a poll's answer at
  // its bound, and a profile's.
  const Asker member = memberAt("127.0.0.1", "HDQ10001");
  EXPECT_FALSE(room.fullFor(member));
  EXPECT_TRUE(room.take(kMostPollAnswerBytes, true, member));
  EXPECT_TRUE(room.take(kMostUserAnswerBytes, true, member));
}

TEST(AnswerRoomTest, FreeNamesWhoseShareIsFullAreAnsweredUnbuiltUntilOneOfTheirsGoes) {
  // Room for two free names' answers; the members' part is larger.
  AnswerRoom room({10000, 10000, 200, 10000});
  const auto first = room.take(100, true, freeAt("127.0.0.2", "one"));
  ASSERT_TRUE(first);
  ASSERT_TRUE(room.take(100, true, freeAt("127.0.0.3", "two")));
  const Asker third = freeAt("127.0.0.4", "three");
  EXPECT_FALSE(room.fullFor(third)) << "no free name has been refused yet";
  EXPECT_FALSE(room.take(100, true, third));
  EXPECT_TRUE(room.fullFor(third));
  EXPECT_TRUE(room.fullFor(freeAt("127.0.0.5", "four")));
  // A member's answer going frees none of theirs.
  const auto members = room.take(100, true, memberAt("127.0.0.1", "HDQ10001"));
  ASSERT_TRUE(members);
  room.give(*members);
  EXPECT_TRUE(room.fullFor(third));
  // One of theirs read: they are answered again.
  room.give(*first);
  EXPECT_FALSE(room.fullFor(third));
  EXPECT_TRUE(room.take(100, true, third));
}

TEST(AnswerRoomTest, AFreeNamesAnswerPastTheirWholeShareNeverShutsThemOut) {
  // Larger than free names' whole share, while a member's is in flight:
  // refused, but with none of theirs held nothing would ever open it again.
  AnswerRoom room({10000, 10000, 200, 10000});
  ASSERT_TRUE(room.take(100, true, memberAt("127.0.0.1", "HDQ10001")));
  const Asker stranger = freeAt("127.0.0.2", "large");
  EXPECT_FALSE(room.take(500, true, stranger));
  EXPECT_FALSE(room.fullFor(stranger));
  EXPECT_TRUE(room.take(100, true, stranger));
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
