#pragma once
// Where the picture server serves a member's avatar.
#include <string>

#include "platform/foundation/Value.h"

namespace haldren {

// The picture server's "/head_image/" and the file name as one path segment,
// so a name from a server answer can never leave that folder. Empty for a
// missing or empty name: there is no picture to ask for, and the screens
// show their default one.
std::string avatarAddress(const std::string& fileName);
// The same for a record's `headImg` (a text, or a number the server wrote
// without quotes; anything else is no name).
std::string avatarAddress(const sys::Value& headImg);

}  // namespace haldren
