// Screens of higher subsystems opened by class name with their opener's
// properties, as the shell and lower subsystems open them.
#include "shell/base/ScreenRegistry.h"

#include <gtest/gtest.h>

#include <memory>

#include "client/RegisterScreens.h"
#include "platform/foundation/ResetList.h"
#include "projects/DetailViewController.h"
#include "projects/DetailWebController.h"
#include "shell/base/AppFrame.h"
#include "shell/start/AppDelegate.h"
#include "shell/widgets/NoDataView.h"

namespace {

using haldren::ScreenRegistry;

class ScreenRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::ResetList::runAll();
    haldren::registerScreens();
  }
  void TearDown() override { sys::ResetList::runAll(); }
};

TEST_F(ScreenRegistryTest, AHigherSubsystemsScreenComesWithTheOpenersProperties) {
  // The shell links nothing of the projects; it names the class.
  auto screen =
      ScreenRegistry::create("DetailViewController", {{"projectId", 12}, {"projectType", "1"}});
  auto detail = std::dynamic_pointer_cast<haldren::DetailViewController>(screen);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->projectId(), 12);
  EXPECT_EQ(detail->projectType(), "1");
  // Each call makes a new screen.
  EXPECT_NE(ScreenRegistry::create("DetailViewController"), screen);

  auto page = std::dynamic_pointer_cast<haldren::DetailWebController>(
      ScreenRegistry::create("DetailWebController", {{"url", "/wap/p/7"}, {"projectType", 3}}));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->url(), "/wap/p/7");
}

TEST_F(ScreenRegistryTest, MissingPropertiesAndUnknownClasses) {
  auto bare = std::dynamic_pointer_cast<haldren::DetailViewController>(
      ScreenRegistry::create("DetailViewController"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->projectId().is_null());
  EXPECT_EQ(ScreenRegistry::create("NoSuchViewController", {{"projectId", 1}}), nullptr);
  EXPECT_FALSE(ScreenRegistry::isRegistered("NoSuchViewController"));

  // A later registration replaces the factory of the same class.
  ScreenRegistry::registerClass("DetailViewController", [](const sys::Value& p) {
    auto s = std::make_shared<haldren::DetailViewController>();
    s->setProjectId(sys::intValue(p.value("id", sys::Value("0"))) + 1);
    return s;
  });
  auto replaced = std::dynamic_pointer_cast<haldren::DetailViewController>(
      ScreenRegistry::create("DetailViewController", {{"id", "41"}}));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->projectId(), 42);
}

// The shell's base reaches the start-up through the frame the app's start
// installs as it registers the screens, whatever object files the linker
// took: started with no frame installed (as a program is whose linker left
// the delegate's file out), the base's views work once the screens are in.
TEST_F(ScreenRegistryTest, TheStartInstallsTheFrameTheShellsBaseReaches) {
  haldren::AppFrame::install({});
  haldren::registerScreens();
  std::shared_ptr<haldren::AppFrame> frame;
  ASSERT_NO_THROW(frame = haldren::AppFrame::shared());
  EXPECT_EQ(frame, std::shared_ptr<haldren::AppFrame>(haldren::AppDelegate::shared()));
  // The empty list's view asks it whether a member is logged in.
  const auto empty = std::make_shared<haldren::NoDataView>(ui::Rect(0, 0, 375, 603));
  EXPECT_EQ(empty->actionButton()->tag(), haldren::NoDataView::kLoginTag);
}

}  // namespace
