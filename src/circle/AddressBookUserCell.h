#pragma once
// A row of the contacts screen's lettered sections: a contact who is not a
// member, with his name and a button that invites him by SMS: the composer,
// addressed to his cleaned number, with the invitation text and the link to
// the logged-in member's home page. When the composer closes, the screen's
// banner slides down with the result ("发送成功", "发送取消", "发送失败").
// A row without a number offers no invitation.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/MessageComposeViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class AddressBookViewController;

class AddressBookUserCell : public ui::TableViewCell,
                            public services::MessageComposeViewControllerDelegate {
 public:
  static constexpr const char* kIdentifier = "AddressBookUserCell";
  static constexpr const char* kInvitation =
      "投资就是跟对人，圈子对了，事就成了，我们都在Haldren投资圈，欢迎你也来,";
  static constexpr const char* kComposerTitle = "Tessaro-理财端";

  AddressBookUserCell();
  void layoutSubviews() override;

  const std::string& mobileNbr() const { return mobileNbr_; }
  void setMobileNbr(std::string number) { mobileNbr_ = std::move(number); }
  // The screen that shows the row (not kept alive by it).
  void setAbvc(const std::shared_ptr<AddressBookViewController>& screen) { abvc_ = screen; }

  // The invitation button's touch-up-inside.
  void buttonAction();
  void showMessageView(const std::vector<std::string>& recipients, const std::string& title,
                       const std::string& body);
  void messageComposeViewController(services::MessageComposeViewController& controller,
                                    services::MessageComposeResult result) override;
  // Slides the screen's banner down and back up (2.5 seconds in all).
  void createAnimation();

  const std::shared_ptr<ui::Label>& numLabel() const { return numLabel_; }
  const std::shared_ptr<ui::Button>& invitationBtn() const { return invitationBtn_; }

 private:
  std::string mobileNbr_ = "无";
  std::weak_ptr<AddressBookViewController> abvc_;
  std::shared_ptr<ui::Label> numLabel_;
  std::shared_ptr<ui::Button> invitationBtn_;
};

}  // namespace haldren
