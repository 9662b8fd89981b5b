/*
 * Builds and runs the create-group screen: a name field in the table's header, an empty table, and
 * a "确定" button in the navigation bar. Touching the table dismisses the keyboard; pressing the
 * button checks the name, asks the IM client to create the group, and on success closes the screen
 * and then posts "creatGroupState" with the new group's id. The letters A to Z are generated at
 * load so that `sectionForSectionIndexTitle` can map a title back to a position.
 */
#include "chat/list/ORVOSelectFriendsCtl.h"

#include <algorithm>

#include "chat/list/ORVOConversationListViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

void ORVOSelectFriendsCtl::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  sys::Log::write("Action - viewDidLoad");
  // Filled before the table is built, so the index lookups have their letters from the start.
  sectionIndexTitles();
  const ui::Rect screen = ui::Screen::main().bounds();
  const double width = screen.width();

  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, 60));
  header->setBackgroundColor(ui::Color::whiteColor());
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 5, 60, 50));
  label->setText("群名称:");
  label->setTextAlignment(ui::TextAlignment::Center);
  groupTextField_ = std::make_shared<ui::TextField>(ui::Rect(60, 5, 150, 50));
  groupTextField_->setPlaceholder("请输入群名称");
  auto line = std::make_shared<ui::View>(ui::Rect(0, 59, width, 1));
  line->setBackgroundColor(ui::Color::lightGray());
  header->addSubview(label);
  header->addSubview(groupTextField_);
  header->addSubview(line);

  setTitle(kTitle);
  // On system version 7 or later the table is made 64 points taller than the screen; below that it
  // is exactly the screen's height.
  const double extra = ui::Device::current().systemVersionNumber() >= 7 ? 64 : 0;
  selectFriendTab_ = std::make_shared<ORVOChatTable>(ui::Rect(0, 0, width, screen.height() + extra),
                                                     ui::TableViewStyle::Plain);
  selectFriendTab_->setBackgroundColor(ui::Color::clear());
  selectFriendTab_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  selectFriendTab_->setDataSource(this);
  selectFriendTab_->setDelegate(this);
  selectFriendTab_->setTouchDelegate(this);
  // The identifier registered here is the one `cellForRowAtIndexPath` dequeues by, so the two must
  // stay in step.
  selectFriendTab_->registerClass<ORVOSelectFriendCell>(ORVOSelectFriendCell::kIdentifier);
  selectFriendTab_->setTableHeaderView(header);
  view()->setBackgroundColor(ui::Color::white(0.94));
  view()->addSubview(selectFriendTab_);
  setupNavigationBar();
}

void ORVOSelectFriendsCtl::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The bar is shown again on every appearance, whatever state the stack was left in.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false);
}

void ORVOSelectFriendsCtl::setupNavigationBar() {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 50, 50));
  button->setTitle("确定");
  button->addTarget(this, &ORVOSelectFriendsCtl::rightBtnClick, ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(button));
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void ORVOSelectFriendsCtl::sectionIndexTitles() {
  arrayOfCharacters_.clear();
  // Produces 26 one-letter strings in order, "A" at 0 through "Z" at 25; clearing first keeps a
  // second call from doubling the list.
  for (char letter = 'A'; letter <= 'Z'; ++letter) arrayOfCharacters_.emplace_back(1, letter);
}

long ORVOSelectFriendsCtl::sectionForSectionIndexTitle(ui::TableView&, const std::string& title,
                                                       long) {
  const auto at = std::find(arrayOfCharacters_.begin(), arrayOfCharacters_.end(), title);
  // Answers with the title's position among the letters, for example "C" gives 2; a title that is
  // not one of the letters falls back to section 0.
  return at == arrayOfCharacters_.end() ? 0 : static_cast<long>(at - arrayOfCharacters_.begin());
}

std::shared_ptr<ui::TableViewCell> ORVOSelectFriendsCtl::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  return table.dequeueReusableCell(ORVOSelectFriendCell::kIdentifier, path);
}

void ORVOSelectFriendsCtl::tableViewTouchesBegan(ORVOChatTable&, const std::vector<ui::Touch>&) {
  // Any touch on the table ends editing of the group name field, which hides the keyboard.
  groupTextField_->resignFirstResponder();
}

void ORVOSelectFriendsCtl::rightBtnClick() {
  const std::string name = groupTextField_->text();
  // Only an exactly empty text is refused; a name of spaces alone passes on to the service.
  if (name.empty()) {
    ProgressIndicator::showMessage("请输入群名称！", view());
    return;
  }
  // The keyboard is dismissed before the progress message covers the view.
  groupTextField_->resignFirstResponder();
  ProgressIndicator::showMessageToView("正在创建群组！", view());
  services::Im::client().createGroup(
      name, "", {},
      ui::whileAlive(this, ui::keepAlive,
                     [this](const std::optional<services::ChatGroup>& group,
                            const std::optional<services::ImError>& error) {
                       // The progress message is removed before any outcome is shown, so it never
                       // stays up after the reply arrives.
                       ProgressIndicator::hideAll(view());
                       if (error || !group) {
                         // Only the group-limit error code gets its own message; every other
                         // error, and a reply with no group, shows the general failure message.
                         const bool limit = error && error->code == services::kImErrorGroupLimit;
                         ProgressIndicator::showMessage(
                             limit ? "创建群组数量达到上限！" : "创建群组失败！", view());
                         return;
                       }
                       // Presented in a stack of its own it closes with the stack; pushed on
                       // another one (opened by name) it leaves it.
                       if (auto navigation = navigationController()) {
                         if (navigation->presentingViewController()) {
                           navigation->dismissViewController(true);
                         } else {
                           navigation->popViewController(true);
                         }
                       }
                       // The notice goes out only after the screen has been dismissed or popped;
                       // the conversation list reacts to it by opening the new group's
                       // conversation.
                       sys::Value object = sys::Value::object();
                       object["groupId"] = group->groupId;
                       sys::NotificationCenter::standard().post(kCreatGroupStateNotification,
                                                                object);
                     }));
}

}  // namespace haldren
