#pragma once
// The recent contacts "最近联系人": the member's conversations, newest first,
// read once when the screen loads; a row opens its conversation. The plus
// button drops a small dark panel ("发起群聊", "添加朋友", which do nothing
// yet); a tap outside it, or the plus button again, raises it.
#include <memory>

#include "chat/list/LinkmanTableView.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controls/Button.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class LinkmanController : public BaseViewController, public services::ImListener {
 public:
  static constexpr const char* kClassName = "LinkmanController";
  static constexpr const char* kTitle = "最近联系人";
  static constexpr double kPanelSeconds = 0.1;

  void viewDidLoad() override;

  void addAction();
  void tapTohideView();
  // Reloads the list (the screen does not listen to the client by itself).
  void onConversationChanged() override;

  const std::shared_ptr<LinkmanTableView>& linkmanTable() const { return linkmanTable_; }
  const ui::ViewPtr& backView() const { return backView_; }
  const ui::ViewPtr& addView() const { return addView_; }
  const std::shared_ptr<ui::Button>& addButton() const { return addButton_; }
  bool isShow() const { return isShow_; }

 private:
  void _createViews();
  void _createNav();
  void _getConversationList();
  void movePanel(bool open);

  std::shared_ptr<LinkmanTableView> linkmanTable_;
  ui::ViewPtr backView_;
  ui::ViewPtr addView_;
  std::shared_ptr<ui::Button> addButton_;
  bool isShow_ = false;
};

}  // namespace haldren
