#include "shell/utilities/GetDeviceIPAdress.h"

#include <gtest/gtest.h>

#include "platform/ui/views/Screen.h"

namespace {

using haldren::GetDeviceIPAdress;

class InterfaceNameGuard {
 public:
  InterfaceNameGuard() : saved_(GetDeviceIPAdress::interfaceName()) {}
  ~InterfaceNameGuard() { GetDeviceIPAdress::setInterfaceName(saved_); }

 private:
  std::string saved_;
};

TEST(GetDeviceIPAdressTest, AddressOfTheWifiInterface) {
  InterfaceNameGuard guard;
  EXPECT_EQ(GetDeviceIPAdress::interfaceName(), "en0");
  // The loopback interface stands in for Wi-Fi: its IPv4 address is known.
  GetDeviceIPAdress::setInterfaceName("lo");
  EXPECT_EQ(GetDeviceIPAdress::deviceIPAdress(), "127.0.0.1");
  // No such interface: Wi-Fi is off.
  GetDeviceIPAdress::setInterfaceName("wlan-none");
  EXPECT_EQ(GetDeviceIPAdress::deviceIPAdress(), "0.0.0.0");
  // The name must match exactly, not as a prefix.
  GetDeviceIPAdress::setInterfaceName("l");
  EXPECT_EQ(GetDeviceIPAdress::deviceIPAdress(), "0.0.0.0");
  // It is the device's own fact, whoever sets it.
  ui::Device::current().setWifiInterfaceName("lo");
  EXPECT_EQ(GetDeviceIPAdress::deviceIPAdress(), "127.0.0.1");
}

TEST(GetDeviceIPAdressTest, MobileNumberRule) {
  const std::pair<std::string_view, bool> cases[] = {
      {"13812345678", true},
      {"13012345678", true},
      {"13912345678", true},
      {"15012345678", true},
      {"15312345678", true},
      {"15512345678", true},
      {"15912345678", true},
      {"18012345678", true},
      {"18212345678", true},
      {"18512345678", true},
      {"18912345678", true},
      {"14712345678", false},
      {"17012345678", false},
      {"15412345678", false},
      {"18112345678", false},
      {"18312345678", false},
      {"18412345678", false},
      {"1381234567", false},
      {"138123456789", false},
      {"138 12345678", false},
      {"+8613812345678", false},
      {"13812345678 ", false},
      {"13812345678\n", false},
      {"", false},
      {"2381234567a", false},
      // ICU counts digits of other scripts as "\d" (here Arabic-Indic ones).
      {"138\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6\xd9\xa7\xd9\xa8", true},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(GetDeviceIPAdress::isValidatePhone(text), valid);
  }
}

TEST(GetDeviceIPAdressTest, PasswordRule) {
  const std::pair<std::string_view, bool> cases[] = {
      {"abc123", true},
      {"Abcdef1234", true},
      {"1a", false},
      {"abc12", false},
      {"123456", false},
      {"abcdef", false},
      {"abc_123", false},
      {"abc 123", false},
      {"abcdefghij1234567890", true},
      {"abcdefghij12345678901", false},
      {"ab\xc3\xa9"
       "123",
       false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(GetDeviceIPAdress::passwordRegex(text), valid);
  }
}

// Made with: printf '<text>' | md5sum
TEST(GetDeviceIPAdressTest, Md5DigestInLowerCaseHex) {
  EXPECT_EQ(GetDeviceIPAdress::md5HexDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(GetDeviceIPAdress::md5HexDigest("abc123"), "e99a18c428cb38d5f260853678922e03");
  EXPECT_EQ(GetDeviceIPAdress::md5HexDigest("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
  // Only the bytes before the first zero byte count.
  EXPECT_EQ(GetDeviceIPAdress::md5HexDigest(std::string_view("abc123\0xyz", 10)),
            "e99a18c428cb38d5f260853678922e03");
}

TEST(GetDeviceIPAdressTest, PercentDecoding) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"%E4%B8%AD", "中"},      {"%e4%b8%ad%E6%96%87", "中文"},
      {"a%20b%2Fc", "a b/c"},   {"plain+text", "plain+text"},
      {"%E4%B8", std::nullopt},  // the character's last byte is missing
      {"%FF", std::nullopt},    {"100%", "100%"},
      {"%zz%4", "%zz%4"},       {"", ""},
  };
  for (const auto& [text, decoded] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(GetDeviceIPAdress::URLDecodedString(text), decoded);
  }
}

TEST(GetDeviceIPAdressTest, UnescapingServerText) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {R"(\u4e2d\u6587)", "中文"},
      {R"(\U4E2D)", "中"},
      {R"(a\u0041b)", "aAb"},
      {R"(\ud83d\ude00)", "\xf0\x9f\x98\x80"},  // a surrogate pair
      {R"(\ud83d)", "\xef\xbf\xbd"},            // a lone surrogate
      {R"(\u41z)", "Az"},                       // up to four hex digits
      {R"(line\r\nnext)", "line\r\nnext"},
      {R"(a\\r\\nb)", "a\nb"},  // escaped twice: one line feed
      {R"(say "hi")", R"(say "hi")"},
      {R"(a\"b)", R"(a"b)"},
      {R"(a\\b)", R"(a\b)"},
      {R"(a\\nb)", R"(a\nb)"},  // an escaped backslash before "n"
      {R"(\n\t\r)", "\n\t\r"},
      {R"(\a\b\f\v)", "\a\b\f\v"},
      {R"(\101\60\1010)", "A0A0"},  // octal: at most three digits
      {R"(\351)", "\xc3\xa9"},      // é
      {R"(\q\中)", "q中"},
      {R"(C:\temp\)", "C:\temp\\"},  // "\t" a tab; the final backslash kept
      {R"(\uzz)", R"(\uzz)"},
      {"", ""},
      {"\xff", std::nullopt},
  };
  for (const auto& [text, decoded] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(GetDeviceIPAdress::replaceUnicode(text), decoded);
  }
}

}  // namespace
