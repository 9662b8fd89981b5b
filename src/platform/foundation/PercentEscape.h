#pragma once
// Percent-escaping of UTF-8 text, in three strengths:
// - addingPercentEscapes: "in the manner of a URL string", as the phone's
//   string-to-URL escape does: every byte that cannot stand in a URL becomes
//   "%XX" (upper-case hex), while the characters a URL may hold stay as they
//   are: letters, digits and ! $ & ' ( ) * + , - . / : ; = ? @ _ ~. Free
//   text the member types travels in commands this way (Chinese, blanks,
//   "%", "#", emoji escaped; "&", "=", "+", "/" kept). The inverse is
//   removingPercentEscapes.
// - escapedPathSegment: a value that must stay one path segment; only
//   letters, digits and - . _ ~ stay, and a segment of "." or ".." is
//   escaped whole, so no value can climb out of its folder or start a query.
// - escapedQueryValue: a value that must stay one query value; the same set.
#include <optional>
#include <string>
#include <string_view>

namespace sys {

std::string addingPercentEscapes(std::string_view text);
// Every "%" with two hex digits replaced by its byte; a "%" without two hex
// digits stays. Absent when the result is not UTF-8.
std::optional<std::string> removingPercentEscapes(std::string_view text);

std::string escapedPathSegment(std::string_view value);
std::string escapedQueryValue(std::string_view value);

}  // namespace sys
