#pragma once
// What a screen shows for a value from a server answer. An answer may carry
// null or a value of another kind than the field's (a list, an object, a
// boolean, a word where an amount belongs): every screen shows such a value
// as it shows a missing one, never its description ("<null>", "(1, 2)").
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace haldren {

// A text as it is, a number in its shortest decimal form; empty for null and
// for every other kind.
std::string shownText(const sys::Value& value);

// A figure (an amount, a rate, a count of months or members): a number, or a
// text that is wholly one (an optional sign, digits, an optional fraction:
// "12.50", "-3"), written as shownText writes it; absent for anything else.
std::optional<std::string> shownFigure(const sys::Value& value);

// The figure between its prefix and its unit ("￥", "12.50", "元"), or
// `missing` when the value is no figure: the unit goes with the figure.
std::string shownFigure(const sys::Value& value, std::string_view before, std::string_view after,
                        std::string_view missing = {});

}  // namespace haldren
