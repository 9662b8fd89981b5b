#include "client/PageText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Utf8.h"

namespace haldren {

namespace {

// Tags that begin or end a block of their own: what follows starts a line.
constexpr std::array<std::string_view, 43> kBlocks = {
    "address", "article", "aside", "blockquote", "body",    "br",       "caption",    "dd",
    "details", "dialog",  "div",   "dl",         "dt",      "fieldset", "figcaption", "figure",
    "footer",  "form",    "h1",    "h2",         "h3",      "h4",       "h5",         "h6",
    "header",  "hr",      "html",  "legend",     "li",      "main",     "nav",        "ol",
    "option",  "p",       "pre",   "section",    "summary", "table",    "tbody",      "tfoot",
    "thead",   "tr",      "ul"};
// Elements whose content a page does not show as text.
constexpr std::array<std::string_view, 4> kUnshown = {"script", "style", "template", "title"};

constexpr std::array<std::pair<std::string_view, char32_t>, 23> kNamedReferences = {{
    {"amp", U'&'},         {"lt", U'<'},         {"gt", U'>'},          {"quot", U'"'},
    {"apos", U'\''},       {"nbsp", U' '},       {"copy", U'\u00A9'},   {"reg", U'\u00AE'},
    {"hellip", U'\u2026'}, {"mdash", U'\u2014'}, {"ndash", U'\u2013'},  {"lsquo", U'\u2018'},
    {"rsquo", U'\u2019'},  {"ldquo", U'\u201C'}, {"rdquo", U'\u201D'},  {"middot", U'\u00B7'},
    {"yen", U'\u00A5'},    {"times", U'\u00D7'}, {"divide", U'\u00F7'}, {"deg", U'\u00B0'},
    {"bull", U'\u2022'},   {"laquo", U'\u00AB'}, {"raquo", U'\u00BB'},
}};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The lines being made: blanks within a line count once, and only between
// words.
class Lines {
 public:
  void blank() { blank_ = !line_.empty(); }
  void add(std::string_view text) {
    if (blank_) line_ += ' ';
    blank_ = false;
    line_ += text;
  }
  void endLine() {
    if (!line_.empty()) lines_.push_back(sys::repairedUtf8(line_));
    line_.clear();
    blank_ = false;
  }
  std::vector<std::string> take() {
    endLine();
    return std::move(lines_);
  }

 private:
  std::vector<std::string> lines_;
  std::string line_;
  bool blank_ = false;
};

// The character a reference at `html[at]` ('&') stands for, and where it
// ends; U+0000 when it is none (the '&' is then read as it stands).
std::pair<char32_t, std::size_t> reference(std::string_view html, std::size_t at) {
  // The longest reference read is "&#x10FFFF;" or a name of the table: its
  // ';' is looked for that far and no further, so a page of '&'s costs a
  // short look each, not a walk to the page's next ';'.
  constexpr std::size_t kLongest = 10;
  const std::size_t near = html.substr(at, kLongest + 1).find(';');
  if (near == std::string_view::npos) return {0, at};
  const std::size_t semicolon = at + near;
  const std::string_view body = html.substr(at + 1, semicolon - at - 1);
  if (body.size() > 1 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return {0, at};
    char32_t value = 0;
    for (char c : digits) {
      const int digit = hex ? sys::hexDigitValue(c)
                            : (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : -1);
      if (digit < 0) return {0, at};
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    // Seven hex or eight decimal digits at most: no overflow above.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    return {value, semicolon + 1};
  }
  for (const auto& [name, value] : kNamedReferences) {
    if (body == name) return {value, semicolon + 1};
  }
  return {0, at};
}

// Where the tag beginning at `html[at]` ('<') ends: past its '>', blanks
// and '>' inside quoted attribute values included; the end of the page when
// it never closes.
std::size_t tagEnd(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return html.size();
}

}  // namespace

std::vector<std::string> pageTextLines(const std::string& html) {
  // Tag names are compared lower-case; the copy keeps every byte's place.
  const std::string lower = sys::asciiLower(html);
  Lines lines;
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '<') {
      if (lower.compare(at, 4, "<!--") == 0) {
        const std::size_t end = lower.find("-->", at + 4);
        at = end == std::string::npos ? html.size() : end + 3;
        continue;
      }
      std::size_t name = at + 1;
      const bool closing = name < html.size() && html[name] == '/';
      if (closing) ++name;
      const bool declaration = name < html.size() && (html[name] == '!' || html[name] == '?');
      if (!declaration &&
          (name >= html.size() || !std::isalpha(static_cast<unsigned char>(html[name])))) {
        lines.add("<");  // a '<' that begins no tag is text
        ++at;
        continue;
      }
      std::size_t nameEnd = name;
      while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(lower[nameEnd])))
        ++nameEnd;
      const std::string_view tag = std::string_view(lower).substr(name, nameEnd - name);
      at = tagEnd(lower, at);
      if (declaration) continue;
      if (!closing && isOneOf(kUnshown, tag)) {
        // Its content is text up to its own end tag, whatever it holds.
        const std::size_t end = lower.find("</" + std::string(tag), at);
        at = end == std::string::npos ? html.size() : tagEnd(lower, end);
        continue;
      }
      if (isOneOf(kBlocks, tag)) {
        lines.endLine();
      } else if (tag == "td" || tag == "th") {
        lines.blank();
      }
      continue;
    }
    if (c == '&') {
      if (const auto [value, end] = reference(html, at); value != 0) {
        if (value == U' ') {
          lines.blank();
        } else {
          std::string text;
          sys::appendUtf8(value, text);
          lines.add(text);
        }
        at = end;
        continue;
      }
    }
    if (isBlank(c)) {
      lines.blank();
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      lines.add(std::string_view(&html[at], 1));
    }
    ++at;
  }
  return lines.take();
}

}  // namespace haldren
