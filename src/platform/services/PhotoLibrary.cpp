#include "platform/services/PhotoLibrary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/foundation/Activity.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/views/Screen.h"

namespace services {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCameraRoll = "相机胶卷";
constexpr int kAlbumThumbnailSide = 150;
constexpr int kFilmWidth = 640, kFilmHeight = 360;

std::string lowerExtension(const fs::path& path) {
  return sys::asciiLower(path.extension().string());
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

// Names in the order a member reads them: runs of digits by their value
// ("照片2" before "照片10"), everything else byte by byte; names equal so
// ("a01", "a1") by their bytes.
bool nameBefore(const std::string& a, const std::string& b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && digit(a[ie])) ++ie;
      while (je < b.size() && digit(b[je])) ++je;
      std::size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return ie - is < je - js;
      const int order = a.compare(is, ie - is, b, js, je - js);
      if (order != 0) return order < 0;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

// The first bytes of a picture's header are enough for its size; a header
// behind large metadata needs more. A file whose size no head of this many
// bytes declares is no picture here.
constexpr std::size_t kFirstHeadBytes = 64u << 10;
constexpr std::size_t kMostHeadBytes = 16u << 20;

// The pixel size the file's header declares, reading as little of the file
// as that takes.
std::optional<std::pair<std::uint64_t, std::uint64_t>> headerSizeOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string head;
  for (std::size_t want = kFirstHeadBytes; want <= kMostHeadBytes; want *= 4) {
    const std::size_t had = head.size();
    head.resize(want);
    in.read(head.data() + had, static_cast<std::streamsize>(want - had));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
    if (auto size = ui::Image::declaredPixelSize(head)) return size;
    if (!in) return std::nullopt;  // the whole file was read
  }
  return std::nullopt;
}

// The whole file, read straight into its string (the picture's bytes are
// held once, not copied through a stream).
// The number N of a saved picture's name "照片N.png"; 0 for any other name.
constexpr const char* kSavedPrefix = "照片";
constexpr const char* kSavedExtension = ".png";
int savedNumberOf(const std::string& name) {
  const std::size_t prefix = std::strlen(kSavedPrefix), extension = std::strlen(kSavedExtension);
  if (name.size() <= prefix + extension || name.compare(0, prefix, kSavedPrefix) != 0 ||
      name.compare(name.size() - extension, extension, kSavedExtension) != 0)
    return 0;
  const std::string digits = name.substr(prefix, name.size() - prefix - extension);
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}
std::string savedName(int number) {
  return kSavedPrefix + std::to_string(number) + kSavedExtension;
}

}  // namespace

// --- the library's own threads -------------------------------------------------------

class LocalPhotoLibrary::Worker {
 public:
  // `finishOnStop`: the jobs left run before the thread ends, else they are
  // dropped.
  explicit Worker(bool finishOnStop) : finish_(finishOnStop) {}
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (!finish_) jobs_.clear();
    }
    ready_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Main loop: queues `job`; the thread starts with the first.
  void run(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    ready_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes on this thread, before the next
      lock.lock();
    }
  }

  const bool finish_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  bool stopping_ = false;                   // guarded by mutex_
  std::thread thread_;
};

std::vector<PhotoAsset> AssetsGroup::assets() const {
  if (!photosOnly) return allAssets;
  std::vector<PhotoAsset> out;
  for (const auto& a : allAssets)
    if (a.mediaKind == AssetMediaKind::Image) out.push_back(a);
  return out;
}

// --- the local library ---------------------------------------------------------------

LocalPhotoLibrary::LocalPhotoLibrary()
    : writer_(std::make_unique<Worker>(true)), decoder_(std::make_unique<Worker>(false)) {}

LocalPhotoLibrary::LocalPhotoLibrary(fs::path folder) : LocalPhotoLibrary() {
  folder_ = std::move(folder);
  reload();
}

LocalPhotoLibrary::~LocalPhotoLibrary() {
  // The threads end before anything they use: the decodings left are
  // dropped, the saves asked for are written.
  decoder_.reset();
  writer_.reset();
}

void LocalPhotoLibrary::sortEntries() {
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.asset.album != b.asset.album) return nameBefore(a.asset.album, b.asset.album);
    return nameBefore(a.asset.fileName, b.asset.fileName);
  });
}

void LocalPhotoLibrary::reload() {
  ++generation_;
  entries_.clear();
  // The files may have changed: what was decoded of them goes.
  kept_.clear();
  keptUse_.clear();
  keptBytes_ = 0;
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
        // Only the header: the pixels are decoded when a view asks, at its
        // size.
        const auto size =
            (ext == ".png" || ext == ".jpg" || ext == ".jpeg") ? headerSizeOf(file) : std::nullopt;
        if (!size || size->first == 0 || size->second == 0 ||
            size->first > static_cast<std::uint64_t>(INT32_MAX) ||
            size->second > static_cast<std::uint64_t>(INT32_MAX)) {
          sys::Log::write("photo library: skipped " + name + ": not a picture");
          return;
        }
        entry.asset.pixelWidth = static_cast<int>(size->first);
        entry.asset.pixelHeight = static_cast<int>(size->second);
        if (album.empty()) nextSaved_ = std::max(nextSaved_, savedNumberOf(name) + 1);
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
  sortEntries();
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
  } else if (folder_.empty()) {
    sys::Log::write("photo library: no folder to save into");
    error = PhotoLibraryError{PhotoLibraryErrorCode::WriteFailed, "Write failed"};
  } else if (image->hasPixels()) {
    // Encoding and writing take a while for a large picture: the writer does
    // both, in the order asked, and the answer comes once the file is there.
    auto save = std::make_shared<Save>();
    save->image = image;
    save->number = nextSaved_++;
    save->completion = std::move(completion);
    writer_->run([this, save,
                  done = std::make_shared<sys::RunLoop::PostPromise>(
                      sys::RunLoop::main().promisePost())] { write(*save, *done); });
    return;
  } else {
    // A picture of the app's artwork by name: its pixels are not part of the
    // client, so there is nothing to write.
    sys::Log::write("photo library: " + image->name() + " has no pixels here; nothing written");
  }
  if (!completion) return;
  sys::RunLoop::main().post([completion = std::move(completion), error] { completion(error); });
}

void LocalPhotoLibrary::write(Save& save, sys::RunLoop::PostPromise& done) {
  // The writer is the only one to make saved names: the first free one from
  // the number the save was given (a file may have been put there since).
  std::error_code ec;
  int number = save.number;
  fs::path file = folder_ / savedName(number);
  while (fs::exists(file, ec)) file = folder_ / savedName(++number);
  int width = 0, height = 0;
  bool written = false;
  {
    // The pixels as they are seen: a picture's orientation does not survive
    // the file.
    ui::ImagePtr upright = save.image->orientation() == ui::ImageOrientation::Up
                               ? std::move(save.image)
                               : save.image->normalized();
    // The writer holds no pixels once they are encoded: neither the picture
    // it was given nor the one turned upright is kept past here, so the one
    // who asked holds the last reference by the time the answer comes.
    save.image.reset();
    const std::string png = upright->pngData();
    width = upright->pixelWidth();
    height = upright->pixelHeight();
    upright.reset();
    written = !png.empty() && sys::writeFileAtomically(file, png);
  }
  if (!written) sys::Log::write("photo library: writing " + file.filename().string() + " failed");
  const double created = written ? modificationTime(file) : 0;
  done.post([this, life = life_.token(), file = written ? file : fs::path(), width, height, created,
             completion = std::move(save.completion)] {
    if (!life.expired()) saved(file, width, height, created);
    if (!completion) return;
    if (file.empty())
      completion(PhotoLibraryError{PhotoLibraryErrorCode::WriteFailed, "Write failed"});
    else
      completion(std::nullopt);
  });
}

void LocalPhotoLibrary::saved(const fs::path& file, int width, int height, double created) {
  if (file.empty()) return;
  savedFiles_.push_back(file);
  const std::string name = file.filename().string();
  nextSaved_ = std::max(nextSaved_, savedNumberOf(name) + 1);
  Entry entry;
  entry.path = file;
  entry.asset.fileName = name;
  entry.asset.localIdentifier = name + "/L0/001";
  entry.asset.url = "assets-library://asset/asset.PNG?id=" + name + "&ext=PNG";
  entry.asset.creationDate = created;
  entry.asset.pixelWidth = width;
  entry.asset.pixelHeight = height;
  std::erase_if(entries_, [&](const Entry& e) {
    return e.asset.localIdentifier == entry.asset.localIdentifier;
  });
  entries_.push_back(std::move(entry));
  sortEntries();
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

namespace {
// A picture file decoded bounded at `side` (any thread).
ui::Image::Fitted decodeFile(const fs::path& file, int side) {
  std::string bytes;
  if (!sys::readFile(file, bytes)) return {};
  return ui::Image::fittedFromData(bytes, side);
}
}  // namespace

LocalPhotoLibrary::Shape LocalPhotoLibrary::shapeOf(const Entry& entry, ui::Size target,
                                                    ImageContentMode mode) const {
  const double w = entry.asset.pixelWidth, h = entry.asset.pixelHeight;
  // The pixels the picture is shown at: fitted or filled into the target,
  // never enlarged, and never past what a view keeps.
  double f = 1;
  if (target.width > 0 && target.height > 0 && w > 0 && h > 0) {
    f = mode == ImageContentMode::AspectFit ? std::min(target.width / w, target.height / h)
                                            : std::max(target.width / w, target.height / h);
    f = std::min(f, 1.0);
  }
  f = std::min(f, ui::Image::kMostShownSide / std::max(std::max(w, h), 1.0));
  Shape shape;
  shape.pixels = {std::max(1.0, std::round(w * f)), std::max(1.0, std::round(h * f))};
  shape.side = static_cast<int>(std::max(shape.pixels.width, shape.pixels.height));
  shape.key = entry.asset.localIdentifier + "@" + std::to_string(shape.side);
  return shape;
}

ui::ImagePtr LocalPhotoLibrary::shaped(const ui::ImagePtr& picture, const Shape& shape, bool film,
                                       ui::Size target, ImageContentMode mode) {
  if (film) return fitted(picture, target, mode);
  if (!picture || (picture->pixelWidth() == shape.pixels.width &&
                   picture->pixelHeight() == shape.pixels.height))
    return picture;
  return picture->scaledTo(shape.pixels, 1);
}

bool LocalPhotoLibrary::kept(const std::string& key, ui::ImagePtr& picture) {
  auto it = kept_.find(key);
  if (it == kept_.end()) return false;
  keptUse_.splice(keptUse_.end(), keptUse_, it->second.use);
  picture = it->second.picture;
  return true;
}

ui::ImagePtr LocalPhotoLibrary::pictureAt(const Entry& entry, const Shape& shape) {
  if (entry.asset.mediaKind == AssetMediaKind::Video) return filmStill();
  ui::ImagePtr picture;
  if (kept(shape.key, picture)) return picture;
  // Bounded: never the whole picture when a view shows less of it.
  const ui::Image::Fitted fitted = decodeFile(entry.path, shape.side);
  decoded(shape.key, entry.asset.fileName, fitted, true);
  return fitted.picture;
}

void LocalPhotoLibrary::decoded(const std::string& key, const std::string& fileName,
                                const ui::Image::Fitted& fitted, bool current) {
  ++decodings_.count;
  if (fitted.picture) {
    decodings_.mostPixels = std::max(decodings_.mostPixels,
                                     static_cast<std::uint64_t>(fitted.picture->pixelWidth()) *
                                         static_cast<std::uint64_t>(fitted.picture->pixelHeight()));
  } else {
    sys::Log::write("photo library: cannot read " + fileName);
  }
  // Refused while other decodings held the memory, it may pass later; a
  // file read before a reload may have changed since.
  if (current && (fitted.picture || !fitted.busy)) keep(key, fitted.picture);
}

void LocalPhotoLibrary::keep(const std::string& key, const ui::ImagePtr& picture) {
  const std::size_t bytes = picture ? picture->rgba().size() : 0;
  // A picture larger than a quarter of the room would push out every other.
  if (bytes > kMostKeptBytes / 4) return;
  while (keptBytes_ + bytes > kMostKeptBytes && !keptUse_.empty()) {
    auto oldest = kept_.find(keptUse_.front());
    keptUse_.pop_front();
    if (oldest == kept_.end()) continue;
    if (oldest->second.picture) keptBytes_ -= oldest->second.picture->rgba().size();
    kept_.erase(oldest);
  }
  keptUse_.push_back(key);
  kept_[key] = Kept{picture, std::prev(keptUse_.end())};
  keptBytes_ += bytes;
}

ui::ImagePtr LocalPhotoLibrary::pictureFor(const PhotoAsset& asset, ui::Size target,
                                           ImageContentMode mode) {
  if (denied_) return nullptr;
  const Entry* e = find(asset.localIdentifier);
  if (!e) return nullptr;
  const Shape shape = shapeOf(*e, target, mode);
  return shaped(pictureAt(*e, shape), shape, e->asset.mediaKind == AssetMediaKind::Video, target,
                mode);
}

ui::ImagePtr LocalPhotoLibrary::imageOf(const PhotoAsset& asset) {
  return pictureFor(asset, {}, ImageContentMode::AspectFit);
}

int LocalPhotoLibrary::requestImage(const PhotoAsset& asset, ui::Size targetPixels,
                                    ImageContentMode mode, bool synchronous, ImageHandler handler) {
  const int request = nextRequest_++;
  const Entry* e = denied_ ? nullptr : find(asset.localIdentifier);
  ui::ImagePtr picture;
  if (!synchronous && handler && e && e->asset.mediaKind == AssetMediaKind::Image) {
    const Shape shape = shapeOf(*e, targetPixels, mode);
    if (!kept(shape.key, picture)) {
      // Decoded off the main loop; the requests for the same picture at the
      // same side wait for one decoding. Each is the work of the activity
      // that asked (a command of the front end, say) until its answer has
      // run, under that activity, as an answer from the network is: what
      // waits for an action's answers waits for its pictures too. The count
      // is held here, on the main loop, not by the decoding thread.
      auto& waiting = waiting_[shape.key];
      auto activity = sys::Activity::current();
      auto held = activity ? activity->hold() : nullptr;
      waiting.push_back([handler = std::move(handler), activity = std::move(activity),
                         held = std::move(held), shape, targetPixels,
                         mode](const ui::ImagePtr& decoded) {
        sys::Activity::Scope scope(activity);
        handler(shaped(decoded, shape, false, targetPixels, mode));
      });
      if (waiting.size() > 1) return request;
      auto done = std::make_shared<sys::RunLoop::PostPromise>(sys::RunLoop::main().promisePost());
      decoder_->run([this, done, life = life_.token(), file = e->path, fileName = e->asset.fileName,
                     shape, generation = generation_] {
        auto fitted = std::make_shared<ui::Image::Fitted>(decodeFile(file, shape.side));
        done->post([this, life, fitted, fileName, shape, generation] {
          if (life.expired()) return;
          decoded(shape.key, fileName, *fitted, generation == generation_);
          auto answers = std::move(waiting_[shape.key]);
          waiting_.erase(shape.key);
          for (auto& answer : answers) answer(fitted->picture);
        });
      });
      return request;
    }
  }
  auto image = pictureFor(asset, targetPixels, mode);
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
  auto filled =
      pictureFor(asset, {kAlbumThumbnailSide, kAlbumThumbnailSide}, ImageContentMode::AspectFill);
  if (!filled || !filled->hasPixels()) return filled;
  const int side = std::min(filled->pixelWidth(), filled->pixelHeight());
  return filled->cropped(
      ui::Rect((filled->pixelWidth() - side) / 2, (filled->pixelHeight() - side) / 2, side, side));
}

ui::ImagePtr LocalPhotoLibrary::fullScreenImage(const PhotoAsset& asset) {
  const auto& screen = ui::Screen::main();
  const ui::Size pixels{screen.bounds().width() * screen.scale(),
                        screen.bounds().height() * screen.scale()};
  return pictureFor(asset, pixels, ImageContentMode::AspectFit);
}

std::vector<ui::ImagePickerItem> LocalPhotoLibrary::pickerItems(ui::ImagePickerSourceType type) {
  std::vector<ui::ImagePickerItem> out;
  if (denied_) return out;
  for (const auto& e : entries_) {
    if (!e.asset.album.empty()) continue;
    const bool film = e.asset.mediaKind == AssetMediaKind::Video;
    if (film && type == ui::ImagePickerSourceType::Camera) continue;
    ui::ImagePickerItem item;
    item.title = e.asset.fileName;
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
  if (!client) {
    // The app home's library, as the app installs it; none without a home.
    if (sys::AppHome::path().empty())
      install(std::make_shared<LocalPhotoLibrary>());
    else
      install(std::make_shared<LocalPhotoLibrary>(preparedFolder()));
  }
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
  sys::makePrivateFolder(folder);
  fs::copy(samples, folder, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  if (ec) sys::Log::write("photo library: copying the sample pictures failed: " + ec.message());
  // Copies keep their sources' modes.
  sys::keepToOwner(folder);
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
