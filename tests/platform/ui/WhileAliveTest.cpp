// Callbacks guarded by their owner's life: they do nothing once the owner is
// gone, and the keep-alive form holds the owner through its own call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/ui/views/Object.h"
#include "platform/ui/views/View.h"

namespace whilealivetest {
namespace {

// A view that records its own destruction, so a test can tell whether it
// still lives at a given moment of a callback.
class Watched : public ui::View {
 public:
  explicit Watched(bool* destroyed) : destroyed_(destroyed) {}
  ~Watched() override { *destroyed_ = true; }
  int value = 7;

 private:
  bool* destroyed_;
};

// An object that makes its callback while it is being constructed, as a view
// that targets its own timer does.
class BuiltWithCallback : public ui::Object {
 public:
  explicit BuiltWithCallback(int* calls)
      : callback(ui::whileAlive(this, ui::checkOnly, [calls] { ++*calls; })) {}
  std::function<void()> callback;
};

// An object that no shared pointer holds: it carries a token of its own.
class Service {
 public:
  std::function<void()> callback(int* calls) {
    return ui::whileAlive(alive_, ui::checkOnly, [calls] { ++*calls; });
  }

 private:
  ui::Lifetime alive_;
};

// Not a toolkit object, but held by a shared pointer.
class Model : public std::enable_shared_from_this<Model> {
 public:
  std::function<void()> callback(int* calls) {
    return ui::whileAlive(this, ui::checkOnly, [calls] { ++*calls; });
  }
};

// One way to own a guarded callback: `make` builds the owner and its callback,
// which counts its runs in `calls`; the owner ends with the last reference.
struct Made {
  std::shared_ptr<void> owner;
  std::function<void()> callback;
};
struct OwnerCase {
  std::string name;
  std::function<Made(int* calls)> make;
};

TEST(WhileAlive, RunsWhileTheOwnerLivesAndDoesNothingAfter) {
  const OwnerCase cases[] = {
      {"shared pointer, keep alive",
       [](int* calls) {
         auto owner = std::make_shared<int>(0);
         return Made{owner, ui::whileAlive(owner, ui::keepAlive, [calls] { ++*calls; })};
       }},
      {"weak pointer, check only",
       [](int* calls) {
         auto owner = std::make_shared<int>(0);
         std::weak_ptr<int> weak = owner;
         return Made{owner, ui::whileAlive(weak, ui::checkOnly, [calls] { ++*calls; })};
       }},
      {"view by raw pointer, keep alive",
       [](int* calls) {
         auto owner = std::make_shared<ui::View>();
         return Made{owner, ui::whileAlive(owner.get(), ui::keepAlive, [calls] { ++*calls; })};
       }},
      {"view by raw pointer, check only",
       [](int* calls) {
         auto owner = std::make_shared<ui::View>();
         return Made{owner, ui::whileAlive(owner.get(), ui::checkOnly, [calls] { ++*calls; })};
       }},
      {"object that made it in its constructor",
       [](int* calls) {
         auto owner = std::make_shared<BuiltWithCallback>(calls);
         return Made{owner, owner->callback};
       }},
      {"lifetime token of an object no shared pointer holds",
       [](int* calls) {
         auto owner = std::make_unique<Service>();
         auto callback = owner->callback(calls);
         return Made{std::shared_ptr<Service>(std::move(owner)), callback};
       }},
      {"shared model by raw pointer, check only",
       [](int* calls) {
         auto owner = std::make_shared<Model>();
         return Made{owner, owner->callback(calls)};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    Made made = c.make(&calls);
    made.callback();
    EXPECT_EQ(calls, 1);
    made.owner.reset();
    made.callback();
    made.callback();
    EXPECT_EQ(calls, 1);
  }
}

TEST(WhileAlive, KeepAliveHoldsTheOwnerThroughACallThatDropsTheLastReference) {
  bool destroyed = false;
  auto owner = std::make_shared<Watched>(&destroyed);
  bool aliveAfterDrop = false;
  int valueAfterDrop = 0;
  auto callback =
      ui::whileAlive(owner.get(), ui::keepAlive,
                     [&owner, &destroyed, &aliveAfterDrop, &valueAfterDrop, self = owner.get()] {
                       owner.reset();  // the last reference outside the callback
                       aliveAfterDrop = !destroyed;
                       valueAfterDrop = self->value;
                     });
  callback();
  EXPECT_TRUE(aliveAfterDrop);
  EXPECT_EQ(valueAfterDrop, 7);
  EXPECT_TRUE(destroyed) << "the owner ends as the call returns";
}

TEST(WhileAlive, CheckOnlyDoesNotHoldTheOwner) {
  bool destroyed = false;
  auto owner = std::make_shared<Watched>(&destroyed);
  bool aliveAfterDrop = true;
  auto callback = ui::whileAlive(owner.get(), ui::checkOnly, [&owner, &destroyed, &aliveAfterDrop] {
    owner.reset();
    aliveAfterDrop = !destroyed;
  });
  callback();
  EXPECT_FALSE(aliveAfterDrop);
}

TEST(WhileAlive, PassesArgumentsAndKeepsTheCallbacksOwnState) {
  auto owner = std::make_shared<int>(0);
  std::string seen;
  std::function<void(const std::string&, std::unique_ptr<int>)> callback = ui::whileAlive(
      owner, ui::keepAlive,
      [&seen, count = 0](const std::string& text, std::unique_ptr<int> number) mutable {
        ++count;
        seen += text + std::to_string(*number) + ":" + std::to_string(count) + " ";
      });
  callback("a", std::make_unique<int>(1));
  callback("b", std::make_unique<int>(2));
  EXPECT_EQ(seen, "a1:1 b2:2 ");

  // A copy held as const (captured by a plain lambda) is called as well.
  const auto shown =
      ui::whileAlive(owner, ui::checkOnly, [&seen](int n) { seen += std::to_string(n); });
  [shown] { shown(3); }();
  EXPECT_EQ(seen, "a1:1 b2:2 3");
}

TEST(WhileAlive, KeepAliveNeedsAnOwnerHeldByASharedPointer) {
  bool destroyed = false;
  Watched onStack(&destroyed);
  EXPECT_THROW(ui::whileAlive(&onStack, ui::keepAlive, [] {}), std::bad_weak_ptr);
}

}  // namespace
}  // namespace whilealivetest
