#pragma once
// Utilities every screen uses: the device's IPv4 address on its Wi-Fi
// interface, the mobile-number and password rules, MD5 in lower-case hex,
// percent-decoding and the decoding of "\u" escapes in server texts. All are
// pure functions of their argument and the device; all but the device address
// are callable from any thread.
#include <optional>
#include <string>
#include <string_view>

namespace haldren {

class GetDeviceIPAdress {
 public:
  // The last IPv4 address of the Wi-Fi interface in dotted text, or "0.0.0.0"
  // when it has none (or the interface list can't be read).
  static std::string deviceIPAdress();

  // The Wi-Fi interface's name, the device fact ui::Device::wifiInterfaceName
  // ("en0" unless set). Main thread, as the device facts.
  static std::string interfaceName();
  static void setInterfaceName(const std::string& name);

  // A mobile number of 11 digits beginning 13, 150-153, 155-159, 180, 182 or
  // 185-189, nothing else around it. "\d" counts what ICU counts as a digit.
  static bool isValidatePhone(std::string_view text);
  // 6 to 20 ASCII letters and digits, not all digits and not all letters.
  static bool passwordRegex(std::string_view text);
  // MD5 of the text's bytes up to the first zero byte, as 32 lower-case hex
  // digits. Senders that need upper case convert the result themselves.
  static std::string md5HexDigest(std::string_view text);
  // Every "%" with two hex digits replaced by its byte; absent when the
  // result is not UTF-8. A "%" without two hex digits after it stays as it is.
  static std::optional<std::string> URLDecodedString(std::string_view text);
  // Server text with its backslash escapes decoded, as one quoted string of
  // the platform's text property-list form reads them: "\u" or "\U" with up
  // to four hex digits gives that UTF-16 unit (a surrogate pair gives its
  // character, a lone surrogate U+FFFD); one to three octal digits give that
  // character code; "\n", "\t", "\r", "\a", "\b", "\f", "\v" their control
  // characters; a backslash before any other character gives that character
  // ("\\", "\""). Then every backslash-r-backslash-n left gives a line feed.
  // A backslash that ends the text, and "\u" without a hex digit, stay as
  // they are. Absent when the text is not UTF-8.
  static std::optional<std::string> replaceUnicode(std::string_view text);
};

}  // namespace haldren
