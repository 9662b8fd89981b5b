#pragma once
// The IM user name of a platform member: "HDQ" followed by his member id
// ("HDQ10002"). Every reading of the rule lives here: the name of a member's
// IM account, the member id a name carries, and how a text that holds the
// prefix is shown (a title never shows the bare prefix).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace haldren {

class IMUserName {
 public:
  static constexpr std::string_view kPrefix = "HDQ";
  // What a row shows in place of the prefix.
  static constexpr std::string_view kShownPrefix = "Haldrenid:";

  // The IM account of the member with this id.
  static std::string forMember(std::string_view memberId);
  // Whether `text` is an IM user name: the prefix and decimal digits only.
  static bool isUserName(std::string_view text);
  // The member id an IM user name carries, kept whole (64 bits); absent for
  // any text that is not an IM user name ("HDQ12a", "HDQ-5") or whose id is 0
  // or does not fit, so no other text names a member.
  static std::optional<std::int64_t> memberIdOf(std::string_view userName);
  // Whether the prefix stands anywhere in `text` ("小HDQ" too): such a text
  // is not shown as a conversation's title.
  static bool appearsIn(std::string_view text);
  // `text` with every prefix in it shown as "Haldrenid:".
  static std::string shown(std::string_view text);
};

}  // namespace haldren
