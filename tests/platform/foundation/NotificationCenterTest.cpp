/*
 * Tests sys::NotificationCenter, where an owner (a shared_ptr or a raw pointer) registers a
 * handler for a name and post(name, userInfo) calls the handlers of that name in registration
 * order. One owner and name keep a single registration, and a later handler replaces the earlier
 * one. During a post, observers removed or whose owner has expired are skipped, and observers
 * added wait for the next post. Removal can target one name or every name of an owner.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class NotificationCenterTest : public ::testing::Test {
 protected:
  // Clears registrations whose handlers capture the test's locals by reference before those locals
  // go away.
  void TearDown() override { center.reset(); }
  sys::NotificationCenter center;
};

TEST_F(NotificationCenterTest, DeliversUserInfoToEveryObserverOfTheName) {
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(2);
  std::vector<int> got;
  center.addObserver(a, "goToMessageVC", [&](const sys::Notification& n) {
    got.push_back(n.userInfo["type"].get<int>());
  });
  center.addObserver(b, "goToMessageVC", [&](const sys::Notification&) { got.push_back(-1); });
  center.addObserver(b, "other", [&](const sys::Notification&) { got.push_back(99); });
  center.post("goToMessageVC", {{"type", 3}});
  // The order {3, -1} shows delivery in registration order. The "other" name is not delivered.
  EXPECT_EQ(got, (std::vector<int>{3, -1}));
}

TEST_F(NotificationCenterTest, SameOwnerAndNameTwiceKeepsOneRegistration) {
  auto a = std::make_shared<int>(1);
  int calls = 0;
  center.addObserver(a, "n", [&](const sys::Notification&) { calls += 1; });
  center.addObserver(a, "n", [&](const sys::Notification&) { calls += 10; });
  EXPECT_EQ(center.observerCount("n"), 1u);
  center.post("n");
  // A total of 10 shows the second handler replaced the first instead of being added to it.
  EXPECT_EQ(calls, 10);
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringPostIsSkipped) {
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  int secondCalls = 0;
  center.addObserver(first, "n",
                     [&](const sys::Notification&) { center.removeObserver(second.get()); });
  center.addObserver(second, "n", [&](const sys::Notification&) { ++secondCalls; });
  center.post("n");
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(NotificationCenterTest, ObserverDestroyedDuringPostIsSkipped) {
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  int secondCalls = 0;
  // Resetting the only shared_ptr expires the owner, so the center does not keep it alive. Its
  // registration is dropped, leaving a count of 1.
  center.addObserver(first, "n", [&](const sys::Notification&) { second.reset(); });
  center.addObserver(second, "n", [&](const sys::Notification&) { ++secondCalls; });
  center.post("n");
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(center.observerCount("n"), 1u);
}

TEST_F(NotificationCenterTest, ObserverAddedDuringPostWaitsForTheNextPost) {
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(2);
  int bCalls = 0;
  center.addObserver(a, "n", [&](const sys::Notification&) {
    center.addObserver(b, "n", [&](const sys::Notification&) { ++bCalls; });
  });
  center.post("n");
  EXPECT_EQ(bCalls, 0);
  center.post("n");
  EXPECT_EQ(bCalls, 1);
}

TEST_F(NotificationCenterTest, RemoveOneNameOrAllNamesOfAnOwner) {
  int owner = 0;
  int calls = 0;
  // The raw-pointer form of addObserver is used here.
  center.addObserver(&owner, "x", [&](const sys::Notification&) { ++calls; });
  center.addObserver(&owner, "y", [&](const sys::Notification&) { ++calls; });
  center.removeObserver(&owner, "x");
  center.post("x");
  center.post("y");
  EXPECT_EQ(calls, 1);
  // Naming only the owner removes every name it registered.
  center.removeObserver(&owner);
  center.post("y");
  EXPECT_EQ(calls, 1);
}

}  // namespace
