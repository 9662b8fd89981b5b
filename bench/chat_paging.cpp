// The conversation screen's paging: one older page of 25 shown above the
// rows of a long conversation (the anchor window fetched, the rows measured
// and inserted, the list reloaded and laid out), against the client's bare
// fetch of 25 messages. The screen fetches a window of 25 + 16 messages at
// the anchor, whatever the history's length; its reload grows with the rows
// already shown (a conversation of 2000 messages is paged through to its
// end and opened again), and must stay a small multiple of the fetch.
#include <memory>
#include <string>

#include "LongConversation.h"
#include "RatioReporter.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"

namespace {

constexpr int kMessages = 2000;

struct World {
  std::shared_ptr<services::LocalImClient> client;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<ui::Window> window;

  World() {
    sys::ResetList::runAll();
    const auto home = sys::AppHome::setTemporary();
    sys::RunLoop::main().useVirtualClock();
    auto service = std::make_shared<services::ImService>();
    service->registerAccount("HDQ1", "p1");
    service->registerAccount("HDQ2", "p2");
    bench::writeLongConversation(home / "IM" / "reader.db", "HDQ1", "HDQ2", kMessages, 30, 3);
    client = std::make_shared<services::LocalImClient>(service, home / "IM" / "reader.db");
    services::Im::install(client);
    client->login("HDQ1", "p1", nullptr);
    sys::RunLoop::main().drain();
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
  }

  std::shared_ptr<haldren::ORVOConversationViewController> openConversation() {
    services::ChatConversation conversation;
    conversation.kind = services::kConversationSingle;
    conversation.targetId = "HDQ2";
    auto screen = std::make_shared<haldren::ORVOConversationViewController>();
    screen->setConversation(conversation);
    navigation->pushViewController(screen, false);
    settle();
    return screen;
  }

  void settle() {
    sys::RunLoop::main().drain();
    window->layoutIfNeeded();
    sys::RunLoop::main().drain();
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

void BM_OlderPageThroughTheScreen(benchmark::State& state) {
  auto& w = world();
  auto screen = w.openConversation();
  std::size_t rows = 0;
  for (auto _ : state) {
    if (screen->isNoOtherMessage()) {
      state.PauseTiming();
      w.navigation->popToRootViewController(false);
      w.settle();
      screen = w.openConversation();
      state.ResumeTiming();
    }
    const std::size_t before = screen->allmessageIdArr().size();
    screen->flashToLoadMessage();
    sys::RunLoop::main().drain();
    screen->messageTableView()->layoutIfNeeded();
    rows = screen->allmessageIdArr().size() - before;
  }
  if (rows == 0) state.SkipWithError("a page must add rows");
}
BENCHMARK(BM_OlderPageThroughTheScreen)->Unit(benchmark::kMicrosecond);

// The floor: the client's fetch of 25 messages at a like depth.
void BM_ClientPageOf25(benchmark::State& state) {
  auto& w = world();
  int offset = 20;
  std::size_t rows = 0;
  for (auto _ : state) {
    w.client->fetchMessages(
        "HDQ2_1", offset, 25,
        [&](const std::vector<services::ChatMessagePtr>& messages,
            const std::optional<services::ImError>&) { rows = messages.size(); });
    sys::RunLoop::main().drain();
    offset = offset + 25 < kMessages - 25 ? offset + 25 : 20;
  }
  if (rows != 25) state.SkipWithError("a page must hold 25 messages");
}
BENCHMARK(BM_ClientPageOf25)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              {{"older page through the screen over the client's page of 25",
                                "BM_OlderPageThroughTheScreen", "BM_ClientPageOf25", 8.0}});
}
