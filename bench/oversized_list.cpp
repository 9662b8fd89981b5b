// The fund flow screen given an answer far larger than the page it asked for
// (100 000 rows for a page of 20): a pull-down refresh through the screen,
// from the command sent to the page shown, against the same command sent
// through PZDataService with no screen (the floor: the answer still has to
// be read, deciphered and parsed whole). A list takes at most a page of
// rows, so the screen adds little to the floor however large the answer is.
// The same refresh with an answer of exactly one page is printed beside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "RatioReporter.h"
#include "funds/TransactionViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/lists/RefreshHeader.h"
#include "platform/ui/views/Window.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/command/PZDataService.h"
#include "support/net/CommandServer.h"

namespace {

using haldren::Command;
using haldren::PZDataService;
using haldren::TransactionViewController;

constexpr int kOversized = 100000;

sys::Value flowAnswer(int rows) {
  sys::Value answer = sys::Value::array({{{"returnCode", 0}}, {{"number", rows}}});
  for (int i = 0; i < rows; ++i) {
    answer.push_back({{"orderType", "4"},
                      {"orderTime", "2016-06-1" + std::to_string(i % 10) + " 09:00:00"},
                      {"amount", std::to_string(i) + ".00"},
                      {"projectType", "3"},
                      {"projectId", 2002}});
  }
  return answer;
}

struct FlowWorld {
  std::unique_ptr<support::CommandServer> server;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<TransactionViewController> screen;
  int rowsAnswered = -1;

  FlowWorld() {
    sys::ResetList::runAll();
    sys::AppHome::setTemporary();
    sys::Log::setEcho(false);
    // The test settings' command key and IV, which the scripted server uses.
    sys::Settings settings = sys::Settings::forTests();
    sys::Settings::setCurrent(settings);
    server = std::make_unique<support::CommandServer>();
    server->applyTo(settings);
    sys::Settings::setCurrent(settings);
    auto& defaults = sys::UserDefaults::standard();
    defaults.setString("token", "tok-1");
    defaults.setInteger("userId", 10001);
    answerWith(20);

    screen = std::make_shared<TransactionViewController>();
    screen->setSts("全部记录");
    screen->setTime("30天");
    auto navigation =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(screen, false);
    sys::RunLoop::main().runUntil([&] { return screen->transactionList().size() == 20; }, 30);
  }

  void answerWith(int rows) {
    if (rows == rowsAnswered) return;
    server->setAnswer("fundFlow", support::ScriptedAnswer::enciphered(flowAnswer(rows)));
    rowsAnswered = rows;
  }

  // A pull-down through the screen; true once page 1 is shown again.
  bool refresh() {
    auto& table = *screen->tableView();
    sys::RunLoop::main().turn([&] { ui::RefreshHeader::pull(table); });
    const bool done =
        sys::RunLoop::main().runUntil([&] { return !table.refreshHeader()->isRefreshing(); }, 60);
    return done && screen->transactionList().size() == 20;
  }

  // The same command without a screen.
  bool bareCommand() {
    sys::Value parameters = {{"page", 1},       {"size", 20},       {"token", "tok-1"},
                             {"userId", 10001}, {"orderType", "0"}, {"fromTime", ""},
                             {"toTime", ""},    {"projectId", 0},   {"projectType", "0"}};
    bool done = false;
    bool ok = false;
    PZDataService::send(
        Command::fundFlow, parameters,
        [&](const std::optional<sys::Value>& answer) {
          done = true;
          ok = answer && answer->is_array();
        },
        [&](const net::Error&) { done = true; });
    sys::RunLoop::main().runUntil([&] { return done; }, 60);
    return ok;
  }
};

FlowWorld& world() {
  static FlowWorld* w = new FlowWorld();
  return *w;
}

void refreshes(benchmark::State& state, int rows) {
  auto& w = world();
  w.answerWith(rows);
  w.refresh();  // the first large answer also grows the heap: not measured
  for (auto _ : state) {
    if (!w.refresh()) {
      state.SkipWithError("the refresh must show one page");
      return;
    }
    sys::Log::clear();
  }
}

void BM_FlowRefreshOversizedAnswer(benchmark::State& state) {
  refreshes(state, kOversized);
}
BENCHMARK(BM_FlowRefreshOversizedAnswer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3);

void BM_FlowCommandOversizedAnswer(benchmark::State& state) {
  auto& w = world();
  w.answerWith(kOversized);
  w.bareCommand();  // as above
  for (auto _ : state) {
    if (!w.bareCommand()) {
      state.SkipWithError("the command must be answered");
      return;
    }
    sys::Log::clear();
  }
}
BENCHMARK(BM_FlowCommandOversizedAnswer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3);

void BM_FlowRefreshOnePageAnswer(benchmark::State& state) {
  refreshes(state, 20);
}
BENCHMARK(BM_FlowRefreshOnePageAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv,
      {{"fund flow refresh, 100 000 rows answered", "BM_FlowRefreshOversizedAnswer",
        "BM_FlowCommandOversizedAnswer", 1.2}});
}
