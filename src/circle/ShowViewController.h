#pragma once
// The moment composer ("嘚瑟一下"): publishes one of the member's projects as
// a moment with a comment. It shows the member's avatar, a text box, and five
// quick phrases that a tap adds to or removes from the comment; "发送" sends
// `shareMoment` with the project, the row's type, its three figures and
// their titles, every text percent-escaped.
//
// One send at a time: "发送" takes no tap while `shareMoment` is out. A
// refusal or a failure stops the indicator, gives "发送" back and shows a
// notice; success shows "发布成功", whose "确认" closes the composer. A
// composer without a type publishes nothing.
//
// The opener fills the properties and presents it modally (presentOver).
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/TextView.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class ShowViewController : public ui::ViewController, public ui::TextViewDelegate {
 public:
  static constexpr std::array<const char*, 5> kPhrases = {"赚翻啦！", "开心", "超级超级棒",
                                                          "真不错", "点个赞"};
  static constexpr const char* kTitle = "嘚瑟一下";
  static constexpr const char* kDefaultContent = "我发起的项目赚翻了";
  static constexpr const char* kAvatarPlaceholder = "默认头像50px.png";
  static ui::Color accentColor() { return ui::Color::rgb(0.99, 0.17, 0.03); }
  static ui::Color greyTextColor() { return ui::Color::white(0.3255); }
  static ui::Color plainBorderColor() { return ui::Color::white(0.8); }

  // Registers for the keyboard's will-show notification.
  ShowViewController();
  ~ShowViewController() override;

  // Presents `composer` over the screen that holds `from`. `dimmed` gives
  // the composer's view a black background at 40 % (the show-off list's
  // rows); otherwise the composer comes in with a cross-dissolve.
  static void presentOver(const ui::View& from, const std::shared_ptr<ShowViewController>& composer,
                          bool dimmed);

  // Set by the opener before presenting.
  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }
  const std::optional<int>& type() const { return type_; }
  void setType(std::optional<int> type) { type_ = type; }
  void setValue1(std::string v) { values_[0] = std::move(v); }
  void setValue2(std::string v) { values_[1] = std::move(v); }
  void setValue3(std::string v) { values_[2] = std::move(v); }
  void setKey1(std::string k) { keys_[0] = std::move(k); }
  void setKey2(std::string k) { keys_[1] = std::move(k); }
  void setKey3(std::string k) { keys_[2] = std::move(k); }
  const std::array<std::string, 3>& values() const { return values_; }
  const std::array<std::string, 3>& keys() const { return keys_; }

  void viewDidLoad() override;

  // A phrase button (tags 100 to 500).
  void buttonAction(ui::Button& sender);
  // "发送".
  void sendCircle();
  // "取消", and "确认" after a successful send: closes the composer.
  void hiddenView();
  // A tap on the screen: the keyboard goes, the panel slides back.
  void tapAction();
  void keyboardWillShow(const sys::Notification& notification);
  bool shouldChangeText(ui::TextView& textView, ui::TextRange range,
                        const std::string& text) override;

  // What `sendCircle` sends (for the current comment).
  sys::Value shareParameters(const std::string& content) const;

  bool isSending() const { return sending_; }
  const std::shared_ptr<ui::View>& pubView() const { return pubView_; }
  const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<ui::ImageView>& avatarView() const { return avatarView_; }
  const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  // Phrase button 1 to 5.
  const std::shared_ptr<ui::Button>& phraseButton(int number) const {
    return phraseButtons_.at(number - 1);
  }

 private:
  void buildViews();
  void setPhraseSelected(ui::Button& button, bool selected);
  void slideBack();
  void setSending(bool sending);
  void answered(const std::optional<sys::Value>& answer);

  std::shared_ptr<PZBaseModel> baseModel_;
  std::optional<int> type_;
  std::array<std::string, 3> values_;
  std::array<std::string, 3> keys_;
  std::string content_;
  bool sending_ = false;

  std::shared_ptr<ui::View> pubView_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::ImageView> avatarView_;
  std::shared_ptr<ui::Button> sendButton_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::array<std::shared_ptr<ui::Button>, 5> phraseButtons_;
};

}  // namespace haldren
