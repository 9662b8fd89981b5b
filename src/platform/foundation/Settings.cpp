/*
 * Builds the client's Settings from a JSON settings file. Any missing required key, value of the
 * wrong type or out-of-range number is rejected with a SettingsError whose message names the file
 * and key, and relative sample paths are resolved against the file's folder. One process-wide
 * Settings sits behind current() and setCurrent(); it starts out as the forTests() values, so
 * load() followed by setCurrent() must run before current() reflects the file. The remaining
 * members derive values from the stored fields: the dialled phone digits, a printable summary with
 * secrets masked, and the app home folder.
 */
#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <sstream>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Value.h"

namespace sys {
namespace fs = std::filesystem;

namespace {
// Shared by current() and setCurrent(): a function-local static made on first use, so reading it
// before any setCurrent() gives the test values.
Settings& currentSettings() {
  static Settings settings = Settings::forTests();
  return settings;
}

// Hides a secret while keeping a hint: four characters or fewer give just "***", longer ones keep
// their first two, so "abcdefgh" prints "ab***" and the length is never shown.
std::string masked(const std::string& secret) {
  if (secret.size() <= 4) return "***";
  return secret.substr(0, 2) + "***";
}
}  // namespace

Settings Settings::load(const fs::path& file) {
  std::string bytes;
  if (!readFile(file, bytes)) {
    throw SettingsError("settings file " + file.string() + " cannot be read");
  }
  // Parsed with exceptions off, so malformed text comes back as a discarded value, which the next
  // check turns into a SettingsError.
  Value root = Value::parse(bytes, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    throw SettingsError("settings file " + file.string() + " is not a JSON object");
  }
  // A missing optional key gives an empty string, but a present key holding any non-text value,
  // null included, throws whether required or not.
  auto text = [&](const char* key, bool required = true) -> std::string {
    auto it = root.find(key);
    if (it == root.end()) {
      if (!required) return {};
      throw SettingsError("settings file " + file.string() + ": missing key \"" + key + "\"");
    }
    if (!it->is_string()) {
      throw SettingsError("settings file " + file.string() + ": key \"" + key +
                          "\" must be a text");
    }
    return it->get<std::string>();
  };
  Settings s;
  s.commandURL = text("commandURL");
  s.uploadURL = text("uploadURL");
  s.pictureServer = text("pictureServer");
  s.webServer = text("webServer");
  s.commandKey = text("commandKey");
  s.commandIV = text("commandIV");
  s.clientMarker = text("clientMarker");
  s.imAppKey = text("imAppKey");
  s.imPasswordSuffix = text("imPasswordSuffix");
  s.imServerURL = text("imServerURL", false);
  s.pushAppKey = text("pushAppKey");
  s.sharingAppKey = text("sharingAppKey");
  s.sharingWebAddress = text("sharingWebAddress");
  s.qqAppId = text("qqAppId");
  s.qqAppKey = text("qqAppKey");
  s.wechatAppId = text("wechatAppId");
  s.wechatAppSecret = text("wechatAppSecret");
  s.weiboAppKey = text("weiboAppKey");
  s.weiboRedirectHost = text("weiboRedirectHost");
  s.appHome = text("appHome", false);
  s.appStoreURL = text("appStoreURL", false);
  s.appReviewURL = text("appReviewURL", false);
  s.addressBookFile = text("addressBookFile", false);
  // A relative path is taken from the settings file's folder: with the file config/haldren.json,
  // "book.json" becomes config/book.json; absolute paths stay as written.
  if (!s.addressBookFile.empty() && fs::path(s.addressBookFile).is_relative()) {
    s.addressBookFile = (file.parent_path() / s.addressBookFile).string();
  }
  // An absent or empty key keeps the default folder name.
  if (auto folder = text("photoLibraryFolder", false); !folder.empty())
    s.photoLibraryFolder = folder;
  s.samplePictures = text("samplePictures", false);
  if (!s.samplePictures.empty() && fs::path(s.samplePictures).is_relative()) {
    s.samplePictures = (file.parent_path() / s.samplePictures).string();
  }
  // Read only when present, so the default number otherwise stays; once present it must be text.
  if (root.contains("servicePhone")) s.servicePhone = text("servicePhone");
  // Both optional integer keys share one check through a pointer to their field; an absent key
  // keeps the default of 100, while 0, -5, 2.5 or text throw.
  for (auto [key, target] : {std::pair{"otherInvestLeast", &s.otherInvestLeast},
                             std::pair{"otherInvestUnit", &s.otherInvestUnit}}) {
    auto found = root.find(key);
    if (found == root.end()) continue;
    if (!found->is_number_integer() || found->get<long long>() <= 0) {
      throw SettingsError("settings file " + file.string() + ": key \"" + key +
                          "\" must be a whole number above 0");
    }
    *target = found->get<long long>();
  }
  // A zone id the calendar clock does not know is refused at load.
  if (root.contains("timeZone")) {
    s.timeZone = text("timeZone");
    if (!CalendarClock::isKnownTimeZone(s.timeZone)) {
      throw SettingsError("settings file " + file.string() +
                          ": key \"timeZone\" names no time zone");
    }
  }
  auto timeout = root.find("requestTimeout");
  if (timeout == root.end()) {
    throw SettingsError("settings file " + file.string() + ": missing key \"requestTimeout\"");
  }
  // Required, and accepted as integer or real: 0.5 passes, while 0 and negatives throw.
  if (!timeout->is_number() || timeout->get<double>() <= 0) {
    throw SettingsError("settings file " + file.string() +
                        ": key \"requestTimeout\" must be a positive number");
  }
  s.requestTimeout = timeout->get<double>();
  // Checked after every other key, so a file lacking another key reports that first; size() counts
  // bytes, so these must be 16 single-byte characters.
  if (s.commandKey.size() != 16 || s.commandIV.size() != 16) {
    throw SettingsError("settings file " + file.string() +
                        ": keys \"commandKey\" and \"commandIV\" must be 16 characters");
  }
  return s;
}

fs::path Settings::defaultFile() {
  // A set but empty variable counts as unset; the fallback is relative, so it resolves against the
  // working folder.
  if (const char* env = std::getenv("HALDREN_CONFIG"); env && *env) return env;
  return fs::path("config") / "haldren.json";
}

Settings Settings::forTests() {
  // Key and IV are 16 characters each, as load() demands; appHome stays empty, so the app home
  // falls back to $HOME/.haldren.
  Settings s;
  s.commandURL = "http://127.0.0.1:9/center/command";
  s.uploadURL = "http://127.0.0.1:9/center/uploadFile";
  s.pictureServer = "http://127.0.0.1:9";
  s.webServer = "http://127.0.0.1:9";
  s.commandKey = "test1234case5678";
  s.commandIV = "8765432109876543";
  s.clientMarker = "tests";
  s.requestTimeout = 20;
  s.imAppKey = "0123456789abcdef01234567";
  s.imPasswordSuffix = "testimpw";
  s.pushAppKey = "push-test-key";
  s.sharingAppKey = "0123456789abcdef01234567";
  s.sharingWebAddress = "http://sharing.test";
  s.qqAppId = "1000000001";
  s.qqAppKey = "TestQqKeyAbcdefg";
  s.wechatAppId = "wx0123456789abcdef";
  s.wechatAppSecret = "0123456789abcdef0123456789abcdef";
  s.weiboAppKey = "2000000002";
  s.weiboRedirectHost = "http://sns.sharing.test";
  s.appStoreURL = "https://apps.test/app/haldren";
  s.appReviewURL = "https://apps.test/app/haldren?action=write-review";
  s.timeZone = "Asia/Shanghai";
  return s;
}

// Returns the shared static itself; setCurrent() assigns into that same object, so a reference
// taken earlier sees the new values.
const Settings& Settings::current() {
  return currentSettings();
}

void Settings::setCurrent(const Settings& settings) {
  currentSettings() = settings;
}

// Keeps ASCII digits only, in order: "12-34 5" gives "12345", and text without digits gives an
// empty string.
std::string Settings::servicePhoneDigits() const {
  std::string digits;
  for (char c : servicePhone) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

std::string Settings::describeMasked() const {
  std::ostringstream out;
  // Keys listed go through masked(); the sharing line prints qqAppId, wechatAppId and weiboAppKey
  // unmasked and leaves qqAppKey and wechatAppSecret out entirely.
  out << "command server:  " << commandURL << '\n'
      << "picture upload:  " << uploadURL << '\n'
      << "picture server:  " << pictureServer << '\n'
      << "web server:      " << webServer << '\n'
      << "command key:     " << masked(commandKey) << '\n'
      << "command IV:      " << masked(commandIV) << '\n'
      << "client marker:   " << clientMarker << '\n'
      << "request timeout: " << requestTimeout << " s\n"
      << "IM app key:      " << masked(imAppKey) << '\n'
      << "IM suffix:       " << masked(imPasswordSuffix) << '\n'
      << "IM server:       " << (imServerURL.empty() ? "(in the client)" : imServerURL) << '\n'
      << "push app key:    " << masked(pushAppKey) << '\n'
      << "sharing app key: " << masked(sharingAppKey) << '\n'
      << "QQ / WeChat / Weibo: " << qqAppId << " / " << wechatAppId << " / " << weiboAppKey
      << " (keys and secrets masked)\n"
      << "time zone:       " << timeZone << '\n'
      << "app home:        " << resolvedAppHome().string() << '\n'
      << "address book:    " << (addressBookFile.empty() ? "(empty)" : addressBookFile) << '\n';
  return out.str();
}

fs::path Settings::resolvedAppHome() const {
  // A set appHome wins; otherwise .haldren goes under $HOME, or under the working folder
  // ("./.haldren") when HOME is unset or empty.
  if (!appHome.empty()) return appHome;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".haldren";
}

}  // namespace sys
