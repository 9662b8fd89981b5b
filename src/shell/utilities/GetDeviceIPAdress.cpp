#include "shell/utilities/GetDeviceIPAdress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>

#include "platform/crypto/Md5.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Utf8.h"
#include "platform/ui/views/Screen.h"

namespace haldren {
namespace {

// Compiled once; ICU patterns are safe to share between threads.
class Rule {
 public:
  explicit Rule(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    pattern_.reset(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    // A pattern that fails to compile leaves pattern_ empty, and matchesWhole then answers false
    // for every text.
    if (U_FAILURE(status)) pattern_.reset();
  }

  bool matchesWhole(const icu::UnicodeString& text) const {
    if (!pattern_) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return false;
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
  }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

using sys::hexDigitValue;
using sys::isValidUtf8;

void appendUtf8(std::string& out, UChar32 c) {
  uint8_t buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, U8_MAX_LENGTH, c, error);
  // A code point that U8_APPEND rejects appends nothing.
  if (!error) out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Reads "\u" or "\U" and up to four hex digits at `text[i]`; the unit, or
// absent when there is no escape there. Advances `i` past it.
std::optional<char16_t> readEscape(std::string_view text, std::size_t& i) {
  if (i + 1 >= text.size() || text[i] != '\\' || (text[i + 1] != 'u' && text[i + 1] != 'U')) {
    return std::nullopt;
  }
  std::size_t j = i + 2;
  unsigned unit = 0;
  int digits = 0;
  // At most four digits are read, so u4e2d5 after the backslash gives 0x4E2D and leaves i on the
  // 5.
  while (digits < 4 && j < text.size() && hexDigitValue(text[j]) >= 0) {
    unit = unit * 16 + static_cast<unsigned>(hexDigitValue(text[j]));
    ++j;
    ++digits;
  }
  // With no digit, i stays where it was so the caller can keep the two characters as they stand.
  if (digits == 0) return std::nullopt;
  i = j;
  return static_cast<char16_t>(unit);
}

}  // namespace

std::string GetDeviceIPAdress::interfaceName() {
  return ui::Device::current().wifiInterfaceName();
}

void GetDeviceIPAdress::setInterfaceName(const std::string& name) {
  ui::Device::current().setWifiInterfaceName(name);
}

std::string GetDeviceIPAdress::deviceIPAdress() {
  std::string address = "0.0.0.0";
  const std::string wanted = interfaceName();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return address;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (entry->ifa_name == nullptr || wanted != entry->ifa_name) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) address = text;
  }
  freeifaddrs(list);
  return address;
}

bool GetDeviceIPAdress::isValidatePhone(std::string_view text) {
  // The rules are built on the first call and never destroyed, so later calls reuse them without
  // compiling again.
  static const auto* rules = new std::array<Rule, 4>{
      Rule("^1(3[0-9]|5[0-35-9]|8[025-9])\\d{8}$"),
      Rule("^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\\d)\\d{7}$"),
      Rule("^1(3[0-2]|5[256]|8[56])\\d{8}$"),
      Rule("^1((33|53|8[09])[0-9]|349)\\d{7}$"),
  };
  if (text.empty()) return false;
  const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  for (const auto& rule : *rules) {
    if (rule.matchesWhole(unicode)) return true;
  }
  return false;
}

bool GetDeviceIPAdress::passwordRegex(std::string_view text) {
  // Six to twenty ASCII letters and digits, not all digits and not all letters: abc123 passes,
  // while 123456 and abcdef fail.
  static const Rule* rule = new Rule("^(?![0-9]+$)(?![a-zA-Z]+$)[0-9A-Za-z]{6,20}$");
  if (text.empty()) return false;
  return rule->matchesWhole(
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size())));
}

std::string GetDeviceIPAdress::md5HexDigest(std::string_view text) {
  const auto zero = text.find('\0');
  // Only the part before the first NUL is hashed: a text of ab, NUL, cd gives the digest of ab.
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  return crypto::md5Hex(text);
}

std::optional<std::string> GetDeviceIPAdress::URLDecodedString(std::string_view text) {
  return sys::removingPercentEscapes(text);
}

std::optional<std::string> GetDeviceIPAdress::replaceUnicode(std::string_view text) {
  // Text that is not valid UTF-8 gives no result at all.
  if (!isValidUtf8(text)) return std::nullopt;
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      // A plain character, or a backslash that ends the text (kept: the
      // text is the member's, and dropping it whole would lose it).
      decoded.push_back(text[i]);
      ++i;
      continue;
    }
    const char kind = text[i + 1];
    if (kind == 'u' || kind == 'U') {
      const auto unit = readEscape(text, i);
      if (!unit) {
        // No hex digit follows: kept as it stands.
        decoded.append(text.substr(i, 2));
        i += 2;
        continue;
      }
      UChar32 c = *unit;
      if (U16_IS_LEAD(*unit)) {
        std::size_t next = i;
        const auto trail = readEscape(text, next);
        if (trail && U16_IS_TRAIL(*trail)) {
          c = U16_GET_SUPPLEMENTARY(*unit, *trail);
          i = next;
        } else {
          c = 0xFFFD;
        }
      } else if (U16_IS_TRAIL(*unit)) {
        // A trail surrogate with no lead before it also becomes U+FFFD, since it cannot be encoded
        // alone.
        c = 0xFFFD;
      }
      appendUtf8(decoded, c);
      continue;
    }
    if (kind >= '0' && kind <= '7') {
      // Up to three octal digits: one character code below 256.
      unsigned code = 0;
      std::size_t j = i + 1;
      for (int digits = 0; digits < 3 && j < text.size() && text[j] >= '0' && text[j] <= '7';
           ++digits, ++j) {
        code = code * 8 + static_cast<unsigned>(text[j] - '0');
      }
      // Three octal digits can reach 511, and the mask keeps the low byte: \101 gives A, and \777
      // gives U+00FF, written as two UTF-8 bytes.
      appendUtf8(decoded, static_cast<UChar32>(code & 0xFF));
      i = j;
      continue;
    }
    // Skips the backslash and the escape letter before writing what it stands for.
    i += 2;
    switch (kind) {
      case 'a':
        decoded.push_back('\a');
        break;
      case 'b':
        decoded.push_back('\b');
        break;
      case 'f':
        decoded.push_back('\f');
        break;
      case 'n':
        decoded.push_back('\n');
        break;
      case 'r':
        decoded.push_back('\r');
        break;
      case 't':
        decoded.push_back('\t');
        break;
      case 'v':
        decoded.push_back('\v');
        break;
      default:
        // Any other escaped character is itself ("\\", "\"", "\中").
        decoded.push_back(kind);
        // The continuation bytes of a multi-byte character are copied after its first byte, so an
        // escaped non-ASCII character stays whole.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
          decoded.push_back(text[i++]);
        }
        break;
    }
  }
  // A line break the server escaped twice arrives as backslash-r-backslash-n.
  static constexpr std::string_view kEscapedBreak = "\\r\\n";
  std::string result;
  result.reserve(decoded.size());
  for (std::size_t k = 0; k < decoded.size();) {
    // For example, an input of two backslashes, r, two backslashes, n decodes above to backslash,
    // r, backslash, n, which becomes a single line break here.
    if (decoded.compare(k, kEscapedBreak.size(), kEscapedBreak) == 0) {
      result.push_back('\n');
      k += kEscapedBreak.size();
    } else {
      result.push_back(decoded[k]);
      ++k;
    }
  }
  return result;
}

}  // namespace haldren
