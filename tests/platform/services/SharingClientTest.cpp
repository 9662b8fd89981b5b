/*
 * Tests the local sharing client that each test installs. Setup calls go through the generic
 * `Sharing::client()` accessor. Their effects are then read back through the local client, and
 * none of the keys or ids passed in may show up in the process log or in the client's own call
 * record. A share panel lets a platform be picked only while it is open and only among the
 * platforms it offers. A pick tells the delegate first, so the delegate can change the data, and
 * then records the share that went out.
 */
#include <memory>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "platform/services/Sharing.h"

namespace {

using services::LocalSharingClient;
using services::ShareData;
using services::SharePlatform;

class SharingClientTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Installing comes after the base SetUp, so the reset of every process-wide service runs
    // before the client exists rather than after it. The shared pointer gives the tests the local
    // client's inspection methods.
    sharing = services::Sharing::installLocal();
  }
  std::shared_ptr<LocalSharingClient> sharing;
};

TEST_F(SharingClientTest, SetUpIsRecordedWithSecretsKeptOutOfTheLog) {
  // The test drives the installed client through the generic accessor and checks it through
  // `sharing`, so both must name the same object for any of the checks below to hold.
  services::SharingClient& client = services::Sharing::client();
  client.setAppKey("5e360ade4d8e9cf6520771f8");
  client.setQQHandler("1104829351", "kTrwPzYbQnVhLmXe", "http://www.sharing.example");
  client.setWechatHandler("wx4f2a9c1e7b3d8065", "9c6027c6a8ce75ddfc28349acb225d9e",
                          "http://www.sharing.example");
  client.openSinaSSO("2718364095", "http://sns.sharing.example/sina2/callback");
  client.setSinaWeiboHandler("http://sns.sharing.example/sina2/callback");
  const std::vector<SharePlatform> hidden = {
      SharePlatform::WechatSession,  SharePlatform::WechatFavorite,
      SharePlatform::WechatTimeline, SharePlatform::QQ,
      SharePlatform::Qzone,          SharePlatform::SinaWeibo,
      SharePlatform::TencentWeibo,   SharePlatform::Douban};
  // One call records one list: the checks below expect exactly one hidden list, equal to this
  // vector element for element and in this order.
  client.hidePlatformsNotInstalled(hidden);

  EXPECT_EQ(sharing->appKey(), "5e360ade4d8e9cf6520771f8");
  EXPECT_EQ(sharing->qqHandler(), (LocalSharingClient::Handler{"1104829351", "kTrwPzYbQnVhLmXe",
                                                               "http://www.sharing.example"}));
  EXPECT_EQ(sharing->wechatHandler()->secret, "9c6027c6a8ce75ddfc28349acb225d9e");
  EXPECT_EQ(sharing->sinaSSO()->id, "2718364095");
  EXPECT_EQ(sharing->sinaSSO()->address, "http://sns.sharing.example/sina2/callback");
  EXPECT_EQ(sharing->sinaWeiboRedirect(), "http://sns.sharing.example/sina2/callback");
  ASSERT_EQ(sharing->hiddenLists().size(), 1u);
  EXPECT_EQ(sharing->hiddenLists()[0], hidden);

  // Every value handed over during setup is searched for in the log and in each recorded call
  // line. A hit anywhere fails, and the value is printed with the failure.
  for (const char* secret :
       {"5e360ade4d8e9cf6520771f8", "1104829351", "kTrwPzYbQnVhLmXe", "wx4f2a9c1e7b3d8065",
        "9c6027c6a8ce75ddfc28349acb225d9e", "2718364095"}) {
    EXPECT_FALSE(logHolds(secret)) << secret;
    for (const auto& line : sharing->calls()) EXPECT_EQ(line.find(secret), std::string::npos);
  }
}

// Records each platform it is told about. For SinaWeibo alone it appends to the text, so the
// recorded share shows whether the delegate's change was made before sending.
struct PickingDelegate : services::ShareDelegate {
  std::vector<SharePlatform> picked;
  void didSelectPlatform(SharePlatform platform, ShareData& data) override {
    picked.push_back(platform);
    if (platform == SharePlatform::SinaWeibo) data.text += "，link";
  }
};

TEST_F(SharingClientTest, PickingAPlatformTellsTheDelegateAndRecordsTheShare) {
  auto delegate = std::make_shared<PickingDelegate>();
  // The default URL is set for WechatSession only. The first share therefore carries it, and the
  // SinaWeibo share has an empty URL.
  sharing->setDefaultShareURL(SharePlatform::WechatSession, "http://web/myhomepage?userId=3");
  sharing->presentSharePanel(
      {"", "slogan", "icon.png", {SharePlatform::WechatSession, SharePlatform::SinaWeibo}},
      delegate);
  // QQ is refused because this panel offers only WechatSession and SinaWeibo. The successful pick
  // closes the panel, so the third pick fails even though SinaWeibo was offered.
  EXPECT_FALSE(sharing->pickPlatform(SharePlatform::QQ)) << "not offered";
  ASSERT_TRUE(sharing->pickPlatform(SharePlatform::WechatSession));
  EXPECT_FALSE(sharing->pickPlatform(SharePlatform::SinaWeibo)) << "the panel is closed";

  sharing->presentSharePanel({"", "slogan", "icon.png", {SharePlatform::SinaWeibo}}, delegate);
  ASSERT_TRUE(sharing->pickPlatform(SharePlatform::SinaWeibo));

  // Only the two successful picks reached the delegate; the refused ones never did.
  EXPECT_EQ(delegate->picked,
            (std::vector<SharePlatform>{SharePlatform::WechatSession, SharePlatform::SinaWeibo}));
  ASSERT_EQ(sharing->sent().size(), 2u);
  EXPECT_EQ(sharing->sent()[0].data,
            (ShareData{"slogan", "icon.png", "http://web/myhomepage?userId=3"}));
  // The second share is "slogan" plus the delegate's "，link", with no URL because no default was
  // set for SinaWeibo.
  EXPECT_EQ(sharing->sent()[1].data, (ShareData{"slogan，link", "icon.png", ""}));
}

TEST_F(SharingClientTest, AGoneDelegateStillLetsTheShareGoOut) {
  auto delegate = std::make_shared<PickingDelegate>();
  sharing->presentSharePanel({"", "text", "icon.png", {SharePlatform::QQ}}, delegate);
  // The test drops its own reference to the delegate before the pick. The share must still go out,
  // with its text as given.
  delegate.reset();
  ASSERT_TRUE(sharing->pickPlatform(SharePlatform::QQ));
  EXPECT_EQ(sharing->sent()[0].data.text, "text");
}

}  // namespace
