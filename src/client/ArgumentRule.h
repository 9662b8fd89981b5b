#pragma once
// The front end's one rule for arguments: blanks separate them, double
// quotes group, a backslash takes the next character as it is.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace haldren {

// `text` without blanks and line ends around it.
std::string trim(const std::string& text);
// The first word of `text` (blanks end it) and the rest, trimmed.
std::pair<std::string, std::string> splitWord(const std::string& text);
// The words of `text` by the rule; absent, with the reason in `error`, for an
// unbalanced quote or a backslash at the end.
std::optional<std::vector<std::string>> words(const std::string& text, std::string* error);
// A word as the rule reads it back: quoted (and escaped) when it must be.
std::string quoted(const std::string& word);

// A word that is a number and nothing else, as the C library reads numbers
// (base 10 for whole numbers): blanks before it and a sign are taken, a whole
// number beyond a long's range reads as the nearest one it holds. Absent for
// an empty word, one without a number, or one that goes on after it ("3x",
// "3 "): a mistyped argument is refused, never read as a part of it. Each
// verb checks the range it takes.
std::optional<long> wholeInteger(const std::string& word);
std::optional<double> wholeNumber(const std::string& word);

}  // namespace haldren
