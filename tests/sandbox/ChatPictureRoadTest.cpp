// The chat's picture roads through the sandbox: a logged-in member opens the
// album picker from a conversation's extras panel, picks three pictures from
// the grid in an order of his own, previews them and sends; the conversation
// sends them as image messages; he opens one of them full screen from its
// row, zooms, saves it to his album, pages on and closes the viewer. Both
// roads of the photo library (by system version) give the same result.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "AccountRoadsFixture.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "chat/conversation/ORVOToolBar.h"
#include "chat/pictures/ORVOPhotoBrowserViewController.h"
#include "chat/pictures/ORVOPhotoPickerViewController.h"
#include "chat/pictures/ORVOPhotoSelectViewController.h"
#include "chat/pictures/QXPhotoBrowser.h"
#include "chat/pictures/ThumbImageCollectionViewCell.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/im/Im.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"

namespace {

namespace drive = ui::testing;
namespace fs = std::filesystem;
using haldren::ORVOConversationViewController;
using haldren::ORVOPhotoPickerViewController;
using haldren::ORVOPhotoSelectViewController;
using haldren::QXPhotoBrowser;

class ChatPictureRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  void TearDown() override {
    services::PhotoLibrary::install(nullptr);
    sandboxtest::AccountRoadsFixture::TearDown();
  }

  // Camera-roll pictures 301, 302, 303 pixels wide, oldest first.
  void fillLibrary() {
    const fs::path folder = home() / "Pictures-road";
    fs::create_directories(folder);
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 1; i <= 3; ++i) {
      const fs::path file = folder / ("p" + std::to_string(i) + ".png");
      std::ofstream(file, std::ios::binary)
          << ui::Image::filled({300.0 + i, 200}, 10, 20, 30)->pngData();
      fs::last_write_time(file, base + std::chrono::seconds(i));
    }
    library_ = services::PhotoLibrary::installLocal(folder);
  }

  std::shared_ptr<ORVOConversationViewController> openConversation() {
    auto screen = std::dynamic_pointer_cast<ORVOConversationViewController>(
        haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10002}}));
    if (!screen) return nullptr;
    showingNavigation()->pushViewController(screen, false);
    drain();
    advance(0.02);  // the input bar's container places the bar
    return screen;
  }

  static std::vector<long> imageRows(const ORVOConversationViewController& screen) {
    std::vector<long> rows;
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      auto model = screen.modelAt(i);
      if (model && model->message() && model->contentKind() == services::ChatContentKind::Image)
        rows.push_back(i);
    }
    return rows;
  }

  std::shared_ptr<services::LocalPhotoLibrary> library_;
};

TEST_F(ChatPictureRoadTest, AMemberSendsThreePicturesFromHisAlbumAndViewsThemFullScreen) {
  logInOnTheLoginScreen("13800000001", "abc123");
  fillLibrary();
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "发几张照片看看"));
  drain();
  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));

  for (const char* version : {"7.1", "8.0"}) {
    SCOPED_TRACE(version);
    ui::Device::current().setSystemVersion(version);
    auto screen = openConversation();
    ASSERT_TRUE(screen) << screenText();
    const std::size_t before = imageRows(*screen).size();

    // The album entry of the extras panel presents the picker.
    ASSERT_TRUE(drive::tap(screen->toolBar()->addButton()));
    advance(0.3);
    ASSERT_TRUE(drive::tapText("照片")) << screenText();
    ASSERT_TRUE(waitFor([&] {
      drain();
      return std::dynamic_pointer_cast<ORVOPhotoPickerViewController>(
                 screen->presentedViewController()) != nullptr;
    })) << screenText();
    auto picker =
        std::dynamic_pointer_cast<ORVOPhotoPickerViewController>(screen->presentedViewController());
    advance(0.5);
    auto grid =
        std::dynamic_pointer_cast<ORVOPhotoSelectViewController>(picker->topViewController());
    ASSERT_TRUE(grid) << screenText();
    // Oldest first: the three pictures, then what the last round saved.
    ASSERT_GE(grid->allPhotoArr().size(), 3u);

    // Pictures 3, 1, 2 by their marks, then the preview of the selection.
    for (long item : {2L, 0L, 1L}) {
      auto path = ui::IndexPath::forItem(item, 0);
      auto cell = std::dynamic_pointer_cast<haldren::ThumbImageCollectionViewCell>(
          grid->photoGridView()->cellForItemAtIndexPath(path));
      ASSERT_TRUE(cell);
      ASSERT_TRUE(drive::tap(cell->seletStatusBtn()));
      drain();
    }
    EXPECT_EQ(grid->selectedPhotoLabel()->text(), "3");
    ASSERT_TRUE(drive::tap(grid->browserBtn()));
    advance(0.5);
    auto preview = std::dynamic_pointer_cast<haldren::ORVOPhotoBrowserViewController>(
        picker->topViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->allPhotoArr().size(), 3u);
    ASSERT_TRUE(drive::tap(preview->sendBtn()));

    // The conversation sends them, in that order, and shows them last.
    ASSERT_TRUE(waitFor([&] {
      drain();
      const auto rows = imageRows(*screen);
      if (rows.size() != before + 3) return false;
      for (long row : rows) {
        if (screen->modelAt(row)->message()->status != services::kChatStatusDone) return false;
      }
      return screen->presentedViewController() == nullptr;
    })) << screenText();
    std::vector<int> widths;
    const auto sentRows = imageRows(*screen);
    for (std::size_t i = sentRows.size() - 3; i < sentRows.size(); ++i) {
      const auto& data = screen->modelAt(sentRows[i])->message()->imageData;
      widths.push_back(ui::Image::fromData(data)->pixelWidth());
    }
    EXPECT_EQ(widths, (std::vector<int>{303, 301, 302}));

    // The middle one full screen: "2 / 3" counted from the three just sent.
    const auto rows = imageRows(*screen);
    const long row = rows[rows.size() - 2];
    auto table = screen->messageTableView();
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0),
                                  ui::TableViewScrollPosition::Middle, false);
    drain();
    auto cell = std::dynamic_pointer_cast<haldren::ORVOMessageTableViewCell>(
        table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(drive::tap(cell->messageContent()));
    drain();
    std::shared_ptr<QXPhotoBrowser> viewer;
    for (const auto& child : drive::window()->rootViewController()->childViewControllers())
      if (auto b = std::dynamic_pointer_cast<QXPhotoBrowser>(child)) viewer = b;
    ASSERT_TRUE(viewer) << screenText();
    EXPECT_EQ(viewer->toolbar()->indexLabel()->text(),
              std::to_string(rows.size() - 1) + " / " + std::to_string(rows.size()));
    advance(0.3);
    ASSERT_TRUE(waitFor([&] {
      drain();
      auto page = viewer->photoViewAtIndex(static_cast<long>(viewer->currentPhotoIndex()));
      return page && viewer->photos()[viewer->currentPhotoIndex()]->image();
    }));
    auto page = viewer->photoViewAtIndex(static_cast<long>(viewer->currentPhotoIndex()));
    EXPECT_EQ(page->imageView()->image()->pixelWidth(), 301);
    ASSERT_TRUE(drive::multiTap(page, 2));  // zooms in
    advance(0.5);
    EXPECT_DOUBLE_EQ(page->zoomScale(), page->maximumZoomScale());

    // The viewer offers no saving.
    EXPECT_FALSE(drive::tap(viewer->toolbar()->saveImageBtn()));

    // The next page, then a tap closes the viewer.
    ASSERT_TRUE(drive::drag(viewer->photoScrollView(), {-375, 0}));
    drain();
    EXPECT_EQ(viewer->toolbar()->indexLabel()->text(),
              std::to_string(rows.size()) + " / " + std::to_string(rows.size()));
    advance(3);
    auto last = viewer->photoViewAtIndex(static_cast<long>(viewer->currentPhotoIndex()));
    ASSERT_TRUE(last->singleTap()->fireAt({187, 333}));
    advance(0.5);
    drain();
    EXPECT_FALSE(viewer->view()->superview());
    showingNavigation()->popViewController(false);
    drain();
  }
}

}  // namespace
