#pragma once
// One change of the own user record at the instant-messaging service: a field
// type and its value.
#include <string>
#include <utility>

namespace services {

// The service's field types (the numbers travel to the service).
enum class ImProfileField : int {
  Nickname = 0,
  Signature = 2,
  Gender = 3,
  Region = 4,
  Avatar = 5,
};

struct ImProfileChange {
  ImProfileField field = ImProfileField::Nickname;
  std::string text;  // nickname, signature or region
  int number = 0;    // gender
  std::string data;  // avatar picture bytes (JPEG)

  static ImProfileChange nickname(std::string value) {
    return {ImProfileField::Nickname, std::move(value), 0, {}};
  }
  static ImProfileChange signature(std::string value) {
    return {ImProfileField::Signature, std::move(value), 0, {}};
  }
  static ImProfileChange region(std::string value) {
    return {ImProfileField::Region, std::move(value), 0, {}};
  }
  static ImProfileChange gender(int value) { return {ImProfileField::Gender, {}, value, {}}; }
  static ImProfileChange avatar(std::string jpeg) {
    return {ImProfileField::Avatar, {}, 0, std::move(jpeg)};
  }

  bool operator==(const ImProfileChange&) const = default;
};

}  // namespace services
