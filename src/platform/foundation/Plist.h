#pragma once
// Property-list dictionaries in the XML property-list 1.0 format: texts,
// integers, reals, booleans, arrays and dictionaries.
#include <filesystem>
#include <string>

#include "platform/foundation/Value.h"

namespace sys {

class Plist {
 public:
  // The dictionary stored in `path`; an empty object when the file is missing,
  // unreadable or not a dictionary plist.
  static Value readDictionary(const std::filesystem::path& path);
  // Writes `dictionary` atomically, for its user alone (0600). Returns false
  // on failure.
  static bool writeDictionary(const std::filesystem::path& path, const Value& dictionary);

  static std::string toXml(const Value& dictionary);
  static bool fromXml(const std::string& xml, Value& out);
};

}  // namespace sys
