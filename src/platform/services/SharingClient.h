#pragma once
// The social-sharing client: set-up with the app's key and the keys of the
// platform handlers beneath it (QQ, WeChat, Sina Weibo), the platforms to hide
// when their apps are missing, and a share panel.
#include <memory>
#include <string>
#include <vector>

namespace services {

enum class SharePlatform {
  WechatSession,   // WeChat chat
  WechatFavorite,  // WeChat favourites
  WechatTimeline,  // WeChat moments
  QQ,
  Qzone,
  SinaWeibo,
  TencentWeibo,
  Douban,
};

const char* sharePlatformName(SharePlatform platform);

// What goes out to one platform.
struct ShareData {
  std::string text;
  std::string imageName;  // a picture by resource name
  std::string url;        // the link to open; empty when none is set

  bool operator==(const ShareData&) const = default;
};

// A share panel: the platforms offered, in order, and the default content.
struct SharePanel {
  std::string appKey;  // empty: the key given at set-up
  std::string text;
  std::string imageName;
  std::vector<SharePlatform> platforms;
};

// Told which platform the member picked, before the share goes out; it may
// change the data.
class ShareDelegate {
 public:
  virtual ~ShareDelegate() = default;
  virtual void didSelectPlatform(SharePlatform platform, ShareData& data) = 0;
};

class SharingClient {
 public:
  virtual ~SharingClient() = default;

  virtual void setAppKey(const std::string& appKey) = 0;
  virtual void setQQHandler(const std::string& appId, const std::string& appKey,
                            const std::string& webAddress) = 0;
  virtual void setWechatHandler(const std::string& appId, const std::string& appSecret,
                                const std::string& webAddress) = 0;
  // Sina Weibo single sign-on, and the handler's redirect address.
  virtual void openSinaSSO(const std::string& appKey, const std::string& redirectURL) = 0;
  virtual void setSinaWeiboHandler(const std::string& redirectURL) = 0;
  // Platforms whose apps are missing are left out of every panel.
  virtual void hidePlatformsNotInstalled(const std::vector<SharePlatform>& platforms) = 0;

  // The link to open on `platform`'s default share data.
  virtual void setDefaultShareURL(SharePlatform platform, const std::string& url) = 0;
  // Shows the panel; the result of a share is not reported. The delegate is
  // held weakly.
  virtual void presentSharePanel(const SharePanel& panel,
                                 const std::weak_ptr<ShareDelegate>& delegate) = 0;
};

}  // namespace services
