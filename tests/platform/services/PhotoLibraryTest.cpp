#include "platform/services/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UI.h"
#include "support/ui/Driver.h"

namespace {

namespace fs = std::filesystem;
namespace t = ui::testing;
using services::AssetMediaKind;
using services::PhotoAsset;

// A library folder: pictures at the top (the camera roll) written with
// increasing modification times, an album folder, a film and a file that is
// no picture.
class PhotoLibraryTest : public t::ToolkitTest {
 protected:
  void SetUp() override {
    t::ToolkitTest::SetUp();
    sys::Log::setEcho(false);
    sys::Log::clear();
    folder_ = fs::temp_directory_path() /
              ("photos-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "旅行");
    // Written out of name order so that creation order is not name order.
    picture("c-first.png", 40, 30, 1000);
    picture("a-second.jpg", 30, 60, 2000);
    film("b-clip.mov", 2500);
    picture("d-third.png", 50, 50, 3000);
    picture("旅行/beach.jpg", 64, 48, 1500);
    picture("旅行/hill.png", 20, 20, 3500);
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

TEST_F(PhotoLibraryTest, TheNewerRoadFetchesEveryAssetOldestFirstWithItsFacts) {
  auto all = library_->fetchAssets();
  EXPECT_EQ(names(all), (std::vector<std::string>{"c-first.png", "beach.jpg", "a-second.jpg",
                                                  "b-clip.mov", "d-third.png", "hill.png"}));
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_LT(all[i - 1].creationDate, all[i].creationDate);
  EXPECT_EQ(all[0].pixelWidth, 40);
  EXPECT_EQ(all[0].pixelHeight, 30);
  EXPECT_EQ(all[0].mediaKind, AssetMediaKind::Image);
  EXPECT_EQ(all[3].mediaKind, AssetMediaKind::Video);
  EXPECT_FALSE(all[0].localIdentifier.empty());
  EXPECT_NE(all[0].localIdentifier, all[2].localIdentifier);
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
  auto asset = library_->fetchAssets()[2];  // a-second.jpg, 30 x 60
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
  // The camera roll: the same pictures as the newer road, in creation
  // order, the film left out.
  std::vector<std::string> newer;
  for (auto& a : library_->fetchAssets())
    if (a.album.empty() && a.mediaKind == AssetMediaKind::Image) newer.push_back(a.fileName);
  EXPECT_EQ(photos[0], newer);
  EXPECT_EQ(photos[0], (std::vector<std::string>{"c-first.png", "a-second.jpg", "d-third.png"}));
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
  // Rows: the camera roll's pictures, oldest first; films only when asked for.
  EXPECT_TRUE(t::isShown("1. c-first.png"));
  EXPECT_TRUE(t::isShown("3. d-third.png"));
  EXPECT_FALSE(t::isShown("b-clip.mov"));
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

TEST_F(PhotoLibraryTest, ThePreparedFolderIsSeededWithTheSamplePicturesOnce) {
  const auto home = sys::AppHome::setTemporary();
  auto settings = sys::Settings::forTests();
  settings.samplePictures = folder_.string();
  sys::Settings::setCurrent(settings);
  const auto prepared = services::PhotoLibrary::preparedFolder();
  EXPECT_EQ(prepared, home / "Pictures");
  EXPECT_TRUE(fs::exists(prepared / "c-first.png"));
  EXPECT_TRUE(fs::exists(prepared / "旅行" / "hill.png"));
  fs::remove(prepared / "c-first.png");
  services::PhotoLibrary::preparedFolder();  // an existing folder is left as it is
  EXPECT_FALSE(fs::exists(prepared / "c-first.png"));
  sys::Settings::setCurrent(sys::Settings::forTests());
  fs::remove_all(home);
}

}  // namespace
