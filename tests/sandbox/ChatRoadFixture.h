#pragma once
// The chat's roads through a sandbox of their own, driven on screens: the
// toolkit reset, a clean run's app home, a sandbox process (each suite starts
// it with its own flags), a navigation stack shown in the window, and other
// members on connections of their own. At the end the screens and the other
// members go first, while the client they speak through is still there, then
// the toolkit and every process-wide service (the IM client among them), and
// the sandbox last, so that nothing of the test still calls it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "platform/foundation/ResetList.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/ui/controllers/NavigationController.h"
#include "support/CleanRun.h"
#include "support/ui/Driver.h"

namespace sandboxtest {

class ChatRoadFixture : public ui::testing::ToolkitTest {
 protected:
  void SetUp() override {
    ui::testing::ToolkitTest::SetUp();
    home_ = support::startCleanRun();
  }
  void TearDown() override {
    navigation_.reset();
    peers_.clear();
    ui::testing::ToolkitTest::TearDown();
    sys::ResetList::runAll();
    sandbox_.stop();
  }

  // The sandbox's address.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(sandbox_.port()); }
  static services::LocalImClient& client() {
    return dynamic_cast<services::LocalImClient&>(services::Im::client());
  }
  // A fresh navigation stack on an empty screen, shown in the window.
  void showNavigation() {
    navigation_ =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    ui::testing::show(navigation_);
  }
  // Another member on a connection of his own, through the run's backstage
  // (registered on first use).
  services::ImPeer& peer(const std::string& name) {
    auto connection = client().server().another();
    connection->setBackstageSecret(sandbox_.phoneSecret().value_or(""));
    peers_.push_back(std::make_shared<services::ImPeer>(std::move(connection), name, name + "-pw"));
    return *peers_.back();
  }

  SandboxProcess sandbox_;
  std::filesystem::path home_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::vector<std::shared_ptr<services::ImPeer>> peers_;
};

}  // namespace sandboxtest
