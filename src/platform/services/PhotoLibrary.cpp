#include "platform/services/PhotoLibrary.h"

#include <utility>

#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"

namespace services {

void LocalPhotoLibrary::writeImageToSavedPhotosAlbum(const ui::ImagePtr& image,
                                                     SaveCompletion completion) {
  ++writes_;
  std::optional<PhotoLibraryError> error;
  if (denied_) {
    error = PhotoLibraryError{PhotoLibraryErrorCode::AccessDenied, "User denied access"};
  } else if (!image || (!image->hasPixels() && image->name().empty())) {
    error = PhotoLibraryError{PhotoLibraryErrorCode::NoImage, "No image data"};
  } else if (failures_ > 0) {
    --failures_;
    error = PhotoLibraryError{PhotoLibraryErrorCode::WriteFailed, "Write failed"};
  } else {
    saved_.push_back(image);
  }
  if (!completion) return;
  sys::RunLoop::main().post([completion = std::move(completion), error] { completion(error); });
}

namespace {
std::shared_ptr<PhotoLibraryClient>& installed() {
  static std::shared_ptr<PhotoLibraryClient> client;
  return client;
}
}  // namespace

PhotoLibraryClient& PhotoLibrary::client() {
  auto& client = installed();
  if (!client) client = std::make_shared<LocalPhotoLibrary>();
  return *client;
}

void PhotoLibrary::install(std::shared_ptr<PhotoLibraryClient> client) {
  installed() = std::move(client);
}

std::shared_ptr<LocalPhotoLibrary> PhotoLibrary::installLocal() {
  auto local = std::make_shared<LocalPhotoLibrary>();
  installed() = local;
  return local;
}

namespace {
// A fresh local client is made on next use.
const sys::ResetRegistration installedReset("photo library", sys::ResetStage::services,
                                            [] { installed().reset(); });
}  // namespace

}  // namespace services
