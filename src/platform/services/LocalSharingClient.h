#pragma once
// The sharing client of this build: it records the set-up and the panels it
// was asked for, and lets a test play the member picking a platform.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/SharingClient.h"

namespace services {

// The platform whose name (sharePlatformName) is `name`, in any case.
std::optional<SharePlatform> sharePlatformNamed(const std::string& name);

class LocalSharingClient : public SharingClient {
 public:
  struct Handler {
    std::string id;       // QQ id, WeChat id, Weibo key
    std::string secret;   // QQ key, WeChat secret
    std::string address;  // web address or redirect address
    bool operator==(const Handler&) const = default;
  };
  struct SentShare {
    SharePlatform platform;
    ShareData data;
  };

  void setAppKey(const std::string& appKey) override;
  void setQQHandler(const std::string& appId, const std::string& appKey,
                    const std::string& webAddress) override;
  void setWechatHandler(const std::string& appId, const std::string& appSecret,
                        const std::string& webAddress) override;
  void openSinaSSO(const std::string& appKey, const std::string& redirectURL) override;
  void setSinaWeiboHandler(const std::string& redirectURL) override;
  void hidePlatformsNotInstalled(const std::vector<SharePlatform>& platforms) override;
  void setDefaultShareURL(SharePlatform platform, const std::string& url) override;
  void presentSharePanel(const SharePanel& panel,
                         const std::weak_ptr<ShareDelegate>& delegate) override;

  // What the app told it.
  const std::string& appKey() const { return appKey_; }
  const std::optional<Handler>& qqHandler() const { return qq_; }
  const std::optional<Handler>& wechatHandler() const { return wechat_; }
  const std::optional<Handler>& sinaSSO() const { return sinaSSO_; }
  const std::optional<std::string>& sinaWeiboRedirect() const { return sinaRedirect_; }
  // Every platform list given to hidePlatformsNotInstalled, in order.
  const std::vector<std::vector<SharePlatform>>& hiddenLists() const { return hidden_; }
  std::optional<std::string> defaultShareURL(SharePlatform platform) const;
  const std::vector<SharePanel>& panels() const { return panels_; }
  const std::vector<SentShare>& sent() const { return sent_; }
  // Every call in order, one line each, secrets masked (for a readable check).
  const std::vector<std::string>& calls() const { return calls_; }

  // The member picks `platform` on the last panel: the delegate may change
  // the data, which is then recorded as sent. False when no panel is open or
  // the platform is not offered on it.
  bool pickPlatform(SharePlatform platform);
  // The panel showing, if any (the last one presented, until a platform is
  // picked or it is cancelled).
  const SharePanel* openPanel() const;
  // The member closes the panel without sharing. False when none is open.
  bool cancelPanel();

 private:
  void note(const std::string& line);
  std::string appKey_;
  std::optional<Handler> qq_, wechat_, sinaSSO_;
  std::optional<std::string> sinaRedirect_;
  std::vector<std::vector<SharePlatform>> hidden_;
  std::map<SharePlatform, std::string> defaultURLs_;
  std::vector<SharePanel> panels_;
  std::weak_ptr<ShareDelegate> delegate_;
  bool panelOpen_ = false;
  std::vector<SentShare> sent_;
  std::vector<std::string> calls_;
};

}  // namespace services
