#pragma once
// The phone's photo library: saving a picture into the saved-photos album,
// reading the library on both of the platform's roads, and serving as the
// image picker's source.
//
// The library of this build reads a folder of PNG and JPEG files: the files
// at its top are the saved photos (the camera roll), each sub-folder is an
// album of the member's own named after it. The library's order is the
// files' names (album, then name, numbers in them by their value): a folder
// copied afresh keeps its order whatever times the copies get, so the first
// picture stays the first. Creation dates are the files' modification times.
// ".mov" and ".mp4" files are films (a grey still, 640 x 360 pixels). A file
// whose header is not a picture's is skipped with a log line.
//
// A picture's size comes from its header: reading the library decodes
// nothing. Thumbnails, previews and full-screen pictures are decoded bounded,
// at the size asked for (a JPEG at the fraction of its size that fills it),
// never whole, and kept once made: every view asks the library, which
// decodes a picture once per size while its pictures fit kMostKeptBytes.
// Asynchronous requests are decoded on a thread of the library's own; the
// calls that answer at once (thumbnails, full-screen pictures, synchronous
// requests, the image picker's picture) decode on the caller's.
//
// A saved picture is written as a PNG file of the folder's top ("照片N.png",
// after the saved ones before it) on a thread of the library's own, through
// a temporary file and a rename; once written it joins the camera roll like
// any file, and the library keeps none of its pixels. A library without a
// folder refuses to save.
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
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Lifetime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/views/Geometry.h"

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
  std::string fileName;
  std::string album;  // empty: the camera roll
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
  // Every asset, films included, in the library's order (the local
  // library's: by name).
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
  // An empty library without a folder: it has nothing to show and refuses
  // to save.
  LocalPhotoLibrary();
  // A library reading `folder` (a missing folder is an empty library, made
  // by the first save).
  explicit LocalPhotoLibrary(std::filesystem::path folder);
  // Waits for the saves under way: a picture the member saved is written.
  ~LocalPhotoLibrary() override;
  LocalPhotoLibrary(const LocalPhotoLibrary&) = delete;
  LocalPhotoLibrary& operator=(const LocalPhotoLibrary&) = delete;

  // Writes the picture as a file of the folder off the main loop; the
  // completion comes on the main loop once the file is there (the asset
  // already listed).
  void writeImageToSavedPhotosAlbum(const ui::ImagePtr& image, SaveCompletion completion) override;

  // The files this library wrote, in the order they were written.
  const std::vector<std::filesystem::path>& savedFiles() const { return savedFiles_; }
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

  // The picture of an asset whole as far as a view keeps one: fitted into
  // Image::kMostShownSide pixels on its longer side (nullptr when
  // unreadable). What the image picker hands out.
  ui::ImagePtr imageOf(const PhotoAsset& asset);

  // The image picker's source: the camera roll's pictures and films in the
  // library's order (the camera "takes" the same pictures).
  std::vector<ui::ImagePickerItem> pickerItems(ui::ImagePickerSourceType type) override;

  // The pixels of the pictures kept for the views, at most.
  static constexpr std::size_t kMostKeptBytes = 48u << 20;
  // What the library has decoded: how many decodings, and the most pixels
  // one of them made (a bounded decoding makes no more than it was asked).
  struct Decodings {
    int count = 0;
    std::uint64_t mostPixels = 0;
  };
  const Decodings& decodings() const { return decodings_; }
  // The bytes of pixels kept now.
  std::size_t keptBytes() const { return keptBytes_; }

 private:
  struct Entry {
    PhotoAsset asset;
    std::filesystem::path path;
  };
  // A picture decoded at one size (null: refused at that size).
  struct Kept {
    ui::ImagePtr picture;
    std::list<std::string>::iterator use;
  };
  // A save handed to the writer.
  struct Save {
    ui::ImagePtr image;
    int number = 0;
    SaveCompletion completion;
  };
  // What a view asks of an asset: the side its picture is decoded at (the
  // key it is kept by) and the pixels it is shown at.
  struct Shape {
    std::string key;
    int side = 0;
    ui::Size pixels;
  };
  // A thread of the library's own that runs jobs in the order given.
  class Worker;

  const Entry* find(const std::string& localIdentifier) const;
  std::vector<PhotoAsset> assetsWhere(const std::string& album) const;
  std::vector<std::string> albums() const;
  void sortEntries();
  Shape shapeOf(const Entry& entry, ui::Size target, ImageContentMode mode) const;
  // The decoded (or kept) picture made into what the view asked for.
  static ui::ImagePtr shaped(const ui::ImagePtr& picture, const Shape& shape, bool film,
                             ui::Size target, ImageContentMode mode);
  // The kept picture of `key`, if any (true even when it was refused).
  bool kept(const std::string& key, ui::ImagePtr& picture);
  // The asset's picture decoded (or kept) at the shape's side, on the main
  // loop; for a film, its still.
  ui::ImagePtr pictureAt(const Entry& entry, const Shape& shape);
  // On the main loop: a decoding's result counted and kept.
  void decoded(const std::string& key, const std::string& fileName, const ui::Image::Fitted& fitted,
               bool current);
  void keep(const std::string& key, const ui::ImagePtr& picture);
  // The picture scaled to fit (or fill) `target` pixels, never larger than
  // its own, decoded on the main loop.
  ui::ImagePtr pictureFor(const PhotoAsset& asset, ui::Size target, ImageContentMode mode);
  // The writer's work for one save.
  void write(Save& save, sys::RunLoop::PostPromise& done);
  // On the main loop: the file written (empty path: it failed).
  void saved(const std::filesystem::path& file, int width, int height, double created);

  std::filesystem::path folder_;
  std::vector<Entry> entries_;  // the library's order
  std::vector<std::filesystem::path> savedFiles_;
  int writes_ = 0;
  bool denied_ = false;
  int failures_ = 0;
  int nextRequest_ = 1;
  int nextSaved_ = 1;  // the number of the next saved picture's name

  std::map<std::string, Kept> kept_;  // by identifier and side
  std::list<std::string> keptUse_;    // least recently used first
  std::size_t keptBytes_ = 0;
  Decodings decodings_;
  // The answers waiting for a decoding under way, by key.
  std::map<std::string, std::vector<std::function<void(const ui::ImagePtr&)>>> waiting_;
  unsigned long generation_ = 0;  // one more at each reload

  std::unique_ptr<Worker> writer_;   // finishes its saves when the library ends
  std::unique_ptr<Worker> decoder_;  // drops the decodings left
  sys::Lifetime life_;
};

class PhotoLibrary {
 public:
  // The installed library; on first use a LocalPhotoLibrary of
  // preparedFolder() is installed (without an app home, one without a
  // folder).
  static PhotoLibraryClient& client();
  // Installs `client`; a LocalPhotoLibrary also becomes the image picker's
  // source.
  static void install(std::shared_ptr<PhotoLibraryClient> client);
  // Installs a fresh local library (on `folder`, or without one) and
  // returns it.
  static std::shared_ptr<LocalPhotoLibrary> installLocal();
  static std::shared_ptr<LocalPhotoLibrary> installLocal(const std::filesystem::path& folder);

  // The folder the client's library reads: the setting "photoLibraryFolder"
  // (a path below the app home unless absolute; "Pictures" when not set).
  // When it does not exist yet and the setting "samplePictures" names a
  // folder, that folder's pictures are copied into it first.
  static std::filesystem::path preparedFolder();
};

}  // namespace services
