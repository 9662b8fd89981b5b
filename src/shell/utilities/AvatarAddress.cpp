/*
 * Builds avatar addresses from the configured picture server, first reducing a record's headImg
 * value to a file name.
 */
#include "shell/utilities/AvatarAddress.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/URLBuilder.h"

namespace haldren {

std::string avatarAddress(const std::string& fileName) {
  if (fileName.empty()) return {};
  return sys::URLBuilder(sys::Settings::current().pictureServer)
      .path("/head_image/")
      .segment(fileName)
      .str();
}

std::string avatarAddress(const sys::Value& headImg) {
  if (headImg.is_string()) return avatarAddress(headImg.get<std::string>());
  // A number is written out as text by sys::describe and that text is used as the file name.
  if (headImg.is_number()) return avatarAddress(sys::describe(headImg));
  return {};
}

}  // namespace haldren
