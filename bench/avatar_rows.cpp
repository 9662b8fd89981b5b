// What a screen full of rows sharing one costly avatar costs the client: a
// 95 KB progressive JPEG of 6900 x 6900 in 32 scans (the IM service admits
// it as an avatar; its decoding holds about 95 MB of coefficients whatever
// the size shown). Two screens, each opened in a process of its own (the
// benchmark starts itself once a screen), with processor time and the growth
// of the peak resident memory from just before the screen is pushed to when
// its rows show their avatars, beside the goal of 1 s:
//
//   conversation  a conversation of ten messages received from the member
//                 whose avatar it is, opened on the conversation screen
//   list          the conversation list of ten partners who all have it
//
//   bench_avatar_rows                 both screens
//   bench_avatar_rows conversation    one screen, in this process
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ProcessFigures.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "chat/list/ORVOConversationListCell.h"
#include "chat/list/ORVOConversationListViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/views/Window.h"
#include "support/ui/Pictures.h"

namespace {

constexpr double kMostSeconds = 1.0;
constexpr int kRows = 10;

std::string partner(int i) {
  return "HDQ" + std::to_string(2 + i);
}

struct World {
  std::shared_ptr<services::LocalImClient> client;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<ui::Window> window;

  // `partners` members with the costly avatar, each having sent `each` texts.
  World(int partners, int each) {
    sys::ResetList::runAll();
    sys::AppHome::setTemporary();
    sys::RunLoop::main().useVirtualClock();
    client = services::Im::installLocal();
    client->service().registerAccount("HDQ1", "p1");
    const std::string avatar = ui::testing::progressiveJpeg(6900, 6900, 32);
    std::printf("the avatar: %zu bytes\n", avatar.size());
    for (int i = 0; i < partners; ++i) {
      client->service().registerAccount(partner(i), "p");
      if (auto error = client->service().updateProfile(partner(i),
                                                       services::ImProfileChange::avatar(avatar))) {
        std::printf("the service refused the avatar: %s\n", error->description.c_str());
        std::exit(2);
      }
    }
    client->login("HDQ1", "p1", nullptr);
    sys::RunLoop::main().drain();
    for (int i = 0; i < partners; ++i)
      for (int n = 0; n < each; ++n) client->receiveText(partner(i), "text " + std::to_string(n));
    sys::RunLoop::main().drain();
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    settle();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      sys::RunLoop::main().drain();
      window->layoutIfNeeded();
    }
    sys::RunLoop::main().drain();
  }
};

// The avatars the visible rows show: how many rows show a decoded picture,
// and the pixel size of the last.
struct Shown {
  int rows = 0, pictures = 0, width = 0, height = 0;
};

template <class Cell>
Shown shownIn(ui::TableView& table) {
  Shown shown;
  for (const auto& cell : table.visibleCells()) {
    auto row = std::dynamic_pointer_cast<Cell>(cell);
    if (!row) continue;
    ++shown.rows;
    const ui::ImagePtr image = row->headView()->image();
    if (!image || !image->hasPixels()) continue;
    ++shown.pictures;
    shown.width = image->pixelWidth();
    shown.height = image->pixelHeight();
  }
  return shown;
}

int openScreen(const std::string& screen) {
  const bool conversation = screen == "conversation";
  World world(conversation ? 1 : kRows, conversation ? kRows : 1);
  const bench::Measure measure;
  Shown shown;
  if (conversation) {
    services::ChatConversation partnerConversation;
    partnerConversation.kind = services::kConversationSingle;
    partnerConversation.targetId = partner(0);
    auto opened = std::make_shared<haldren::ORVOConversationViewController>();
    opened->setConversation(partnerConversation);
    world.navigation->pushViewController(opened, false);
    world.settle();
    shown = shownIn<haldren::ORVOMessageTableViewCell>(*opened->messageTableView());
  } else {
    auto opened = std::make_shared<haldren::ORVOConversationListViewController>();
    world.navigation->pushViewController(opened, false);
    world.settle();
    shown = shownIn<haldren::ORVOConversationListCell>(*opened->chatTableView());
  }
  const double seconds = measure.seconds();
  const double megabytes = measure.addedMegabytes();
  const bool met = seconds <= kMostSeconds && shown.rows > 0;
  std::printf("%-13s rows %2d, avatars shown %2d (%dx%d px)  cpu %6.3f s  peak +%6.1f MB  %s\n",
              screen.c_str(), shown.rows, shown.pictures, shown.width, shown.height, seconds,
              megabytes, met ? "met" : "MISSED");
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return openScreen(argv[1]);
  std::printf("%u cores; load average at start: ", std::thread::hardware_concurrency());
  {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::printf("%s\n", line.c_str());
  }
  std::printf("goal: each screen opens in at most %.1f s of processor\n", kMostSeconds);
  std::fflush(stdout);
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 2;
  int failed = 0;
  for (const char* screen : {"conversation", "list"}) {
    const int status = std::system(("'" + std::string(self) + "' " + screen).c_str());
    if (status != 0) ++failed;
  }
  std::printf("%s\n", failed == 0 ? "both screens within the goal" : "a screen past the goal");
  return failed == 0 ? 0 : 1;
}
