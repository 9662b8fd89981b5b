// What the phone's own album costs the client: the album picker opened on a
// library folder holding a camera's 8000 x 6000 photo, a 14000 x 14000 JPEG,
// or both, on each road of the library (the newer one asks pictures at a
// size, the older one thumbnails and full-screen pictures). The road: the
// library read, the picker's album list and grid, every picture marked (the
// large picture that is sent), the preview opened on the first and paged to
// the last, and the send. Beside the goal: at most 1 s of processor a
// picture and the client under 200 MB.
//
// Each road runs in a child process of its own, forked once the folders are
// written (the parent keeps no picture): its peak is reset just before the
// road (/proc/self/clear_refs), so the peak is the road's, from the client's
// resident memory at that moment.
//
//   bench_album_picker
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProcessFigures.h"
#include "chat/pictures/ORVOPhotoBrowserViewController.h"
#include "chat/pictures/ORVOPhotoPickerViewController.h"
#include "chat/pictures/ORVOPhotoSelectViewController.h"
#include "chat/pictures/ORVOSelectImgCollectionView.h"
#include "chat/pictures/ThumbImageCollectionViewCell.h"
#include "platform/foundation/AppHome.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/views/Screen.h"
#include "support/CleanRun.h"
#include "support/ui/Driver.h"
#include "support/ui/Pictures.h"

namespace {

namespace fs = std::filesystem;
namespace t = ui::testing;

constexpr double kMostSecondsAPicture = 1.0;
constexpr double kMostMegabytes = 200.0;

struct Figure {
  bool done = false;
  int pictures = 0, sent = 0;
  double seconds = 0;
  double startMegabytes = 0, peakMegabytes = 0;
};

// The grid on the picker's stack.
std::shared_ptr<haldren::ORVOPhotoSelectViewController> gridOf(
    const haldren::ORVOPhotoPickerViewController& picker) {
  for (const auto& controller : picker.viewControllers())
    if (auto grid = std::dynamic_pointer_cast<haldren::ORVOPhotoSelectViewController>(controller))
      return grid;
  return nullptr;
}

void settleAll() {
  t::settle();
  t::advance(haldren::ORVOPhotoSelectViewController::kScrollDelay);
  t::settle();
}

class Receiver : public haldren::ORVOPhotoPickerViewControllerDelegate {
 public:
  void selectedPhotoArray(ui::ViewController&, const std::vector<ui::ImagePtr>& photos) override {
    for (const auto& photo : photos) sent += photo ? 1 : 0;
  }
  int sent = 0;
};

// The picker's road on `folder`, as a member walks it.
Figure walk(const fs::path& folder, const char* systemVersion) {
  Figure figure;
  ui::Device::current().setSystemVersion(systemVersion);
  services::PhotoLibrary::installLocal(folder);
  auto receiver = std::make_shared<Receiver>();
  auto root = std::make_shared<ui::ViewController>();
  t::show(root);
  auto picker = std::make_shared<haldren::ORVOPhotoPickerViewController>();
  picker->setPhotoDelegate(receiver);
  root->presentViewController(picker, false);
  settleAll();
  auto grid = gridOf(*picker);
  if (!grid) return figure;
  figure.pictures = static_cast<int>(grid->allPhotoArr().size());
  auto view = grid->photoGridView();
  for (int i = 0; i < figure.pictures; ++i) {
    const auto path = ui::IndexPath::forItem(i, 0);
    view->scrollToItemAtIndexPath(path, ui::CollectionViewScrollPosition::None, false);
    view->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<haldren::ThumbImageCollectionViewCell>(
        view->cellForItemAtIndexPath(path));
    if (!cell || !t::tap(cell->seletStatusBtn())) return figure;
    t::settle();
  }
  if (!view->tapItem(ui::IndexPath::forItem(0, 0))) return figure;
  settleAll();
  auto preview = std::dynamic_pointer_cast<haldren::ORVOPhotoBrowserViewController>(
      picker->topViewController());
  if (!preview) return figure;
  for (int i = 1; i < figure.pictures; ++i) {
    if (!t::drag(preview->collectionView(), {-ui::Screen::main().bounds().width(), 0}))
      return figure;
    settleAll();
  }
  if (!t::tap(preview->sendBtn())) return figure;
  t::settle();
  figure.sent = receiver->sent;
  figure.done = true;
  return figure;
}

// One road in a child process.
Figure measure(const fs::path& folder, const char* systemVersion) {
  return bench::inChild<Figure>(
      [&] {
        support::startCleanRun();
        const bench::Measure measure;
        Figure figure = walk(folder, systemVersion);
        figure.seconds = measure.seconds();
        figure.startMegabytes = measure.startMegabytes();
        figure.peakMegabytes = measure.peakMegabytes();
        return figure;
      },
      "a road gave no figure");
}

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

int main() {
  const fs::path base = fs::temp_directory_path() / ("bench-album-" + std::to_string(getpid()));
  std::printf("making the pictures...\n");
  {
    const std::string camera = ui::testing::cameraJpeg(8000, 6000, 90, 6);
    write(base / "camera" / "camera.jpg", camera);
    write(base / "both" / "camera.jpg", camera);
  }
  {
    const std::string huge = ui::testing::cameraJpeg(14000, 14000, 10, 3);
    write(base / "huge" / "huge.jpg", huge);
    write(base / "both" / "huge.jpg", huge);
  }
  std::printf("%u cores; load average at start: ", std::thread::hardware_concurrency());
  {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::printf("%s\n", line.c_str());
  }
  std::printf("goal: at most %.1f s of processor a picture, the client under %.0f MB\n\n",
              kMostSecondsAPicture, kMostMegabytes);
  std::printf("%-32s %-6s %8s %5s %10s %10s %9s  %s\n", "album", "road", "pictures", "sent",
              "cpu s", "cpu s/pic", "peak MB", "goal");
  struct Album {
    const char* what;
    const char* folder;
  };
  bool met = true;
  for (const Album& album : {Album{"camera 8000x6000", "camera"}, Album{"baseline 14000^2", "huge"},
                             Album{"both", "both"}}) {
    for (const auto& [road, version] : {std::pair{"newer", "8.0"}, std::pair{"older", "7.1"}}) {
      const Figure f = measure(base / album.folder, version);
      const double each = f.pictures > 0 ? f.seconds / f.pictures : f.seconds;
      const bool within = f.done && f.sent == f.pictures && each <= kMostSecondsAPicture &&
                          f.peakMegabytes <= kMostMegabytes;
      met = met && within;
      std::printf("%-32s %-6s %8d %5d %10.3f %10.3f %9.1f  %s\n", album.what, road, f.pictures,
                  f.sent, f.seconds, each, f.peakMegabytes,
                  within ? "met" : (f.done ? "MISSED" : "road failed"));
    }
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  std::printf("\n%s\n", met ? "every road within the goal" : "some road past the goal");
  return met ? 0 : 1;
}
