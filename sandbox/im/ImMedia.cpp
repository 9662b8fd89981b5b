#include "im/ImMedia.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "Bounds.h"
#include "platform/images/PictureDecoding.h"
#include "platform/images/PictureKind.h"
#include "platform/imcore/ImService.h"

namespace sandbox {

namespace {

// True when a JSON text names one of `keys` anywhere, or a key written with
// an escape (one that might read as any). A quick scan of the bytes, no
// parse.
bool namesKey(std::string_view json, std::initializer_list<std::string_view> keys) {
  std::size_t at = 0;
  while (at < json.size()) {
    if (json[at] != '"') {
      ++at;
      continue;
    }
    const std::size_t start = ++at;
    bool escaped = false;
    while (at < json.size() && json[at] != '"') {
      if (json[at] == '\\') {
        escaped = true;
        ++at;
      }
      ++at;
    }
    if (at >= json.size()) return false;
    const std::string_view text = json.substr(start, at - start);
    ++at;
    std::size_t next = at;
    while (next < json.size() &&
           (json[next] == ' ' || json[next] == '\t' || json[next] == '\r' || json[next] == '\n'))
      ++next;
    if (next < json.size() && json[next] == ':' &&
        (escaped || std::find(keys.begin(), keys.end(), text) != keys.end()))
      return true;
  }
  return false;
}

}  // namespace

bool ImMedia::isPicture(const std::string& bytes) {
  const images::PictureKind kind = images::pictureKind(bytes);
  return kind == images::PictureKind::Png || kind == images::PictureKind::Jpeg;
}

bool ImMedia::isDecodablePicture(const std::string& bytes) {
  if (!isPicture(bytes) || bytes.size() > bounds::kMostImPictureBytes) return false;
  const auto size = images::declaredPixelSize(bytes);
  return size && size->first > 0 && size->second > 0 &&
         size->first * size->second <= bounds::kMostImPicturePixels;
}

std::int64_t ImMedia::mediaBytes(const services::ChatMessage& message) {
  return static_cast<std::int64_t>(message.imageData.size() + message.thumbnailData.size() +
                                   message.voiceData.size());
}

std::filesystem::path ImMedia::mediaFolderOf(const std::filesystem::path& storeFile) {
  std::filesystem::path folder = storeFile;
  folder += "-media";
  return folder;
}

bool ImMedia::carriesMedia(std::string_view path, std::string_view body) {
  // A text's send names neither key; a picture's or a voice's must name its
  // key to carry anything, and a profile change its "data" to set an avatar.
  if (path.rfind("/im/send", 0) == 0) return namesKey(body, {"image", "voice"});
  if (path.rfind("/im/profile", 0) == 0) return namesKey(body, {"data"});
  return false;
}

ImMedia::PictureVerdict ImMedia::judgePicture(const std::string& bytes) {
  if (!isDecodablePicture(bytes)) return PictureVerdict::Refused;
  const auto fitted = images::decodeFitted(bytes, services::kThumbnailSide);
  if (fitted.pixels) return PictureVerdict::Taken;
  return fitted.busy ? PictureVerdict::Busy : PictureVerdict::Refused;
}

}  // namespace sandbox
