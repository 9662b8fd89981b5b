#pragma once
// The phone's photo library: saving a picture into the saved-photos album,
// reading the library on both of the platform's roads, and serving as the
// image picker's source.
//
// The library of this build reads a folder of PNG and JPEG files: the files
// at its top are the saved photos (the camera roll), each sub-folder is an
// album of the member's own named after it. Creation dates are the files'
// modification times (ties by name); ".mov" and ".mp4" files are films (a
// grey still, 640 x 360 pixels). A file that is not a picture is skipped
// with a log line. Saved pictures join the camera roll in memory.
//
// Two roads, as the platform offers them and as screens choose between them
// by the system version:
//  - the newer road (version 8 on): fetches of assets sorted by creation
//    date, of smart albums and of the member's top-level collections, and
//    image requests at a target size (asynchronous, or synchronous when
//    asked);
//  - the older road (below 8): group enumerations by group type (saved
//    photos, albums, events, faces), each ending with a call without a group
//    or with the failure handler; groups filtered to photos; assets looked up
//    by their URL, with a thumbnail and a full-screen image.
// Every asynchronous answer runs on the main loop, in a later turn than the
// call. Refused access: fetches are empty, enumerations and look-ups fail
// with AccessDenied, and the picker lists nothing.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"

namespace services {

struct PhotoLibraryError {
  int code = 0;
  std::string description;  // the "%@" text
  bool operator==(const PhotoLibraryError&) const = default;
};

namespace PhotoLibraryErrorCode {
constexpr int AccessDenied = -3310;  // the member refused access to the photos
constexpr int NoImage = -3302;       // nothing to write (no picture, or no pixels and no name)
constexpr int WriteFailed = -3301;   // the album refused the picture
constexpr int NotFound = -3300;      // no asset at that address
}  // namespace PhotoLibraryErrorCode

enum class PhotoAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };
enum class AssetMediaKind { Image, Video };

struct PhotoAsset {
  std::string localIdentifier;
  double creationDate = 0;  // seconds since 1970
  int pixelWidth = 0, pixelHeight = 0;
  AssetMediaKind mediaKind = AssetMediaKind::Image;
  // The older road's address of the asset's default representation.
  std::string url;
  std::string fileName;  // empty for pictures saved while running
  std::string album;     // empty: the camera roll
  bool operator==(const PhotoAsset& o) const { return localIdentifier == o.localIdentifier; }
};

namespace AssetCollectionType {
constexpr int Album = 1, SmartAlbum = 2;
}
namespace AssetCollectionSubtype {
constexpr int AlbumRegular = 2, Any = 0x7fffffff;
}

struct PhotoCollection {
  std::string localIdentifier;
  std::string localizedTitle;
  int type = AssetCollectionType::Album;
  int subtype = AssetCollectionSubtype::AlbumRegular;
};

enum class ImageContentMode { AspectFit, AspectFill };

namespace AssetsGroupType {
constexpr unsigned Library = 1, Album = 2, Event = 4, Faces = 8, SavedPhotos = 16, PhotoStream = 32,
                   All = 0xFFFFFFFFu;
}

// A group of the older road.
struct AssetsGroup {
  std::string name;
  unsigned type = AssetsGroupType::SavedPhotos;
  std::vector<PhotoAsset> allAssets;  // in the group's order (creation order)
  ui::ImagePtr posterImage;           // the newest picture's thumbnail, or none
  bool photosOnly = false;

  // The filter "all photos": films are left out from then on.
  void setAssetsFilterAllPhotos() { photosOnly = true; }
  std::vector<PhotoAsset> assets() const;
  long numberOfAssets() const { return static_cast<long>(assets().size()); }
};

class PhotoLibraryClient {
 public:
  using SaveCompletion = std::function<void(const std::optional<PhotoLibraryError>& error)>;
  using ImageHandler = std::function<void(const ui::ImagePtr& image)>;
  using GroupHandler = std::function<void(const AssetsGroup* group)>;  // nullptr: the end
  using FailureHandler = std::function<void(const PhotoLibraryError& error)>;
  using AssetHandler = std::function<void(const PhotoAsset* asset)>;  // nullptr: none there

  virtual ~PhotoLibraryClient() = default;
  virtual void writeImageToSavedPhotosAlbum(const ui::ImagePtr& image,
                                            SaveCompletion completion) = 0;

  virtual PhotoAuthorizationStatus authorizationStatus() const = 0;

  // Newer road.
  // Every asset, films included, oldest first.
  virtual std::vector<PhotoAsset> fetchAssets() const = 0;
  virtual std::vector<PhotoCollection> fetchAssetCollections(int type, int subtype) const = 0;
  virtual std::vector<PhotoCollection> fetchTopLevelUserCollections() const = 0;
  virtual std::vector<PhotoAsset> fetchAssetsInCollection(
      const PhotoCollection& collection) const = 0;
  // The picture scaled to fit (or fill) `targetPixels`, keeping its aspect
  // ratio; `synchronous` answers before returning, else on the main loop.
  // Returns a request number.
  virtual int requestImage(const PhotoAsset& asset, ui::Size targetPixels, ImageContentMode mode,
                           bool synchronous, ImageHandler handler) = 0;

  // Older road.
  virtual void enumerateGroups(unsigned types, GroupHandler groupHandler,
                               FailureHandler failure) = 0;
  virtual void assetForURL(const std::string& url, AssetHandler result, FailureHandler failure) = 0;
  // The asset's square thumbnail (150 pixels) and its picture fitted to the
  // screen's pixels; nullptr when it cannot be read.
  virtual ui::ImagePtr thumbnail(const PhotoAsset& asset) = 0;
  virtual ui::ImagePtr fullScreenImage(const PhotoAsset& asset) = 0;
};

// The library of this build (see the top of this file).
class LocalPhotoLibrary : public PhotoLibraryClient, public ui::ImagePickerSource {
 public:
  // An empty library (pictures come only from saving, or addImage).
  LocalPhotoLibrary();
  // A library reading `folder` (a missing folder is an empty library).
  explicit LocalPhotoLibrary(std::filesystem::path folder);

  void writeImageToSavedPhotosAlbum(const ui::ImagePtr& image, SaveCompletion completion) override;

  const std::vector<ui::ImagePtr>& savedImages() const { return saved_; }
  // Every write asked for, successful or not.
  int writeCount() const { return writes_; }

  // While refused, every write fails with AccessDenied and nothing is read.
  void setAccessDenied(bool denied) { denied_ = denied; }
  bool isAccessDenied() const { return denied_; }
  // The next `count` writes fail with WriteFailed.
  void failNextWrites(int count) { failures_ = count; }
  // Reads the folder again.
  void reload();
  const std::filesystem::path& folder() const { return folder_; }

  PhotoAuthorizationStatus authorizationStatus() const override;
  std::vector<PhotoAsset> fetchAssets() const override;
  std::vector<PhotoCollection> fetchAssetCollections(int type, int subtype) const override;
  std::vector<PhotoCollection> fetchTopLevelUserCollections() const override;
  std::vector<PhotoAsset> fetchAssetsInCollection(const PhotoCollection& c) const override;
  int requestImage(const PhotoAsset& asset, ui::Size targetPixels, ImageContentMode mode,
                   bool synchronous, ImageHandler handler) override;
  void enumerateGroups(unsigned types, GroupHandler groupHandler, FailureHandler failure) override;
  void assetForURL(const std::string& url, AssetHandler result, FailureHandler failure) override;
  ui::ImagePtr thumbnail(const PhotoAsset& asset) override;
  ui::ImagePtr fullScreenImage(const PhotoAsset& asset) override;

  // The picture of an asset at full size (nullptr when unreadable).
  ui::ImagePtr imageOf(const PhotoAsset& asset);

  // The image picker's source: the camera roll's pictures and films, oldest
  // first (the camera "takes" the same pictures).
  std::vector<ui::ImagePickerItem> pickerItems(ui::ImagePickerSourceType type) override;

 private:
  struct Entry {
    PhotoAsset asset;
    std::filesystem::path path;  // empty: `image` holds it
    ui::ImagePtr image;
  };
  const Entry* find(const std::string& localIdentifier) const;
  std::vector<PhotoAsset> assetsWhere(const std::string& album) const;
  std::vector<std::string> albums() const;

  std::filesystem::path folder_;
  std::vector<Entry> entries_;  // creation order
  std::vector<ui::ImagePtr> saved_;
  int writes_ = 0;
  bool denied_ = false;
  int failures_ = 0;
  int nextRequest_ = 1;
  int nextSaved_ = 1;
};

class PhotoLibrary {
 public:
  // The installed library; an empty LocalPhotoLibrary is installed on first
  // use.
  static PhotoLibraryClient& client();
  // Installs `client`; a LocalPhotoLibrary also becomes the image picker's
  // source.
  static void install(std::shared_ptr<PhotoLibraryClient> client);
  // Installs a fresh local library (on `folder`, or empty) and returns it.
  static std::shared_ptr<LocalPhotoLibrary> installLocal();
  static std::shared_ptr<LocalPhotoLibrary> installLocal(const std::filesystem::path& folder);

  // The folder the client's library reads: the setting "photoLibraryFolder"
  // (a path below the app home unless absolute; "Pictures" when not set).
  // When it does not exist yet and the setting "samplePictures" names a
  // folder, that folder's pictures are copied into it first.
  static std::filesystem::path preparedFolder();
};

}  // namespace services
