#pragma once
// The phone's photo album, as far as the client writes to it: saving a
// picture into the saved-photos album. The completion always runs on the
// main loop, in a later turn than the call, with the error when the picture
// could not be written (no access to the photos, no picture).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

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
}  // namespace PhotoLibraryErrorCode

class PhotoLibraryClient {
 public:
  using SaveCompletion = std::function<void(const std::optional<PhotoLibraryError>& error)>;

  virtual ~PhotoLibraryClient() = default;
  virtual void writeImageToSavedPhotosAlbum(const ui::ImagePtr& image,
                                            SaveCompletion completion) = 0;
};

// The album of this build: it keeps the saved pictures in memory, in order.
// Tests (and the front end) refuse access or make the next writes fail.
class LocalPhotoLibrary : public PhotoLibraryClient {
 public:
  void writeImageToSavedPhotosAlbum(const ui::ImagePtr& image, SaveCompletion completion) override;

  const std::vector<ui::ImagePtr>& savedImages() const { return saved_; }
  // Every write asked for, successful or not.
  int writeCount() const { return writes_; }

  // While refused, every write fails with AccessDenied.
  void setAccessDenied(bool denied) { denied_ = denied; }
  bool isAccessDenied() const { return denied_; }
  // The next `count` writes fail with WriteFailed.
  void failNextWrites(int count) { failures_ = count; }

 private:
  std::vector<ui::ImagePtr> saved_;
  int writes_ = 0;
  bool denied_ = false;
  int failures_ = 0;
};

class PhotoLibrary {
 public:
  // The installed album; a LocalPhotoLibrary is installed on first use.
  static PhotoLibraryClient& client();
  static void install(std::shared_ptr<PhotoLibraryClient> client);
  // Installs a fresh local album and returns it (tests).
  static std::shared_ptr<LocalPhotoLibrary> installLocal();
};

}  // namespace services
