#include "platform/services/PhotoLibrary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Activity.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UI.h"
#include "support/PrivateFiles.h"
#include "support/ui/Driver.h"
#include "support/ui/Pictures.h"

namespace {

namespace fs = std::filesystem;
namespace t = ui::testing;
using services::AssetMediaKind;
using services::PhotoAsset;

// A library folder: pictures at the top (the camera roll) whose names give
// their order and whose modification times run the other way, an album
// folder, a film and a file that is no picture.
class PhotoLibraryTest : public t::ToolkitTest {
 protected:
  void SetUp() override {
    t::ToolkitTest::SetUp();
    sys::Log::setEcho(false);
    sys::Log::clear();
    // A folder of this process's own: copies of the program started at once
    // (which may draw the same random seed) never share one.
    std::string pattern =
        (fs::temp_directory_path() /
         ("photos-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
          "-XXXXXX"))
            .string();
    ASSERT_TRUE(::mkdtemp(pattern.data())) << pattern;
    folder_ = pattern;
    fs::create_directories(folder_ / "旅行");
    // Newest first by time: the order is the names' ("p10" after "p3").
    picture("p1.png", 40, 30, 4000);
    picture("p2.jpg", 30, 60, 3000);
    film("p3-clip.mov", 2000);
    picture("p10.png", 50, 50, 1000);
    picture("旅行/beach.jpg", 64, 48, 3500);
    picture("旅行/hill.png", 20, 20, 500);
    std::ofstream(folder_ / "notes.png") << "not a picture at all";
    setTime(folder_ / "notes.png", 1200);
    library_ = services::PhotoLibrary::installLocal(folder_);
  }
  void TearDown() override {
    services::PhotoLibrary::install(nullptr);
    fs::remove_all(folder_);
    t::ToolkitTest::TearDown();
  }
  static void setTime(const fs::path& path, int seconds) {
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, base + std::chrono::seconds(seconds));
  }
  void picture(const std::string& name, int w, int h, int seconds) {
    auto image = ui::Image::filled({static_cast<double>(w), static_cast<double>(h)}, 200, 100, 50);
    const bool jpeg = name.ends_with(".jpg");
    std::ofstream(folder_ / name, std::ios::binary)
        << (jpeg ? image->jpegData(0.8) : image->pngData());
    setTime(folder_ / name, seconds);
  }
  void film(const std::string& name, int seconds) {
    std::ofstream(folder_ / name) << "film";
    setTime(folder_ / name, seconds);
  }
  static std::vector<std::string> names(const std::vector<PhotoAsset>& assets) {
    std::vector<std::string> out;
    for (auto& a : assets) out.push_back(a.fileName);
    return out;
  }

  fs::path folder_;
  std::shared_ptr<services::LocalPhotoLibrary> library_;
};

TEST_F(PhotoLibraryTest, TheNewerRoadFetchesEveryAssetInNameOrderWithItsFacts) {
  auto all = library_->fetchAssets();
  EXPECT_EQ(names(all), (std::vector<std::string>{"p1.png", "p2.jpg", "p3-clip.mov", "p10.png",
                                                  "beach.jpg", "hill.png"}));
  EXPECT_EQ(all[0].pixelWidth, 40);
  EXPECT_EQ(all[0].pixelHeight, 30);
  EXPECT_EQ(all[1].pixelWidth, 30);
  EXPECT_EQ(all[1].pixelHeight, 60);
  EXPECT_EQ(all[0].mediaKind, AssetMediaKind::Image);
  EXPECT_EQ(all[2].mediaKind, AssetMediaKind::Video);
  EXPECT_GT(all[0].creationDate, all[1].creationDate) << "the file's time, not the order";
  EXPECT_FALSE(all[0].localIdentifier.empty());
  EXPECT_NE(all[0].localIdentifier, all[1].localIdentifier);
  EXPECT_TRUE(sys::Log::contains("photo library: skipped notes.png: not a picture"));

  // Albums: the folder's sub-folders, none of them smart.
  EXPECT_TRUE(
      library_->fetchAssetCollections(services::AssetCollectionType::SmartAlbum, 2).empty());
  auto albums = library_->fetchTopLevelUserCollections();
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].localizedTitle, "旅行");
  EXPECT_EQ(names(library_->fetchAssetsInCollection(albums[0])),
            (std::vector<std::string>{"beach.jpg", "hill.png"}));
}

TEST_F(PhotoLibraryTest, ImagesComeAtTheTargetSizeLaterOrAtOnce) {
  auto asset = library_->fetchAssets()[1];  // p2.jpg, 30 x 60
  struct Case {
    ui::Size target;
    services::ImageContentMode mode;
    int w, h;
  } cases[] = {{{20, 20}, services::ImageContentMode::AspectFit, 10, 20},
               {{20, 20}, services::ImageContentMode::AspectFill, 20, 40},
               {{720, 720}, services::ImageContentMode::AspectFill, 30, 60}};  // never enlarged
  for (const auto& c : cases) {
    ui::ImagePtr got;
    library_->requestImage(asset, c.target, c.mode, true, [&](const ui::ImagePtr& i) { got = i; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pixelWidth(), c.w);
    EXPECT_EQ(got->pixelHeight(), c.h);
  }
  ui::ImagePtr later;
  library_->requestImage(asset, {55, 54}, services::ImageContentMode::AspectFit, false,
                         [&](const ui::ImagePtr& i) { later = i; });
  EXPECT_FALSE(later);
  t::settle();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->pixelHeight(), 54);
}

TEST_F(PhotoLibraryTest, TheOlderRoadEnumeratesGroupsOfPhotosAndEndsEachEnumeration) {
  std::vector<std::string> groups;
  std::vector<std::vector<std::string>> photos;
  int ends = 0;
  for (unsigned type : {services::AssetsGroupType::SavedPhotos, services::AssetsGroupType::Album,
                        services::AssetsGroupType::Event, services::AssetsGroupType::Faces})
    library_->enumerateGroups(
        type,
        [&](const services::AssetsGroup* g) {
          if (!g) return void(++ends);
          auto group = *g;
          group.setAssetsFilterAllPhotos();
          groups.push_back(group.name);
          photos.push_back(names(group.assets()));
          EXPECT_TRUE(group.posterImage);
        },
        [&](const services::PhotoLibraryError&) { ADD_FAILURE() << "refused"; });
  EXPECT_EQ(ends, 0);  // nothing before the loop turns
  t::settle();
  EXPECT_EQ(ends, 4);
  EXPECT_EQ(groups, (std::vector<std::string>{"相机胶卷", "旅行"}));
  // The camera roll: the same pictures as the newer road, in the same
  // order, the film left out.
  std::vector<std::string> newer;
  for (auto& a : library_->fetchAssets())
    if (a.album.empty() && a.mediaKind == AssetMediaKind::Image) newer.push_back(a.fileName);
  EXPECT_EQ(photos[0], newer);
  EXPECT_EQ(photos[0], (std::vector<std::string>{"p1.png", "p2.jpg", "p10.png"}));
}

TEST_F(PhotoLibraryTest, AssetsAreFoundByTheirAddressWithThumbnailAndFullScreenPicture) {
  auto asset = library_->fetchAssets()[0];
  const PhotoAsset* found = nullptr;
  PhotoAsset copy;
  bool missing = false;
  library_->assetForURL(asset.url, [&](const PhotoAsset* a) { found = a, copy = a ? *a : copy; },
                        {});
  library_->assetForURL("assets-library://asset/asset.PNG?id=nope&ext=PNG",
                        [&](const PhotoAsset* a) { missing = a == nullptr; }, {});
  t::settle();
  ASSERT_TRUE(found);
  EXPECT_EQ(copy.localIdentifier, asset.localIdentifier);
  EXPECT_TRUE(missing);
  auto thumb = library_->thumbnail(asset);
  EXPECT_EQ(thumb->pixelWidth(), thumb->pixelHeight());
  auto full = library_->fullScreenImage(asset);
  EXPECT_EQ(full->pixelWidth(), 40);  // smaller than the screen: as it is
}

TEST_F(PhotoLibraryTest, ARefusedLibraryGivesNoAlbumsNoAssetsAndFailsEnumerations) {
  library_->setAccessDenied(true);
  EXPECT_EQ(library_->authorizationStatus(), services::PhotoAuthorizationStatus::Denied);
  EXPECT_TRUE(library_->fetchAssets().empty());
  EXPECT_TRUE(library_->fetchTopLevelUserCollections().empty());
  int groups = 0;
  std::vector<int> failures;
  library_->enumerateGroups(
      services::AssetsGroupType::All, [&](const services::AssetsGroup*) { ++groups; },
      [&](const services::PhotoLibraryError& e) { failures.push_back(e.code); });
  library_->assetForURL(
      "x", [&](const PhotoAsset*) { ++groups; },
      [&](const services::PhotoLibraryError& e) { failures.push_back(e.code); });
  t::settle();
  EXPECT_EQ(groups, 0);
  EXPECT_EQ(failures, (std::vector<int>{services::PhotoLibraryErrorCode::AccessDenied,
                                        services::PhotoLibraryErrorCode::AccessDenied}));
  EXPECT_TRUE(library_->pickerItems(ui::ImagePickerSourceType::PhotoLibrary).empty());
}

// A screen that picks through the picker and crops what it got, as the
// avatar road does.
class Picking : public ui::ViewController, public ui::ImagePickerControllerDelegate {
 public:
  std::vector<ui::ImagePickerInfo> picked;
  int cancelled = 0;
  void imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                   const ui::ImagePickerInfo& info) override {
    picked.push_back(info);
    auto crop = std::make_shared<ui::ViewController>();
    editor = std::make_shared<ui::ImageCropperView>(ui::Rect(0, 64, 375, 603));
    editor->setImage(info.originalImage);
    crop->view()->addSubview(editor);
    picker.setNavigationBarHidden(true);
    picker.pushViewController(crop, true);
  }
  void imagePickerDidCancel(ui::ImagePickerController& picker) override {
    ++cancelled;
    picker.dismissViewController(true);
  }
  std::shared_ptr<ui::ImageCropperView> editor;
};

TEST_F(PhotoLibraryTest, APicturePickedThroughThePickerIsCroppedAfterATurn) {
  auto screen = std::make_shared<Picking>();
  t::show(screen);
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(ui::ImagePickerSourceType::PhotoLibrary);
  picker->setPickerDelegate(screen);
  screen->presentViewController(picker, true);
  EXPECT_EQ(t::imagePicker(), picker);
  // Rows: the camera roll's pictures in the library's order; films only
  // when asked for.
  EXPECT_TRUE(t::isShown("1. p1.png"));
  EXPECT_TRUE(t::isShown("3. p10.png"));
  EXPECT_FALSE(t::isShown("p3-clip.mov"));
  EXPECT_FALSE(t::pickImage(4));

  ASSERT_TRUE(t::pickImage(2));
  ASSERT_EQ(screen->picked.size(), 1u);
  EXPECT_EQ(screen->picked[0].mediaType, ui::kMediaTypeImage);
  EXPECT_EQ(screen->picked[0].originalImage->pixelWidth(), 30);
  EXPECT_FALSE(screen->picked[0].editedImage);
  EXPECT_EQ(t::topController()->view()->subviews().back(), screen->editor);
  ASSERT_TRUE(t::rotate(screen->editor, std::acos(-1.0) / 2));
  auto square = screen->editor->croppedImage();
  ASSERT_TRUE(square);
  // 30 x 60 filling the frame: 30 of its pixels across.
  EXPECT_EQ(square->pixelWidth(), 30);
  EXPECT_EQ(square->pixelHeight(), 30);

  ASSERT_TRUE(t::cancelImagePicker());
  EXPECT_EQ(screen->cancelled, 1);
  EXPECT_EQ(t::imagePicker(), nullptr);
}

TEST_F(PhotoLibraryTest, PickerOptionsFilmsEditingTheCameraAndNoDelegate) {
  auto screen = std::make_shared<ui::ViewController>();
  t::show(screen);
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setMediaTypes({ui::kMediaTypeImage, ui::kMediaTypeMovie});
  picker->setAllowsEditing(true);
  screen->presentViewController(picker, true);
  ASSERT_EQ(picker->items().size(), 4u);
  EXPECT_EQ(picker->items()[2].mediaType, ui::kMediaTypeMovie);
  // Without a delegate a pick closes the picker.
  ASSERT_TRUE(t::pickImage(1));
  EXPECT_EQ(t::imagePicker(), nullptr);

  ui::Device::current().setHasCamera(false);
  EXPECT_FALSE(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera));
  ui::Device::current().setHasCamera(true);
  EXPECT_TRUE(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera));
  auto camera = std::make_shared<ui::ImagePickerController>();
  camera->setSourceType(ui::ImagePickerSourceType::Camera);
  EXPECT_EQ(camera->items().size(), 3u);  // still pictures only
}

// The samples are copied into the app home as the member's alone, however
// open to others they were where they came from.
TEST_F(PhotoLibraryTest, ThePreparedFolderIsSeededWithTheSamplePicturesOnce) {
  const auto home = sys::AppHome::setTemporary();
  auto settings = sys::Settings::forTests();
  settings.samplePictures = folder_.string();
  sys::Settings::setCurrent(settings);
  for (const auto& entry : fs::recursive_directory_iterator(folder_))
    ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644), 0);
  support::WithUmask withUmask(022);
  const auto prepared = services::PhotoLibrary::preparedFolder();
  EXPECT_EQ(prepared, home / "Pictures");
  EXPECT_TRUE(fs::exists(prepared / "p1.png"));
  EXPECT_TRUE(fs::exists(prepared / "旅行" / "hill.png"));
  EXPECT_EQ(support::openToOthers(prepared), "");
  fs::remove(prepared / "p1.png");
  services::PhotoLibrary::preparedFolder();  // an existing folder is left as it is
  EXPECT_FALSE(fs::exists(prepared / "p1.png"));
  sys::Settings::setCurrent(sys::Settings::forTests());
  fs::remove_all(home);
}

// --- what the album decodes, keeps and writes --------------------------------------------

// A JPEG with `metadataBytes` of application segments between its start and
// its header, as a camera's EXIF, thumbnails and XMP put there.
std::string withMetadata(const std::string& jpeg, std::size_t metadataBytes) {
  std::string segments;
  while (segments.size() < metadataBytes) {
    const std::size_t length = 65535;  // the most one segment holds
    segments += "\xFF\xE1";
    segments += static_cast<char>(length >> 8);
    segments += static_cast<char>(length & 0xFF);
    segments += std::string(length - 2, 'x');
  }
  return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

class AlbumPicturesTest : public PhotoLibraryTest {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  const PhotoAsset* asset(const std::vector<PhotoAsset>& all, const std::string& name) {
    for (const auto& a : all)
      if (a.fileName == name) return &a;
    return nullptr;
  }
  // The asset of that name (a failure, and an asset of no file, when none).
  PhotoAsset named(const std::vector<PhotoAsset>& all, const std::string& name) {
    const PhotoAsset* a = asset(all, name);
    if (!a) ADD_FAILURE() << "no asset " << name;
    return a ? *a : PhotoAsset{};
  }
  ui::ImagePtr request(const PhotoAsset& a, ui::Size target, services::ImageContentMode mode) {
    ui::ImagePtr got;
    library_->requestImage(a, target, mode, true, [&](const ui::ImagePtr& i) { got = i; });
    return got;
  }
};

// Reading the library learns each picture's size from its header alone: a
// camera's photo, one behind 300 KB of metadata, and a 14000 x 14000 JPEG
// whose pixels are cut short (a decoding would refuse it, so listing it
// shows that nothing was decoded).
TEST_F(AlbumPicturesTest, AReloadReadsEachSizeFromItsHeaderAndDecodesNothing) {
  write("camera.jpg", t::cameraJpeg(4000, 3000));
  write("exif.jpg", withMetadata(t::cameraJpeg(640, 480), 300u << 10));
  write("huge.jpg", t::greyJpeg(14000, 14000, 10));
  library_->reload();
  const auto all = library_->fetchAssets();
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"camera.jpg", 4000, 3000}, {"exif.jpg", 640, 480}, {"huge.jpg", 14000, 14000}};
  for (const auto& c : cases) {
    const PhotoAsset* a = asset(all, c.name);
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->pixelWidth, c.width) << c.name;
    EXPECT_EQ(a->pixelHeight, c.height) << c.name;
  }
  EXPECT_EQ(library_->decodings().count, 0);
}

// Each view's picture is decoded at the size it shows and kept: asked again,
// the library hands the same picture without decoding; a picture it could
// not decode is not tried again at that size.
TEST_F(AlbumPicturesTest, EachViewsPictureIsDecodedAtItsSizeOnceAndKept) {
  write("camera.jpg", t::cameraJpeg(4000, 3000));
  write("huge.jpg", t::greyJpeg(14000, 14000, 10));
  library_->reload();
  const auto all = library_->fetchAssets();
  const PhotoAsset camera = named(all, "camera.jpg");
  using Mode = services::ImageContentMode;
  // What each view shows, and what it may decode for that: the picture at
  // the size shown (the thumbnail is cropped out of 200 x 150, the picked
  // picture is bounded by the viewer's 4096). A whole decoding makes 12
  // million pixels.
  struct Case {
    const char* view;
    std::function<ui::ImagePtr()> ask;
    int width, height;
    std::uint64_t decoded;
  } cases[] = {
      {"grid cell",
       [&] {
         return request(camera, {200, 200}, Mode::AspectFill);
       },
       267, 200, 267 * 200},
      {"album poster",
       [&] {
         return request(camera, {55, 54}, Mode::AspectFit);
       },
       55, 41, 55 * 41},
      {"preview",
       [&] {
         return request(camera, {1280, 960}, Mode::AspectFill);
       },
       1280, 960, 1280 * 960},
      {"thumbnail", [&] { return library_->thumbnail(camera); }, 150, 150, 200 * 150},
      {"full screen", [&] { return library_->fullScreenImage(camera); }, 750, 563, 750 * 563},
      {"picked", [&] { return library_->imageOf(camera); }, 4000, 3000, 4096 * 3072},
  };
  for (const auto& c : cases) {
    const int before = library_->decodings().count;
    const auto first = c.ask();
    ASSERT_TRUE(first) << c.view;
    EXPECT_EQ(first->pixelWidth(), std::min(c.width, ui::Image::kMostShownSide)) << c.view;
    EXPECT_EQ(library_->decodings().count, before + 1) << c.view;
    EXPECT_LE(library_->decodings().mostPixels, std::max<std::uint64_t>(c.decoded, 1280 * 960))
        << c.view;
    // Kept, but for the picked picture: at 48 MB it would push out every
    // other.
    if (std::string(c.view) == "picked") continue;
    const auto again = c.ask();
    EXPECT_EQ(library_->decodings().count, before + 1) << c.view << ": kept";
    if (std::string(c.view) != "thumbnail") {
      EXPECT_EQ(again, first) << c.view;
    }
  }
  EXPECT_LE(library_->keptBytes(), services::LocalPhotoLibrary::kMostKeptBytes);

  const PhotoAsset huge = named(all, "huge.jpg");
  EXPECT_FALSE(request(huge, {200, 200}, Mode::AspectFill));
  const int refused = library_->decodings().count;
  EXPECT_FALSE(request(huge, {200, 200}, Mode::AspectFill));
  EXPECT_EQ(library_->decodings().count, refused) << "a refusal is remembered";
}

// The grid's requests are answered later: the views asking for one picture
// at one size wait for one decoding, and a library that ends first answers
// none of them.
TEST_F(AlbumPicturesTest, RequestsForOnePictureWaitForOneDecoding) {
  write("camera.jpg", t::cameraJpeg(4000, 3000));
  library_->reload();
  const PhotoAsset camera = named(library_->fetchAssets(), "camera.jpg");
  const auto fill = services::ImageContentMode::AspectFill;
  std::vector<ui::ImagePtr> answers;
  for (ui::Size cell : {ui::Size{200, 200}, ui::Size{200, 200}, ui::Size{150, 200}})
    library_->requestImage(camera, cell, fill, false,
                           [&](const ui::ImagePtr& image) { answers.push_back(image); });
  EXPECT_TRUE(answers.empty());
  t::settle();
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& a : answers) {
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pixelWidth(), 267);
  }
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(library_->decodings().count, 1) << "one picture, one side";

  services::PhotoLibrary::install(nullptr);
  auto ending = std::make_shared<services::LocalPhotoLibrary>(folder_);
  bool answered = false;
  ending->requestImage(named(ending->fetchAssets(), "camera.jpg"), {300, 300}, fill, false,
                       [&](const ui::ImagePtr&) { answered = true; });
  ending.reset();
  t::settle();
  EXPECT_FALSE(answered);
}

// A view's request is the work of the action that asked (a command of the
// text front end) until its answer has run, under that action again: what
// waits for an action's answers before it prints waits for its pictures
// too, a request that joined another action's decoding included. A request
// outside any action is nobody's work.
TEST_F(AlbumPicturesTest, ARequestIsTheAskingActionsWorkUntilItsAnswerHasRun) {
  write("camera.jpg", t::cameraJpeg(800, 600));
  library_->reload();
  const PhotoAsset camera = named(library_->fetchAssets(), "camera.jpg");
  auto action = std::make_shared<sys::Activity>();
  auto other = std::make_shared<sys::Activity>();
  std::vector<std::shared_ptr<sys::Activity>> answeredUnder;
  for (const auto& asking : {action, other, std::shared_ptr<sys::Activity>()}) {
    sys::Activity::Scope scope(asking);
    library_->requestImage(camera, {200, 200}, services::ImageContentMode::AspectFill, false,
                           [&](const ui::ImagePtr& image) {
                             EXPECT_TRUE(image);
                             answeredUnder.push_back(sys::Activity::current());
                           });
  }
  EXPECT_EQ(action->outstanding(), 1u);
  EXPECT_EQ(other->outstanding(), 1u);
  t::settle();
  EXPECT_EQ(answeredUnder, (std::vector<std::shared_ptr<sys::Activity>>{action, other, nullptr}));
  EXPECT_EQ(action->outstanding(), 0u);
  EXPECT_EQ(other->outstanding(), 0u);
}

// The pictures kept stay within their room: the least recently asked goes
// first, and is decoded again when asked again.
TEST_F(AlbumPicturesTest, KeptPicturesStayWithinTheirRoom) {
  write("big.jpg", t::cameraJpeg(2000, 2000));
  library_->reload();
  const PhotoAsset big = named(library_->fetchAssets(), "big.jpg");
  const auto fit = services::ImageContentMode::AspectFit;
  const double sides[] = {1700, 1650, 1600, 1550, 1500};  // 11.6 MB to 9 MB each
  for (double side : sides) {
    ASSERT_TRUE(request(big, {side, side}, fit));
    EXPECT_LE(library_->keptBytes(), services::LocalPhotoLibrary::kMostKeptBytes);
  }
  const int decoded = library_->decodings().count;
  ASSERT_TRUE(request(big, {1500, 1500}, fit));
  EXPECT_EQ(library_->decodings().count, decoded) << "the newest is still kept";
  ASSERT_TRUE(request(big, {1700, 1700}, fit));
  EXPECT_EQ(library_->decodings().count, decoded + 1) << "the oldest made room";
}

// Room is made by the picture asked for longest ago: one asked for again
// stays while one asked for only before it goes.
TEST_F(AlbumPicturesTest, ThePictureAskedForLongestAgoMakesRoomFirst) {
  write("big.jpg", t::cameraJpeg(2000, 2000));
  library_->reload();
  const PhotoAsset big = named(library_->fetchAssets(), "big.jpg");
  const auto fit = services::ImageContentMode::AspectFit;
  // 11.6, 10.9, 10.2 and 9.6 MB: all four within the room.
  for (double side : {1700, 1650, 1600, 1550}) ASSERT_TRUE(request(big, {side, side}, fit));
  const int decoded = library_->decodings().count;
  ASSERT_TRUE(request(big, {1700, 1700}, fit));
  ASSERT_EQ(library_->decodings().count, decoded) << "kept";
  // 9 MB more: the one asked for longest ago, 1650, makes room.
  ASSERT_TRUE(request(big, {1500, 1500}, fit));
  ASSERT_TRUE(request(big, {1700, 1700}, fit));
  EXPECT_EQ(library_->decodings().count, decoded + 1) << "1700 was asked for again, so kept";
  ASSERT_TRUE(request(big, {1650, 1650}, fit));
  EXPECT_EQ(library_->decodings().count, decoded + 2) << "1650 made room";
}

// The picker hands a picture wider than the viewer keeps fitted into its
// 4096 pixels, never whole, and never decodes it whole for that.
TEST_F(AlbumPicturesTest, ThePickerFitsAPictureOverTheViewersBound) {
  write("wide.jpg", t::cameraJpeg(6000, 1000));
  library_->reload();
  const auto picked = library_->imageOf(named(library_->fetchAssets(), "wide.jpg"));
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->pixelWidth(), 4096);
  EXPECT_EQ(picked->pixelHeight(), 683);
  EXPECT_LE(library_->decodings().mostPixels, 4096u * 683);
}

// A folder copied afresh (the sample pictures into a new app home) gets new
// times in any order: the library's order, and so the picker's first
// picture, stays the same.
TEST_F(AlbumPicturesTest, TheOrderIsTheNamesWhateverTheFilesTimes) {
  const auto reference = names(library_->fetchAssets());
  for (int copy = 0; copy < 2; ++copy) {
    const fs::path other = folder_.string() + "-copy" + std::to_string(copy);
    fs::remove_all(other);
    fs::copy(folder_, other, fs::copy_options::recursive);
    int seconds = 0;
    for (const auto& file : fs::recursive_directory_iterator(other))
      if (file.is_regular_file()) setTime(file.path(), copy == 0 ? ++seconds : 10000 - ++seconds);
    services::LocalPhotoLibrary library(other);
    EXPECT_EQ(names(library.fetchAssets()), reference) << copy;
    const auto items = library.pickerItems(ui::ImagePickerSourceType::PhotoLibrary);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].title, "p1.png") << copy;
    fs::remove_all(other);
  }
}

// A saved picture is a file of the folder, written off the main loop: the
// answer comes once it is there, the camera roll lists it after the pictures
// before it, the library keeps none of its pixels, and a library made
// afresh on the folder finds it. It is the member's alone, whatever the
// umask.
TEST_F(AlbumPicturesTest, ASavedPictureIsAFileOfTheFolderAndOutlivesTheLibrary) {
  support::WithUmask withUmask(000);
  std::vector<std::uint8_t> rgba(300 * 200 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  auto picture = ui::Image::fromPixels(300, 200, std::move(rgba));
  const auto copy = ui::Image::fromPixels(300, 200, picture->rgba());
  std::weak_ptr<const ui::Image> held = picture;
  std::vector<std::optional<services::PhotoLibraryError>> answers;
  bool fileThere = false;
  library_->writeImageToSavedPhotosAlbum(
      picture, [&](const std::optional<services::PhotoLibraryError>& error) {
        answers.push_back(error);
        fileThere = fs::exists(folder_ / "照片1.png");
      });
  EXPECT_TRUE(answers.empty()) << "the answer comes later";
  picture.reset();
  t::settle();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0]);
  EXPECT_TRUE(fileThere);
  EXPECT_TRUE(held.expired()) << "the library keeps no pixels of a saved picture";
  ASSERT_EQ(library_->savedFiles(), std::vector<fs::path>{folder_ / "照片1.png"});
  EXPECT_EQ(support::openToOthers(folder_ / "照片1.png"), "");
  library_->writeImageToSavedPhotosAlbum(copy, nullptr);
  t::settle();
  EXPECT_EQ(names(library_->fetchAssets()),
            (std::vector<std::string>{"p1.png", "p2.jpg", "p3-clip.mov", "p10.png", "照片1.png",
                                      "照片2.png", "beach.jpg", "hill.png"}));

  services::LocalPhotoLibrary fresh(folder_);
  const auto all = fresh.fetchAssets();
  const PhotoAsset* saved = asset(all, "照片1.png");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixelWidth, 300);
  EXPECT_EQ(saved->pixelHeight, 200);
  const auto read = fresh.imageOf(*saved);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->sameAs(*copy));
  // The next save of the fresh library takes the next name; a picture
  // turned on its side is written as it is seen.
  fresh.writeImageToSavedPhotosAlbum(copy->withOrientation(ui::ImageOrientation::Left), nullptr);
  t::settle();
  EXPECT_EQ(fresh.savedFiles(), std::vector<fs::path>{folder_ / "照片3.png"});
  const auto afterTurned = fresh.fetchAssets();
  const PhotoAsset* turned = asset(afterTurned, "照片3.png");
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->pixelWidth, 200);
  EXPECT_EQ(turned->pixelHeight, 300);
}

TEST_F(AlbumPicturesTest, ALibraryWithoutAFolderRefusesToSave) {
  services::LocalPhotoLibrary none;
  std::optional<services::PhotoLibraryError> answer;
  none.writeImageToSavedPhotosAlbum(
      ui::Image::filled({10, 10}, 1, 2, 3),
      [&](const std::optional<services::PhotoLibraryError>& e) { answer = e; });
  t::settle();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, services::PhotoLibraryErrorCode::WriteFailed);
  EXPECT_TRUE(none.savedFiles().empty());
}

}  // namespace
