/*
 * Plays the sharing service: configuration calls store their values and add a readable line to the
 * call record and the log, with keys and secrets masked. A panel opened by presentSharePanel stays
 * open until pickPlatform or cancelPanel. pickPlatform builds the shared data from the latest
 * panel and the platform's default link, tells the delegate if it still exists, and records the
 * share. sharePlatformNamed reverses sharePlatformName.
 */
#include "platform/services/LocalSharingClient.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Log.h"

namespace services {

// These display names are also what sharePlatformNamed matches, so renaming one changes which
// input names parse.
const char* sharePlatformName(SharePlatform platform) {
  switch (platform) {
    case SharePlatform::WechatSession:
      return "WeChat chat";
    case SharePlatform::WechatFavorite:
      return "WeChat favourites";
    case SharePlatform::WechatTimeline:
      return "WeChat moments";
    case SharePlatform::QQ:
      return "QQ";
    case SharePlatform::Qzone:
      return "Qzone";
    case SharePlatform::SinaWeibo:
      return "Sina Weibo";
    case SharePlatform::TencentWeibo:
      return "Tencent Weibo";
    case SharePlatform::Douban:
      return "Douban";
  }
  return "unknown";
}

// Every recorded configuration or panel step goes through here, keeping the call record and the
// log in the same order.
void LocalSharingClient::note(const std::string& line) {
  calls_.push_back(line);
  sys::Log::write("sharing: " + line);
}

// Keys, ids and secrets belong to the operator's accounts: the record and the
// log only say that they were given.
void LocalSharingClient::setAppKey(const std::string& appKey) {
  appKey_ = appKey;
  note("app key ***");
}

void LocalSharingClient::setQQHandler(const std::string& appId, const std::string& appKey,
                                      const std::string& webAddress) {
  qq_ = Handler{appId, appKey, webAddress};
  note("QQ handler: id ***, key ***, address " + webAddress);
}

void LocalSharingClient::setWechatHandler(const std::string& appId, const std::string& appSecret,
                                          const std::string& webAddress) {
  wechat_ = Handler{appId, appSecret, webAddress};
  note("WeChat handler: id ***, secret ***, address " + webAddress);
}

void LocalSharingClient::openSinaSSO(const std::string& appKey, const std::string& redirectURL) {
  sinaSSO_ = Handler{appKey, {}, redirectURL};
  note("Sina Weibo single sign-on: key ***, redirect " + redirectURL);
}

void LocalSharingClient::setSinaWeiboHandler(const std::string& redirectURL) {
  sinaRedirect_ = redirectURL;
  note("Sina Weibo handler: redirect " + redirectURL);
}

void LocalSharingClient::hidePlatformsNotInstalled(const std::vector<SharePlatform>& platforms) {
  // Each call adds its whole list as one entry; a list of QQ and Qzone logs as "hide when missing:
  // QQ; Qzone;".
  hidden_.push_back(platforms);
  std::string line = "hide when missing:";
  for (auto platform : platforms) line += std::string(" ") + sharePlatformName(platform) + ";";
  note(line);
}

void LocalSharingClient::setDefaultShareURL(SharePlatform platform, const std::string& url) {
  // A second call for the same platform replaces its link.
  defaultURLs_[platform] = url;
  note(std::string("default link of ") + sharePlatformName(platform) + ": " + url);
}

std::optional<std::string> LocalSharingClient::defaultShareURL(SharePlatform platform) const {
  auto it = defaultURLs_.find(platform);
  if (it == defaultURLs_.end()) return std::nullopt;
  return it->second;
}

void LocalSharingClient::presentSharePanel(const SharePanel& panel,
                                           const std::weak_ptr<ShareDelegate>& delegate) {
  // A new panel replaces the delegate and reopens even if one is already open; the newest panel is
  // the one pickPlatform and openPanel use.
  panels_.push_back(panel);
  delegate_ = delegate;
  panelOpen_ = true;
  note("share panel with " + std::to_string(panel.platforms.size()) + " platforms");
}

bool LocalSharingClient::pickPlatform(SharePlatform platform) {
  // Fails when no panel is open or the platform is not offered on it, recording nothing.
  if (!panelOpen_) return false;
  const SharePanel& panel = panels_.back();
  if (std::find(panel.platforms.begin(), panel.platforms.end(), platform) ==
      panel.platforms.end()) {
    return false;
  }
  // The link is empty when no default was set for this platform.
  ShareData data{panel.text, panel.imageName, defaultShareURL(platform).value_or("")};
  // If the delegate is gone, the share is still recorded and the panel closed.
  if (auto delegate = delegate_.lock()) delegate->didSelectPlatform(platform, data);
  sent_.push_back({platform, data});
  panelOpen_ = false;
  note(std::string("shared to ") + sharePlatformName(platform));
  return true;
}

const SharePanel* LocalSharingClient::openPanel() const {
  // The pointer refers into panels_ and may be invalidated by the next presentSharePanel.
  return panelOpen_ ? &panels_.back() : nullptr;
}

bool LocalSharingClient::cancelPanel() {
  if (!panelOpen_) return false;
  panelOpen_ = false;
  note("share panel closed");
  return true;
}

std::optional<SharePlatform> sharePlatformNamed(const std::string& name) {
  for (auto platform :
       {SharePlatform::WechatSession, SharePlatform::WechatFavorite, SharePlatform::WechatTimeline,
        SharePlatform::QQ, SharePlatform::Qzone, SharePlatform::SinaWeibo,
        SharePlatform::TencentWeibo, SharePlatform::Douban}) {
    // Comparison ignores case, so "qq" gives QQ and "wechat moments" gives WechatTimeline.
    if (sys::equalsIgnoringCase(sharePlatformName(platform), name)) return platform;
  }
  return std::nullopt;
}

}  // namespace services
