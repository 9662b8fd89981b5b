// The album picker on both roads of the photo library: the album list, the
// grid with its selection and limit, the preview, and what is handed to the
// receiver when the member sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chat/pictures/ORVOAlbumViewController.h"
#include "chat/pictures/ORVOPhotoBrowserViewController.h"
#include "chat/pictures/ORVOPhotoModel.h"
#include "chat/pictures/ORVOPhotoPickerViewController.h"
#include "chat/pictures/ORVOPhotoSelectViewController.h"
#include "chat/pictures/ORVOSelectImgCollectionView.h"
#include "chat/pictures/ThumbImageCollectionViewCell.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"
#include "support/CleanRun.h"
#include "support/ui/Driver.h"

namespace {

namespace fs = std::filesystem;
namespace t = ui::testing;
using haldren::ORVOAlbumViewController;
using haldren::ORVOPhotoBrowserViewController;
using haldren::ORVOPhotoModel;
using haldren::ORVOPhotoPickerViewController;
using haldren::ORVOPhotoSelectViewController;
using haldren::ThumbImageCollectionViewCell;

// The library, recording the pictures asked of it.
class RecordingLibrary : public services::LocalPhotoLibrary {
 public:
  using services::LocalPhotoLibrary::LocalPhotoLibrary;
  struct Request {
    std::string fileName;
    ui::Size target;
    services::ImageContentMode mode;
  };
  int requestImage(const services::PhotoAsset& asset, ui::Size target,
                   services::ImageContentMode mode, bool synchronous,
                   ImageHandler handler) override {
    requests.push_back({asset.fileName, target, mode});
    return services::LocalPhotoLibrary::requestImage(asset, target, mode, synchronous,
                                                     std::move(handler));
  }
  // Requests for the large pictures (not a thumbnail or poster, which are
  // small, nor a preview page, a square of the screen's width in pixels).
  std::vector<Request> largeRequests() const {
    const double page = ui::Screen::main().bounds().width() * ui::Screen::main().scale();
    std::vector<Request> out;
    for (const auto& r : requests) {
      const bool previewPage = r.target.width == page && r.target.height == page;
      if ((r.target.width >= 400 || r.target.height >= 400) && !previewPage) out.push_back(r);
    }
    return out;
  }
  std::vector<Request> requests;
};

class Receiver : public haldren::ORVOPhotoPickerViewControllerDelegate {
 public:
  void selectedPhotoArray(ui::ViewController&, const std::vector<ui::ImagePtr>& photos) override {
    calls.push_back(photos);
  }
  std::vector<std::vector<ui::ImagePtr>> calls;
};

enum class Road { AssetsLibrary, Photos };
const char* versionOf(Road road) {
  return road == Road::Photos ? "8.0" : "7.1";
}

// A library folder: camera-roll pictures 101, 102, ... pixels wide (the
// width tells a picture) and a film; the album "旅行" with two pictures; the
// album "影片" with a film only.
class AlbumPickerTest : public t::ToolkitTest {
 protected:
  void SetUp() override {
    t::ToolkitTest::SetUp();
    support::startCleanRun();
    folder_ = fs::temp_directory_path() /
              ("album-picker-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "旅行");
    fs::create_directories(folder_ / "影片");
    receiver_ = std::make_shared<Receiver>();
  }
  void TearDown() override {
    services::PhotoLibrary::install(nullptr);
    ui::AlertView::dismissAll();
    fs::remove_all(folder_);
    t::ToolkitTest::TearDown();
  }

  void picture(const std::string& name, int w, int h, int seconds) {
    auto image = ui::Image::filled({static_cast<double>(w), static_cast<double>(h)}, 30, 60, 90);
    std::ofstream(folder_ / name, std::ios::binary) << image->pngData();
    setTime(folder_ / name, seconds);
  }
  void film(const std::string& name, int seconds) {
    std::ofstream(folder_ / name) << "film";
    setTime(folder_ / name, seconds);
  }
  static void setTime(const fs::path& path, int seconds) {
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, base + std::chrono::seconds(seconds));
  }
  // `n` camera-roll pictures p1.png.. (p<i> is 100 + i wide), a film among
  // them, and the two albums.
  void fill(int n) {
    for (int i = 1; i <= n; ++i) picture("p" + std::to_string(i) + ".png", 100 + i, 50, 10 * i);
    film("clip.mov", 15);
    picture("旅行/beach.png", 201, 60, 5);
    picture("旅行/hill.png", 202, 60, 500);
    film("影片/movie.mov", 7);
  }

  void openPicker(Road road) {
    ui::Device::current().setSystemVersion(versionOf(road));
    library_ = std::make_shared<RecordingLibrary>(folder_);
    services::PhotoLibrary::install(library_);
    root_ = std::make_shared<ui::ViewController>();
    t::show(root_);
    picker_ = std::make_shared<ORVOPhotoPickerViewController>();
    picker_->setPhotoDelegate(receiver_);
    root_->presentViewController(picker_, false);
    settleAll();
  }
  static void settleAll() {
    t::settle();
    t::advance(ORVOPhotoSelectViewController::kScrollDelay);
    t::settle();
  }

  // The grid on the picker's stack (under the preview, when one is open).
  std::shared_ptr<ORVOPhotoSelectViewController> grid() const {
    const auto& stack = picker_->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (auto g = std::dynamic_pointer_cast<ORVOPhotoSelectViewController>(*it)) return g;
    return nullptr;
  }
  std::shared_ptr<ORVOPhotoBrowserViewController> preview() const {
    return std::dynamic_pointer_cast<ORVOPhotoBrowserViewController>(picker_->topViewController());
  }
  bool pickerOpen() const { return root_->presentedViewController() == picker_; }

  // The widths of the grid's pictures, in grid order.
  std::vector<int> gridWidths() const {
    std::vector<int> out;
    for (const auto& m : grid()->allPhotoArr()) out.push_back(m->anyAsset()->pixelWidth);
    return out;
  }
  static std::vector<std::string> titles(const ORVOAlbumViewController& list) {
    std::vector<std::string> out;
    for (const auto& a : list.albumArr()) out.push_back(a->albumTittle());
    return out;
  }

  // The grid cell of item `i` (0 the first), in sight.
  std::shared_ptr<ThumbImageCollectionViewCell> cell(long i) const {
    auto view = grid()->photoGridView();
    const auto path = ui::IndexPath::forItem(i, 0);
    view->scrollToItemAtIndexPath(path, ui::CollectionViewScrollPosition::None, false);
    view->layoutIfNeeded();
    return std::dynamic_pointer_cast<ThumbImageCollectionViewCell>(
        view->cellForItemAtIndexPath(path));
  }
  // Taps the mark of item `i`.
  bool mark(long i) {
    auto c = cell(i);
    if (!c || !t::tap(c->seletStatusBtn())) return false;
    t::settle();
    return true;
  }
  // Taps item `i` (not its mark): the preview opens on it.
  bool open(long i) {
    if (!cell(i) || !grid()->photoGridView()->tapItem(ui::IndexPath::forItem(i, 0))) return false;
    settleAll();
    return true;
  }
  long itemOfWidth(int width) const {
    const auto& all = grid()->allPhotoArr();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i]->anyAsset()->pixelWidth == width) return static_cast<long>(i);
    return -1;
  }
  static std::vector<int> widths(const std::vector<ui::ImagePtr>& images) {
    std::vector<int> out;
    for (const auto& image : images) out.push_back(image ? image->pixelWidth() : -1);
    return out;
  }

  fs::path folder_;
  std::shared_ptr<RecordingLibrary> library_;
  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ORVOPhotoPickerViewController> picker_;
};

TEST_F(AlbumPickerTest, BothRoadsListTheirAlbumsAndOpenTheFirst) {
  fill(3);
  for (Road road : {Road::AssetsLibrary, Road::Photos}) {
    SCOPED_TRACE(versionOf(road));
    openPicker(road);
    auto list = picker_->albumVC();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "相簿");
    // On the newer road a film is an asset like a picture, so an album of
    // films has its row; the older road's groups count pictures only.
    EXPECT_EQ(titles(*list), road == Road::Photos
                                 ? (std::vector<std::string>{"相机胶卷", "影片", "旅行"})
                                 : (std::vector<std::string>{"相机胶卷", "旅行"}));
    for (const auto& album : list->albumArr()) EXPECT_TRUE(album->albumImage()) << "a poster";
    ASSERT_TRUE(grid()) << "the first album's grid is shown";
    ASSERT_EQ(picker_->viewControllers().size(), 2u);  // the list, and the grid over it
    // In the library's order (by name); films (640 wide) too on the newer
    // road. On this library its all-assets fetch also holds the albums'
    // assets, after the camera roll's.
    const std::vector<int> cameraRoll = road == Road::Photos
                                            ? std::vector<int>{640, 101, 102, 103, 640, 201, 202}
                                            : std::vector<int>{101, 102, 103};
    EXPECT_EQ(gridWidths(), cameraRoll);
    EXPECT_EQ(grid()->selectedPhotoLabel()->isHidden(), true);
    EXPECT_FALSE(grid()->sendBtn()->isEnabled());
    EXPECT_FALSE(grid()->browserBtn()->isEnabled());

    // The chosen album is the one the grid shows.
    ASSERT_TRUE(t::tapBack());
    t::settle();
    const auto all = titles(*list);
    const long travel = std::find(all.begin(), all.end(), "旅行") - all.begin();
    ASSERT_TRUE(
        t::tap(list->albumTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(travel, 0))));
    settleAll();
    ASSERT_TRUE(grid());
    EXPECT_EQ(gridWidths(), (std::vector<int>{201, 202}));
    if (road == Road::Photos) {
      // The album of films: its film, sent as its still.
      ASSERT_TRUE(t::tapBack());
      t::settle();
      ASSERT_TRUE(t::tap(list->albumTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0))));
      settleAll();
      ASSERT_TRUE(grid());
      EXPECT_EQ(gridWidths(), (std::vector<int>{640}));
    }
    ASSERT_TRUE(t::tapBarButton("取消"));
    t::settle();
    EXPECT_FALSE(pickerOpen());
    EXPECT_TRUE(receiver_->calls.empty()) << "cancel hands nothing over";
  }
}

TEST_F(AlbumPickerTest, TheOlderRoadOpensTheFirstAlbumATenthOfASecondAfterLoading) {
  fill(2);
  ui::Device::current().setSystemVersion(versionOf(Road::AssetsLibrary));
  library_ = std::make_shared<RecordingLibrary>(folder_);
  services::PhotoLibrary::install(library_);
  root_ = std::make_shared<ui::ViewController>();
  t::show(root_);
  picker_ = std::make_shared<ORVOPhotoPickerViewController>();
  picker_->setPhotoDelegate(receiver_);
  root_->presentViewController(picker_, false);
  t::settle();
  // The groups are in, but the list waits.
  EXPECT_EQ(titles(*picker_->albumVC()), (std::vector<std::string>{"相机胶卷", "旅行"}));
  EXPECT_EQ(picker_->viewControllers().size(), 1u);
  t::advance(0.09);
  t::settle();
  EXPECT_EQ(picker_->viewControllers().size(), 1u);
  t::advance(0.02);
  t::settle();
  ASSERT_TRUE(grid());
  EXPECT_EQ(gridWidths(), (std::vector<int>{101, 102}));
}

TEST_F(AlbumPickerTest, AnEmptyOrRefusedLibraryShowsAnEmptyCameraRoll) {
  // Photos road: one row without poster and its empty grid, nothing said.
  openPicker(Road::Photos);
  EXPECT_EQ(titles(*picker_->albumVC()), std::vector<std::string>{"相机胶卷"});
  EXPECT_FALSE(picker_->albumVC()->albumArr()[0]->albumImage());
  ASSERT_TRUE(grid());
  EXPECT_EQ(grid()->title(), "相机胶卷");
  EXPECT_TRUE(grid()->allPhotoArr().empty());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  t::tapBarButton("取消");
  t::settle();

  // The older road refused: the list stays empty; a grid opened on it says
  // how to allow access.
  fill(2);
  ui::Device::current().setSystemVersion("7.1");
  auto refused = std::make_shared<RecordingLibrary>(folder_);
  refused->setAccessDenied(true);
  services::PhotoLibrary::install(refused);
  auto picker = std::make_shared<ORVOPhotoPickerViewController>();
  root_->presentViewController(picker, false);
  settleAll();
  EXPECT_TRUE(picker->albumVC()->albumArr().empty());
  EXPECT_EQ(picker->albumVC()->getDataschedule(), 0) << "every enumeration ended";
  auto lone = std::make_shared<ORVOPhotoSelectViewController>();
  picker->pushViewController(lone, false);
  settleAll();
  EXPECT_TRUE(lone->allPhotoArr().empty());
  auto alert = t::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "提示");
  EXPECT_EQ(alert->message(), "请允许访问相册,方可使用此功能!\n您可以在\"设置->隐私->照片\"中启用");
  EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"取消", "设置"}));
}

TEST_F(AlbumPickerTest, SendsThePicturesInTheOrderTheyWereSelected) {
  fill(3);
  for (Road road : {Road::AssetsLibrary, Road::Photos}) {
    SCOPED_TRACE(versionOf(road));
    receiver_->calls.clear();
    openPicker(road);
    for (int width : {103, 101, 102}) ASSERT_TRUE(mark(itemOfWidth(width)));
    EXPECT_EQ(grid()->selectedPhotoLabel()->text(), "3");
    EXPECT_FALSE(grid()->selectedPhotoLabel()->isHidden());
    // Deselecting and selecting again moves a picture to the end.
    ASSERT_TRUE(mark(itemOfWidth(101)));
    EXPECT_EQ(grid()->selectedPhotoLabel()->text(), "2");
    ASSERT_TRUE(mark(itemOfWidth(101)));
    ASSERT_TRUE(t::tap(grid()->sendBtn()));
    t::settle();
    ASSERT_EQ(receiver_->calls.size(), 1u);
    EXPECT_EQ(widths(receiver_->calls[0]), (std::vector<int>{103, 102, 101}));
    EXPECT_FALSE(pickerOpen()) << "the picker closes after sending";
  }
}

TEST_F(AlbumPickerTest, ATenthSelectionIsRefusedBeforeAnythingIsFetched) {
  fill(10);
  openPicker(Road::Photos);
  for (int width = 101; width <= 109; ++width) ASSERT_TRUE(mark(itemOfWidth(width)));
  EXPECT_EQ(grid()->selectedPhotoLabel()->text(), "9");
  const auto fetched = library_->largeRequests().size();
  EXPECT_EQ(fetched, 9u);

  const long tenth = itemOfWidth(110);
  ASSERT_TRUE(mark(tenth));
  EXPECT_TRUE(t::isShown("最多选择9张图片"));
  EXPECT_FALSE(grid()->allPhotoArr()[static_cast<std::size_t>(tenth)]->isSelected());
  EXPECT_FALSE(cell(tenth)->seletStatusBtn()->isSelected());
  EXPECT_EQ(grid()->selectedPhotoLabel()->text(), "9");
  EXPECT_EQ(library_->largeRequests().size(), fetched) << "nothing fetched for the tenth";

  // The preview keeps the same limit.
  auto theGrid = grid();
  t::advance(2);
  ASSERT_TRUE(open(tenth));
  ASSERT_TRUE(preview());
  ASSERT_TRUE(t::tap(preview()->selectStatusBtn()));
  EXPECT_TRUE(t::isShown("最多选择9张图片"));
  EXPECT_FALSE(preview()->selectStatusBtn()->isSelected());
  EXPECT_EQ(theGrid->selectedPhotos().size(), 9u);
  EXPECT_EQ(library_->largeRequests().size(), fetched);
}

TEST_F(AlbumPickerTest, APictureThatCannotBeReadIsSkippedAndTheOthersAreSent) {
  fill(3);
  // Its header is whole, its pixels cut short: listed, shown empty, never
  // decoded.
  fs::resize_file(folder_ / "p2.png", fs::file_size(folder_ / "p2.png") - 20);
  openPicker(Road::Photos);
  for (int width : {101, 102, 103}) ASSERT_TRUE(mark(itemOfWidth(width)));
  ASSERT_TRUE(t::tap(grid()->sendBtn()));
  t::settle();
  ASSERT_EQ(receiver_->calls.size(), 1u);
  EXPECT_EQ(widths(receiver_->calls[0]), (std::vector<int>{101, 103}));
  EXPECT_FALSE(t::isShown("p2.png")) << "a skipped picture is only logged";
  EXPECT_FALSE(pickerOpen());
}

TEST_F(AlbumPickerTest, LargePicturesAreBoundedAndTheFullSizeSwitchOnlyFitsThem) {
  struct Case {
    ui::Size origin, expected;
  };
  for (const Case& c : {Case{{4000, 3000}, {1280, 960}}, Case{{3000, 4000}, {540, 720}},
                        Case{{720, 720}, {720, 720}}, Case{{100, 100}, {720, 720}},
                        Case{{0, 300}, {0, 0}}, Case{{300, 0}, {0, 0}}}) {
    SCOPED_TRACE(ui::toString(c.origin));
    EXPECT_EQ(ORVOPhotoModel::fetchImageSizeWithOriginSize(c.origin), c.expected);
  }

  picture("wide.png", 1600, 1200, 1);
  openPicker(Road::Photos);
  ASSERT_EQ(gridWidths(), std::vector<int>{1600});
  ASSERT_TRUE(mark(0));
  ASSERT_EQ(library_->largeRequests().size(), 1u);
  EXPECT_EQ(library_->largeRequests()[0].target, (ui::Size{1280, 960}));
  EXPECT_EQ(library_->largeRequests()[0].mode, services::ImageContentMode::AspectFill);

  // In the preview the switch asks again in the same box, fitted: never the
  // picture's own pixels. Each flip asks again.
  ASSERT_TRUE(t::tap(grid()->browserBtn()));
  settleAll();
  ASSERT_TRUE(preview());
  EXPECT_TRUE(preview()->selectStatusBtn()->isSelected());
  ASSERT_TRUE(t::tap(preview()->selectOriginBtn()));
  t::settle();
  EXPECT_TRUE(preview()->selectOriginBtn()->isSelected());
  ASSERT_EQ(library_->largeRequests().size(), 2u);
  EXPECT_EQ(library_->largeRequests()[1].target, (ui::Size{1280, 960}));
  EXPECT_EQ(library_->largeRequests()[1].mode, services::ImageContentMode::AspectFit);
  ASSERT_TRUE(t::tap(preview()->selectOriginBtn()));
  ASSERT_TRUE(t::tap(preview()->selectOriginBtn()));
  t::settle();
  EXPECT_EQ(library_->largeRequests().size(), 4u);
  ASSERT_TRUE(t::tap(preview()->sendBtn()));
  t::settle();
  ASSERT_EQ(receiver_->calls.size(), 1u);
  ASSERT_EQ(receiver_->calls[0].size(), 1u);
  EXPECT_EQ(receiver_->calls[0][0]->pixelWidth(), 1280) << "bounded, not the original";
  EXPECT_EQ(receiver_->calls[0][0]->pixelHeight(), 960);

  // A picture selected after the switch was set is filled like any other.
  receiver_->calls.clear();
  openPicker(Road::Photos);
  ASSERT_TRUE(mark(0));
  ASSERT_TRUE(open(0));
  ASSERT_TRUE(preview());
  ASSERT_TRUE(t::tap(preview()->selectOriginBtn()));  // switch on
  ASSERT_TRUE(t::tap(preview()->selectStatusBtn()));  // deselected
  ASSERT_TRUE(t::tap(preview()->selectStatusBtn()));  // and selected again
  t::settle();
  EXPECT_EQ(library_->largeRequests().back().mode, services::ImageContentMode::AspectFill);
}

TEST_F(AlbumPickerTest, AFilmIsSentAsItsStill) {
  fill(1);
  openPicker(Road::Photos);
  ASSERT_TRUE(mark(itemOfWidth(640)));
  ASSERT_TRUE(t::tap(grid()->sendBtn()));
  t::settle();
  ASSERT_EQ(receiver_->calls.size(), 1u);
  ASSERT_EQ(receiver_->calls[0].size(), 1u);
  EXPECT_EQ(receiver_->calls[0][0]->pixelWidth(), 640);
  EXPECT_EQ(receiver_->calls[0][0]->pixelHeight(), 360);
}

TEST_F(AlbumPickerTest, ThePreviewChangesTheGridsSelectionAndSendsWhatIsOnScreenAlone) {
  fill(6);
  openPicker(Road::Photos);
  const long fifth = itemOfWidth(105);
  ASSERT_TRUE(open(fifth));
  ASSERT_TRUE(preview());
  EXPECT_EQ(preview()->currentIndex().item(), fifth);
  EXPECT_EQ(preview()->allPhotoArr().size(), grid()->allPhotoArr().size());
  // Select it here: the grid's badge and mark follow after going back.
  EXPECT_FALSE(preview()->selectStatusBtn()->isSelected());
  auto theGrid = grid();
  ASSERT_TRUE(t::tap(preview()->selectStatusBtn()));
  t::settle();
  ASSERT_TRUE(t::tap(preview()->backBtn()));
  settleAll();
  ASSERT_TRUE(grid());
  EXPECT_EQ(grid()->selectedPhotoLabel()->text(), "1");
  EXPECT_TRUE(cell(fifth)->seletStatusBtn()->isSelected());
  EXPECT_TRUE(grid()->sendBtn()->isEnabled());

  // The preview button shows the selection alone; deselecting there empties
  // the grid's selection.
  ASSERT_TRUE(mark(itemOfWidth(102)));
  ASSERT_TRUE(t::tap(grid()->browserBtn()));
  settleAll();
  ASSERT_TRUE(preview());
  ASSERT_EQ(preview()->allPhotoArr().size(), 2u);
  EXPECT_EQ(preview()->allPhotoArr()[0]->anyAsset()->pixelWidth, 105);
  EXPECT_EQ(preview()->currentIndex().item(), 0);
  ASSERT_TRUE(t::tap(preview()->selectStatusBtn()));
  ASSERT_TRUE(t::drag(preview()->collectionView(), {-375, 0}));
  t::settle();
  EXPECT_EQ(preview()->currentIndex().item(), 1);
  EXPECT_TRUE(preview()->selectStatusBtn()->isSelected());
  ASSERT_TRUE(t::tap(preview()->selectStatusBtn()));
  EXPECT_TRUE(theGrid->selectedPhotos().empty());
  EXPECT_EQ(preview()->allPhotoArr().size(), 2u) << "the preview keeps its pages";

  // With nothing selected, send takes the picture on screen alone.
  ASSERT_TRUE(t::tap(preview()->sendBtn()));
  t::settle();
  ASSERT_EQ(receiver_->calls.size(), 1u);
  EXPECT_EQ(widths(receiver_->calls[0]), std::vector<int>{102});
  EXPECT_FALSE(pickerOpen());
}

// A data source of `count` 80-point items, four to a row.
class Items : public ui::CollectionViewDataSource {
 public:
  long count = 0;
  long numberOfItemsInSection(ui::CollectionView&, long) override { return count; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath&) override {
    return std::make_shared<ui::CollectionViewCell>();
  }
};

TEST(SelectImgCollectionView, ContentThatGrowsKeepsThePicturesInView) {
  ui::CollectionViewFlowLayout layout;
  layout.itemSize = {80, 80};
  layout.minimumLineSpacing = 0;
  layout.minimumInteritemSpacing = 0;
  auto grid =
      std::make_shared<haldren::ORVOSelectImgCollectionView>(ui::Rect{0, 0, 320, 400}, layout);
  auto items = std::make_shared<Items>();
  grid->setDataSource(items);
  items->count = 40;  // ten rows
  grid->reloadData();
  grid->layoutIfNeeded();
  ASSERT_EQ(grid->contentSize().height, 800);
  grid->setContentOffset({0, 200});
  // Two more rows: the offset follows by their height.
  items->count = 48;
  grid->reloadData();
  grid->layoutIfNeeded();
  EXPECT_EQ(grid->contentSize().height, 960);
  EXPECT_EQ(grid->contentOffset().y, 360);
  // Fewer rows: the offset stays.
  items->count = 44;
  grid->reloadData();
  grid->layoutIfNeeded();
  EXPECT_EQ(grid->contentOffset().y, 360);
}

}  // namespace
