#pragma once
// The client's settings: server addresses, cipher key and IV, client marker,
// time-out, the time zone of dates and the outside services' keys. Read from config/haldren.json or
// the file named by HALDREN_CONFIG; never compiled in.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace sys {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Settings {
  std::string commandURL;  // full address of the command endpoint
  std::string uploadURL;   // full address of the picture upload
  std::string pictureServer;
  std::string webServer;
  std::string commandKey;  // 16 characters
  std::string commandIV;   // 16 digits
  std::string clientMarker;
  double requestTimeout = 20;
  std::string imAppKey;
  std::string imPasswordSuffix;
  // The IM server's address ("http://127.0.0.1:PORT"); empty (the key may be
  // left out): the IM service runs inside the client.
  std::string imServerURL;
  std::string pushAppKey;
  std::string sharingAppKey;
  std::string sharingWebAddress;
  std::string qqAppId;
  std::string qqAppKey;
  std::string wechatAppId;
  std::string wechatAppSecret;
  std::string weiboAppKey;
  std::string weiboRedirectHost;
  std::string appHome;  // empty: $HOME/.haldren
  // The app's page and its review page in the phone's app store.
  std::string appStoreURL;
  std::string appReviewURL;
  // The sample contacts the device's address book starts from (a relative
  // path is read from the settings file's folder); empty: an empty book.
  std::string addressBookFile;
  // The photo library's folder: below the app home unless absolute.
  std::string photoLibraryFolder = "Pictures";
  // Sample pictures copied into a photo library folder that does not exist
  // yet (a relative path is read from the settings file's folder); empty:
  // none.
  std::string samplePictures;
  // The customer-service telephone number as shown, dashed ("400-820-7316"):
  // the one number of every screen that offers a call (the contact page's
  // hotline, the transfer screen's). Optional in the file.
  std::string servicePhone = "400-820-7316";
  // IANA id of the zone dates are shown in; the key may be left out of the
  // file (the members' zone, Asia/Shanghai, then holds).
  std::string timeZone = "Asia/Shanghai";
  // The least bid and the bid step of the product lines the server's
  // `controlLine` gives no limits for (2, transfers, and 4); whole yuan,
  // both above 0. The keys may be left out (100 and 100 then hold).
  long long otherInvestLeast = 100;
  long long otherInvestUnit = 100;

  // Throws SettingsError naming the file (and the key) when the file is
  // missing, malformed or lacks a key.
  static Settings load(const std::filesystem::path& file);
  // HALDREN_CONFIG, or config/haldren.json below the working folder.
  static std::filesystem::path defaultFile();
  // Values fit for tests (loopback addresses, test key and IV).
  static Settings forTests();

  static const Settings& current();
  static void setCurrent(const Settings& settings);

  // servicePhone as it is dialled: its digits alone.
  std::string servicePhoneDigits() const;

  // The settings as text with every secret masked (the front end prints it).
  std::string describeMasked() const;
  std::filesystem::path resolvedAppHome() const;
};

}  // namespace sys
