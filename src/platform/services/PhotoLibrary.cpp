#include "platform/services/PhotoLibrary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Screen.h"

namespace services {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCameraRoll = "相机胶卷";
constexpr int kAlbumThumbnailSide = 150;
constexpr int kFilmWidth = 640, kFilmHeight = 360;

std::string lowerExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

double modificationTime(const fs::path& path) {
  std::error_code ec;
  auto stamp = fs::last_write_time(path, ec);
  if (ec) return 0;
  auto system = std::chrono::file_clock::to_sys(stamp);
  return std::chrono::duration<double>(system.time_since_epoch()).count();
}

PhotoLibraryError denied() {
  return {PhotoLibraryErrorCode::AccessDenied, "User denied access"};
}

// The picture scaled to fit or fill the target, never made larger.
ui::ImagePtr fitted(const ui::ImagePtr& image, ui::Size target, ImageContentMode mode) {
  if (!image || !image->hasPixels()) return image;
  const double w = image->size().width * image->scale();
  const double h = image->size().height * image->scale();
  if (target.width <= 0 || target.height <= 0 || w <= 0 || h <= 0) return image;
  double f = mode == ImageContentMode::AspectFit ? std::min(target.width / w, target.height / h)
                                                 : std::max(target.width / w, target.height / h);
  f = std::min(f, 1.0);
  return image->scaledTo({std::max(1.0, std::round(w * f)), std::max(1.0, std::round(h * f))}, 1);
}

ui::ImagePtr filmStill() {
  return ui::Image::filled({kFilmWidth, kFilmHeight}, 128, 128, 128);
}

}  // namespace

std::vector<PhotoAsset> AssetsGroup::assets() const {
  if (!photosOnly) return allAssets;
  std::vector<PhotoAsset> out;
  for (const auto& a : allAssets)
    if (a.mediaKind == AssetMediaKind::Image) out.push_back(a);
  return out;
}

// --- the local library ---------------------------------------------------------------

LocalPhotoLibrary::LocalPhotoLibrary() = default;

LocalPhotoLibrary::LocalPhotoLibrary(fs::path folder) : folder_(std::move(folder)) {
  reload();
}

void LocalPhotoLibrary::reload() {
  std::vector<Entry> saved;
  for (auto& e : entries_)
    if (e.path.empty()) saved.push_back(e);
  entries_.clear();
  std::error_code ec;
  if (!folder_.empty() && fs::is_directory(folder_, ec)) {
    auto add = [this](const fs::path& file, const std::string& album) {
      const std::string ext = lowerExtension(file);
      const std::string name = file.filename().string();
      Entry entry;
      entry.path = file;
      entry.asset.fileName = name;
      entry.asset.album = album;
      entry.asset.creationDate = modificationTime(file);
      if (ext == ".mov" || ext == ".mp4") {
        entry.asset.mediaKind = AssetMediaKind::Video;
        entry.asset.pixelWidth = kFilmWidth;
        entry.asset.pixelHeight = kFilmHeight;
      } else {
        auto image = (ext == ".png" || ext == ".jpg" || ext == ".jpeg") ? ui::Image::fromFile(file)
                                                                        : nullptr;
        if (!image || !image->hasPixels()) {
          sys::Log::write("photo library: skipped " + name + ": not a picture");
          return;
        }
        entry.asset.pixelWidth = image->pixelWidth();
        entry.asset.pixelHeight = image->pixelHeight();
      }
      const std::string relative = album.empty() ? name : album + "/" + name;
      entry.asset.localIdentifier = relative + "/L0/001";
      std::string upper = ext.size() > 1 ? ext.substr(1) : "JPG";
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      entry.asset.url =
          "assets-library://asset/asset." + upper + "?id=" + relative + "&ext=" + upper;
      entries_.push_back(std::move(entry));
    };
    std::vector<fs::directory_entry> top(fs::directory_iterator(folder_, ec), {});
    for (const auto& item : top) {
      if (item.is_directory(ec)) {
        const std::string album = item.path().filename().string();
        std::vector<fs::directory_entry> inner(fs::directory_iterator(item.path(), ec), {});
        for (const auto& file : inner)
          if (file.is_regular_file(ec)) add(file.path(), album);
      } else if (item.is_regular_file(ec)) {
        add(item.path(), "");
      }
    }
  }
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.asset.creationDate != b.asset.creationDate)
      return a.asset.creationDate < b.asset.creationDate;
    if (a.asset.album != b.asset.album) return a.asset.album < b.asset.album;
    return a.asset.fileName < b.asset.fileName;
  });
  for (auto& e : saved) entries_.push_back(std::move(e));
}

void LocalPhotoLibrary::writeImageToSavedPhotosAlbum(const ui::ImagePtr& image,
                                                     SaveCompletion completion) {
  ++writes_;
  std::optional<PhotoLibraryError> error;
  if (denied_) {
    error = denied();
  } else if (!image || (!image->hasPixels() && image->name().empty())) {
    error = PhotoLibraryError{PhotoLibraryErrorCode::NoImage, "No image data"};
  } else if (failures_ > 0) {
    --failures_;
    error = PhotoLibraryError{PhotoLibraryErrorCode::WriteFailed, "Write failed"};
  } else {
    saved_.push_back(image);
    if (image->hasPixels()) {
      Entry entry;
      entry.image = image;
      const int number = nextSaved_++;
      entry.asset.localIdentifier = "saved-" + std::to_string(number) + "/L0/001";
      entry.asset.url =
          "assets-library://asset/asset.PNG?id=saved-" + std::to_string(number) + "&ext=PNG";
      entry.asset.creationDate = entries_.empty() ? 0 : entries_.back().asset.creationDate + 1;
      entry.asset.pixelWidth = image->pixelWidth();
      entry.asset.pixelHeight = image->pixelHeight();
      entries_.push_back(std::move(entry));
    }
  }
  if (!completion) return;
  sys::RunLoop::main().post([completion = std::move(completion), error] { completion(error); });
}

PhotoAuthorizationStatus LocalPhotoLibrary::authorizationStatus() const {
  return denied_ ? PhotoAuthorizationStatus::Denied : PhotoAuthorizationStatus::Authorized;
}

const LocalPhotoLibrary::Entry* LocalPhotoLibrary::find(const std::string& id) const {
  for (const auto& e : entries_)
    if (e.asset.localIdentifier == id) return &e;
  return nullptr;
}

std::vector<PhotoAsset> LocalPhotoLibrary::assetsWhere(const std::string& album) const {
  std::vector<PhotoAsset> out;
  if (denied_) return out;
  for (const auto& e : entries_)
    if (e.asset.album == album) out.push_back(e.asset);
  return out;
}

std::vector<std::string> LocalPhotoLibrary::albums() const {
  std::vector<std::string> out;
  std::error_code ec;
  if (denied_ || folder_.empty() || !fs::is_directory(folder_, ec)) return out;
  for (const auto& item : fs::directory_iterator(folder_, ec))
    if (item.is_directory(ec)) out.push_back(item.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<PhotoAsset> LocalPhotoLibrary::fetchAssets() const {
  std::vector<PhotoAsset> out;
  if (denied_) return out;
  for (const auto& e : entries_) out.push_back(e.asset);
  return out;
}

std::vector<PhotoCollection> LocalPhotoLibrary::fetchAssetCollections(int type, int subtype) const {
  std::vector<PhotoCollection> out;
  if (type != AssetCollectionType::Album) return out;  // this library has no smart albums
  if (subtype != AssetCollectionSubtype::AlbumRegular && subtype != AssetCollectionSubtype::Any)
    return out;
  for (const auto& album : albums())
    out.push_back({"album:" + album, album, AssetCollectionType::Album,
                   AssetCollectionSubtype::AlbumRegular});
  return out;
}

std::vector<PhotoCollection> LocalPhotoLibrary::fetchTopLevelUserCollections() const {
  return fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any);
}

std::vector<PhotoAsset> LocalPhotoLibrary::fetchAssetsInCollection(const PhotoCollection& c) const {
  const std::string prefix = "album:";
  if (c.localIdentifier.rfind(prefix, 0) != 0) return {};
  return assetsWhere(c.localIdentifier.substr(prefix.size()));
}

ui::ImagePtr LocalPhotoLibrary::imageOf(const PhotoAsset& asset) {
  if (denied_) return nullptr;
  const Entry* e = find(asset.localIdentifier);
  if (!e) return nullptr;
  if (e->image) return e->image;
  if (e->asset.mediaKind == AssetMediaKind::Video) return filmStill();
  auto image = ui::Image::fromFile(e->path);
  if (!image) sys::Log::write("photo library: cannot read " + e->asset.fileName);
  return image;
}

int LocalPhotoLibrary::requestImage(const PhotoAsset& asset, ui::Size targetPixels,
                                    ImageContentMode mode, bool synchronous, ImageHandler handler) {
  const int request = nextRequest_++;
  auto image = fitted(imageOf(asset), targetPixels, mode);
  if (!handler) return request;
  if (synchronous)
    handler(image);
  else
    sys::RunLoop::main().post([handler = std::move(handler), image] { handler(image); });
  return request;
}

void LocalPhotoLibrary::enumerateGroups(unsigned types, GroupHandler groupHandler,
                                        FailureHandler failure) {
  std::vector<AssetsGroup> groups;
  if (!denied_) {
    auto group = [this](const std::string& name, unsigned type, const std::string& album) {
      AssetsGroup g;
      g.name = name;
      g.type = type;
      g.allAssets = assetsWhere(album);
      for (auto it = g.allAssets.rbegin(); it != g.allAssets.rend(); ++it)
        if (it->mediaKind == AssetMediaKind::Image) {
          g.posterImage = thumbnail(*it);
          break;
        }
      return g;
    };
    if (types & AssetsGroupType::SavedPhotos)
      groups.push_back(group(kCameraRoll, AssetsGroupType::SavedPhotos, ""));
    if (types & AssetsGroupType::Album)
      for (const auto& album : albums())
        groups.push_back(group(album, AssetsGroupType::Album, album));
  }
  const bool refused = denied_;
  sys::RunLoop::main().post([groups = std::move(groups), refused,
                             groupHandler = std::move(groupHandler), failure = std::move(failure)] {
    if (refused) {
      if (failure) failure(denied());
      return;
    }
    if (!groupHandler) return;
    for (const auto& g : groups) groupHandler(&g);
    groupHandler(nullptr);
  });
}

void LocalPhotoLibrary::assetForURL(const std::string& url, AssetHandler result,
                                    FailureHandler failure) {
  std::optional<PhotoAsset> found;
  if (!denied_)
    for (const auto& e : entries_)
      if (e.asset.url == url) found = e.asset;
  const bool refused = denied_;
  sys::RunLoop::main().post(
      [found, refused, result = std::move(result), failure = std::move(failure)] {
        if (refused) {
          if (failure) failure(denied());
          return;
        }
        if (result) result(found ? &*found : nullptr);
      });
}

ui::ImagePtr LocalPhotoLibrary::thumbnail(const PhotoAsset& asset) {
  auto filled = fitted(imageOf(asset), {kAlbumThumbnailSide, kAlbumThumbnailSide},
                       ImageContentMode::AspectFill);
  if (!filled || !filled->hasPixels()) return filled;
  const int side = std::min(filled->pixelWidth(), filled->pixelHeight());
  return filled->cropped(
      ui::Rect((filled->pixelWidth() - side) / 2, (filled->pixelHeight() - side) / 2, side, side));
}

ui::ImagePtr LocalPhotoLibrary::fullScreenImage(const PhotoAsset& asset) {
  const auto& screen = ui::Screen::main();
  const ui::Size pixels{screen.bounds().width() * screen.scale(),
                        screen.bounds().height() * screen.scale()};
  return fitted(imageOf(asset), pixels, ImageContentMode::AspectFit);
}

std::vector<ui::ImagePickerItem> LocalPhotoLibrary::pickerItems(ui::ImagePickerSourceType type) {
  std::vector<ui::ImagePickerItem> out;
  if (denied_) return out;
  int savedNumber = 0;
  for (const auto& e : entries_) {
    if (!e.asset.album.empty()) continue;
    const bool film = e.asset.mediaKind == AssetMediaKind::Video;
    if (film && type == ui::ImagePickerSourceType::Camera) continue;
    ui::ImagePickerItem item;
    item.title =
        e.asset.fileName.empty() ? "照片" + std::to_string(++savedNumber) : e.asset.fileName;
    item.mediaType = film ? ui::kMediaTypeMovie : ui::kMediaTypeImage;
    PhotoAsset asset = e.asset;
    item.load = [this, asset] { return imageOf(asset); };
    out.push_back(std::move(item));
  }
  return out;
}

// --- the installed library -------------------------------------------------------------

namespace {
std::shared_ptr<PhotoLibraryClient>& installedLibrary() {
  static std::shared_ptr<PhotoLibraryClient> client;
  return client;
}
}  // namespace

PhotoLibraryClient& PhotoLibrary::client() {
  auto& client = installedLibrary();
  if (!client) install(std::make_shared<LocalPhotoLibrary>());
  return *client;
}

void PhotoLibrary::install(std::shared_ptr<PhotoLibraryClient> client) {
  installedLibrary() = std::move(client);
  ui::ImagePickerController::setSource(
      std::dynamic_pointer_cast<ui::ImagePickerSource>(installedLibrary()));
}

std::shared_ptr<LocalPhotoLibrary> PhotoLibrary::installLocal() {
  auto local = std::make_shared<LocalPhotoLibrary>();
  install(local);
  return local;
}

std::shared_ptr<LocalPhotoLibrary> PhotoLibrary::installLocal(const fs::path& folder) {
  auto local = std::make_shared<LocalPhotoLibrary>(folder);
  install(local);
  return local;
}

fs::path PhotoLibrary::preparedFolder() {
  const auto& settings = sys::Settings::current();
  fs::path folder = settings.photoLibraryFolder.empty() ? fs::path("Pictures")
                                                        : fs::path(settings.photoLibraryFolder);
  if (folder.is_relative()) folder = sys::AppHome::path() / folder;
  std::error_code ec;
  if (fs::exists(folder, ec) || settings.samplePictures.empty()) return folder;
  const fs::path samples(settings.samplePictures);
  if (!fs::is_directory(samples, ec)) {
    sys::Log::write("photo library: no sample pictures at " + samples.string());
    return folder;
  }
  fs::create_directories(folder, ec);
  fs::copy(samples, folder, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  if (ec) sys::Log::write("photo library: copying the sample pictures failed: " + ec.message());
  return folder;
}

namespace {
// A fresh local client is made on next use.
const sys::ResetRegistration photoLibraryReset("photo library", sys::ResetStage::services, [] {
  installedLibrary().reset();
  ui::ImagePickerController::setSource(nullptr);
});
}  // namespace

}  // namespace services
