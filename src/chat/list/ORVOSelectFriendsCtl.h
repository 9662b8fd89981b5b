#pragma once
// The create-group screen "创建群聊": a group name field over an empty table;
// "确定" makes a group of that name with the member alone in it, closes the
// screen and announces the group ("creatGroupState"), on which the
// conversation list opens its conversation. Only an empty name is refused.
// The letters A to Z are kept as section index titles, but the table lists
// no section and shows no index.
#include <memory>
#include <string>
#include <vector>

#include "chat/common/ORVOChatTable.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/TextField.h"

namespace haldren {

// The row the screen would list (it lists none).
class ORVOSelectFriendCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "selectFriendIdentify";
  using ui::TableViewCell::TableViewCell;
};

class ORVOSelectFriendsCtl : public ui::ViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public TouchTableViewDelegate {
 public:
  static constexpr const char* kClassName = "ORVOSelectFriendsCtl";
  static constexpr const char* kTitle = "创建群聊";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setupNavigationBar();
  void rightBtnClick();
  // Fills `arrayOfCharacters`; the table's own index stays empty.
  void sectionIndexTitles();
  using ui::TableViewDataSource::sectionIndexTitles;

  long numberOfSections(ui::TableView&) override { return 0; }
  long numberOfRowsInSection(ui::TableView&, long) override { return 1; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath&) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return 64;
  }
  long sectionForSectionIndexTitle(ui::TableView&, const std::string& title, long index) override;
  void tableViewTouchesBegan(ORVOChatTable& table, const std::vector<ui::Touch>& touches) override;

  const std::shared_ptr<ui::TextField>& groupTextField() const { return groupTextField_; }
  const std::shared_ptr<ORVOChatTable>& selectFriendTab() const { return selectFriendTab_; }
  const std::vector<std::string>& arrayOfCharacters() const { return arrayOfCharacters_; }

 private:
  std::shared_ptr<ui::TextField> groupTextField_;
  std::shared_ptr<ORVOChatTable> selectFriendTab_;
  std::vector<std::string> arrayOfCharacters_;
};

}  // namespace haldren
