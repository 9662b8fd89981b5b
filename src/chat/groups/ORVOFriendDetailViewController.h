#pragma once
// The friend profile "详细资料": an IM user's avatar and name in the header,
// the rows gender, region and signature as the service has them, and a
// button that leads back to a conversation with him.
//
// The button walks the stack down to the nearest conversation screen. From a
// single chat (the opener leaves `isGroupFlag` unset) it pops back to that
// conversation. From a group (`isGroupFlag` set) it pops to the conversation
// list that opened that conversation screen and has the list open the single
// chat with the user; without such a list on the stack it pops back to the
// group's conversation. With no conversation screen on the stack it does
// nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/groups/ORVOFrIendDetailMessgeCell.h"
#include "platform/imwire/ChatUser.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOFriendDetailViewController : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public SkipToSendMessageDelegate {
 public:
  static constexpr const char* kClassName = "ORVOFriendDetailViewController";
  static constexpr const char* kTitle = "详细资料";
  static constexpr const char* kDefaultAvatar = "默认头像50px.png";
  static constexpr double kHeaderHeight = 150;

  ORVOFriendDetailViewController();

  const services::ChatUser& userInfo() const { return userInfo_; }
  void setUserInfo(services::ChatUser user) { userInfo_ = std::move(user); }
  bool isGroupFlag() const { return isGroupFlag_; }
  void setIsGroupFlag(bool flag) { isGroupFlag_ = flag; }

  void viewDidLoad() override;
  void setupNavigation();
  void loadUserInfoData();
  void skipToSendMessage() override;

  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

  const std::shared_ptr<ui::TableView>& detailTableView() const { return detailTableView_; }
  const std::shared_ptr<ui::ImageView>& headView() const { return headView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::vector<std::string>& infoArr() const { return infoArr_; }
  // "未知" for 0, "男" for 1, "女" for any other code.
  static std::string genderText(int gender);

 private:
  void showUser(const services::ChatUser& user);

  services::ChatUser userInfo_;
  bool isGroupFlag_ = false;
  std::vector<std::string> titleArr_;
  std::vector<std::string> imgArr_;
  std::vector<std::string> infoArr_;
  std::shared_ptr<ui::TableView> detailTableView_;
  std::shared_ptr<ui::ImageView> headView_;
  std::shared_ptr<ui::Label> nameLabel_;
};

}  // namespace haldren
