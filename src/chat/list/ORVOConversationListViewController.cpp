#include "chat/list/ORVOConversationListViewController.h"

#include <algorithm>

#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/list/ChooseChatManController.h"
#include "chat/list/ORVOAlertViewWait.h"
#include "chat/list/ORVOConversationListCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PushClient.h"
#include "platform/services/im/Im.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

constexpr const char* kDBMigrateFinishNotification = "DBMigrateFinishNotification";
constexpr const char* kLoginNotification = "loginNotification";

std::int64_t latestTime(const services::ChatConversation& conversation) {
  return conversation.latestMessage ? conversation.latestMessage->timestamp : 0;
}

}  // namespace

ORVOConversationListViewController::ORVOConversationListViewController() {
  setHidesBottomBarWhenPushed(true);
}

ORVOConversationListViewController::~ORVOConversationListViewController() {
  sys::NotificationCenter::standard().removeObserver(this);
  services::Im::client().removeDelegate(this);
}

std::weak_ptr<ORVOConversationListViewController> ORVOConversationListViewController::weakSelf() {
  return std::static_pointer_cast<ORVOConversationListViewController>(shared_from_this());
}

void ORVOConversationListViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setupNavigation();
  addNotifications();
  view()->setBackgroundColor(ui::Color::whiteColor());
  setupBubbleView();
  setupChatTable();
}

void ORVOConversationListViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  getConversationList();
}

void ORVOConversationListViewController::setupNavigation() {
  if (auto navigation = navigationController()) {
    navigation->navigationBar()->setTranslucent(false);
    // The list answers none of the gesture's questions: the back swipe keeps
    // its own decisions.
    navigation->interactivePopGestureRecognizer()->setDelegate(
        ui::Weak<ui::GestureRecognizerDelegate>(this));
  }
  setTitle(kTitle);
  // The network state shows where the title stands.
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 120, 44));
  titleLabel_->setText(kTitle);
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setFont(ui::Font::boldSystem(17));
  navigationItem()->setTitleView(titleLabel_);
  rightBarButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 20, 20));
  rightBarButton_->setImage(ui::Image::named("加号.png"));
  rightBarButton_->addTarget(this, &ORVOConversationListViewController::addBtnClick,
                             ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(rightBarButton_));
}

void ORVOConversationListViewController::addNotifications() {
  auto& center = sys::NotificationCenter::standard();
  // The handlers reload, push and pop screens.
  auto on = [&center, this](const char* name,
                            void (ORVOConversationListViewController::*handler)()) {
    center.addObserver(
        this, name, ui::whileAlive(this, ui::keepAlive, [this, handler](const sys::Notification&) {
          (this->*handler)();
        }));
  };
  on(services::kPushNetworkDidClose, &ORVOConversationListViewController::netWorkConnectClose);
  on(services::kPushNetworkDidSetup, &ORVOConversationListViewController::netWorkConnectSetup);
  on(services::kPushNetworkDidLogin, &ORVOConversationListViewController::connectSucceed);
  on(services::kPushNetworkIsConnecting, &ORVOConversationListViewController::isConnecting);
  on(kDBMigrateFinishNotification, &ORVOConversationListViewController::dBMigrateFinish);
  on(kLoginNotification, &ORVOConversationListViewController::getConversationList);
  center.addObserver(this, kCreatGroupStateNotification,
                     ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& note) {
                       creatGroupSuccessToPushView(note);
                     }));
  center.addObserver(this, kSkipToSingleChatViewStateNotification,
                     ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& note) {
                       skipToSingleChatView(note);
                     }));
}

void ORVOConversationListViewController::setupBubbleView() {
  const double width = ui::Screen::main().bounds().width();
  addBgView_ = std::make_shared<ui::ImageView>(ui::Rect(width - 110, 5, 100, 60));
  addBgView_->setBackgroundColor(ui::Color::black().withAlpha(0.6));
  addBgView_->setCornerRadius(5);
  addBgView_->setClipsToBounds(true);
  addBgView_->setUserInteractionEnabled(true);
  addBgView_->setHidden(true);
  view()->addSubview(addBgView_);
  addBtn();
}

void ORVOConversationListViewController::addBtn() {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(10, 10, 80, 40));
  button->setTitle("发起会话");
  button->titleLabel()->setFont(ui::Font::system(16));
  button->addTarget(this, &ORVOConversationListViewController::btnClick,
                    ui::ControlEvent::TouchUpInside);
  addBgView_->addSubview(button);
}

void ORVOConversationListViewController::setupChatTable() {
  chatTableView_ = std::make_shared<ORVOChatTable>(view()->bounds(), ui::TableViewStyle::Plain);
  chatTableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                      ui::Autoresizing::FlexibleHeight);
  chatTableView_->setBackgroundColor(ui::Color::whiteColor());
  chatTableView_->setDataSource(this);
  chatTableView_->setDelegate(this);
  chatTableView_->setTouchDelegate(this);
  chatTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  chatTableView_->registerClass<ORVOConversationListCell>(ORVOConversationListCell::kIdentifier);
  view()->insertSubview(chatTableView_, 0);
}

// --- the rows ---------------------------------------------------------------------

void ORVOConversationListViewController::getConversationList() {
  hidePopup();
  auto& client = services::Im::client();
  if (!client.isLoggedIn()) {
    // Without an IM login there is no list; the badge keeps its last value.
    conversationArr_.reset();
    // A login kept from before that waits for its service is tried now, and
    // the list is there as soon as it is taken up.
    if (client.keptLoginWaits()) {
      client.takeUpKeptLogin([weak = weakSelf()](const std::optional<services::ImError>&) {
        auto self = weak.lock();
        if (self && services::Im::client().isLoggedIn()) self->getConversationList();
      });
    }
  } else {
    conversationArr_ = sortConversation(client.conversations());
    unreadCount_ = 0;
    for (const auto& conversation : *conversationArr_) unreadCount_ += conversation.unreadCount;
    saveBadge(unreadCount_);
  }
  if (chatTableView_) chatTableView_->reloadData();
}

std::vector<services::ChatConversation> ORVOConversationListViewController::sortConversation(
    std::vector<services::ChatConversation> conversations) {
  std::stable_sort(conversations.begin(), conversations.end(),
                   [](const services::ChatConversation& a, const services::ChatConversation& b) {
                     return latestTime(a) > latestTime(b);
                   });
  return conversations;
}

void ORVOConversationListViewController::saveBadge(long count) {
  auto& defaults = sys::UserDefaults::standard();
  defaults.setString(kBadgeKey, std::to_string(count));
}

long ORVOConversationListViewController::numberOfRowsInSection(ui::TableView&, long) {
  return conversationArr_ ? static_cast<long>(conversationArr_->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ORVOConversationListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ORVOConversationListCell>(
      table.dequeueReusableCell(ORVOConversationListCell::kIdentifier, path));
  if (conversationArr_ && path.row < static_cast<long>(conversationArr_->size())) {
    cell->setCellDataWithConversation((*conversationArr_)[static_cast<std::size_t>(path.row)]);
  }
  return cell;
}

std::optional<double> ORVOConversationListViewController::heightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

void ORVOConversationListViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                                 const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  hidePopup();
  if (!conversationArr_ || path.row >= static_cast<long>(conversationArr_->size())) return;
  const auto conversation = (*conversationArr_)[static_cast<std::size_t>(path.row)];
  openConversation(conversation);
  saveBadge(unreadCount_ - conversation.unreadCount);
}

void ORVOConversationListViewController::commitEditingStyle(ui::TableView& table,
                                                            ui::TableViewCellEditingStyle,
                                                            const ui::IndexPath& path) {
  if (!conversationArr_ || path.row >= static_cast<long>(conversationArr_->size())) return;
  const auto index = static_cast<std::size_t>(path.row);
  const auto conversation = (*conversationArr_)[index];
  // A conversation the client could not delete stays listed, and still counts.
  if (!services::Im::client().deleteConversation(conversation.conversationId())) {
    sys::Log::write("deleting conversation " + conversation.conversationId() + " failed");
    table.reloadData();
    return;
  }
  conversationArr_->erase(conversationArr_->begin() + static_cast<std::ptrdiff_t>(index));
  table.deleteRows({path}, ui::TableViewRowAnimation::None);
  // Its unread messages leave the total with it.
  unreadCount_ -= conversation.unreadCount;
  saveBadge(unreadCount_);
}

// --- opening a conversation -------------------------------------------------------------

std::shared_ptr<ORVOConversationViewController>
ORVOConversationListViewController::prepareConversationScreen() {
  auto screen = std::make_shared<ORVOConversationViewController>();
  screen->setHidesBottomBarWhenPushed(true);
  screen->setSuperViewController(weakSelf());
  return screen;
}

void ORVOConversationListViewController::openConversation(
    const services::ChatConversation& conversation) {
  auto navigation = navigationController();
  if (!navigation) return;
  auto screen = prepareConversationScreen();
  screen->setConversation(conversation);
  navigation->pushViewController(screen, true);
}

// --- the pop-up and starting a conversation ---------------------------------------------

void ORVOConversationListViewController::hidePopup() {
  if (addBgView_) addBgView_->setHidden(true);
  if (rightBarButton_) rightBarButton_->setSelected(false);
}

void ORVOConversationListViewController::addBtnClick() {
  const bool show = addBgView_->isHidden();
  addBgView_->setHidden(!show);
  rightBarButton_->setSelected(show);
  view()->bringSubviewToFront(addBgView_);
}

void ORVOConversationListViewController::tableViewTouchesBegan(ORVOChatTable&,
                                                               const std::vector<ui::Touch>&) {
  hidePopup();
}

void ORVOConversationListViewController::btnClick() {
  hidePopup();
  auto picker = std::make_shared<ChooseChatManController>();
  picker->setReturnSelectedMan(ui::whileAlive(
      this, ui::keepAlive,
      [this](const std::vector<std::string>& names) { _createConversation(names); }));
  if (auto navigation = navigationController()) navigation->presentViewController(picker, true);
}

void ORVOConversationListViewController::_createConversation(
    const std::vector<std::string>& userNames) {
  if (userNames.empty()) return;
  ORVOAlertViewWait::ins().showInView();
  std::weak_ptr<ORVOConversationListViewController> weak = weakSelf();
  auto& client = services::Im::client();
  if (userNames.size() == 1) {
    client.getConversation(services::kConversationSingle, userNames.front(),
                           [weak](const std::optional<services::ChatConversation>& conversation,
                                  const std::optional<services::ImError>& error) {
                             ORVOAlertViewWait::ins().hidenAll();
                             auto self = weak.lock();
                             if (!self) return;
                             if (error || !conversation) {
                               ProgressIndicator::showMessage("添加的用户不存在", self->view());
                               return;
                             }
                             ProgressIndicator::hideAll(self->view());
                             self->openConversation(*conversation);
                           });
    return;
  }
  client.createGroup("", "", userNames,
                     [weak](const std::optional<services::ChatGroup>& group,
                            const std::optional<services::ImError>& error) {
                       ORVOAlertViewWait::ins().hidenAll();
                       auto self = weak.lock();
                       if (!self) return;
                       if (error || !group) {
                         const bool limit = error && error->code == services::kImErrorGroupLimit;
                         ProgressIndicator::showMessage(
                             limit ? "创建群组数量达到上限！" : "创建群组失败！", self->view());
                         return;
                       }
                       ProgressIndicator::hideAll(self->view());
                       sys::Value object = sys::Value::object();
                       object["groupId"] = group->groupId;
                       sys::NotificationCenter::standard().post(kCreatGroupStateNotification,
                                                                object);
                     });
}

void ORVOConversationListViewController::creatGroupSuccessToPushView(
    const sys::Notification& notification) {
  const auto groupId = sys::stringAt(notification.userInfo, "groupId");
  if (!groupId || groupId->empty()) return;
  services::Im::client().getConversation(
      services::kConversationGroup, *groupId,
      ui::whileAlive(this, ui::keepAlive,
                     [this](const std::optional<services::ChatConversation>& conversation,
                            const std::optional<services::ImError>& error) {
                       if (error || !conversation) {
                         // The group stands; its conversation is listed at the next load.
                         sys::Log::write(
                             "creating the group conversation failed: " +
                             (error ? error->description : std::string("no conversation")));
                         return;
                       }
                       openConversation(*conversation);
                     }));
}

void ORVOConversationListViewController::skipToSingleChatView(
    const sys::Notification& notification) {
  const auto userName = sys::stringAt(notification.userInfo, "userName");
  if (!userName || userName->empty()) return;
  services::Im::client().getConversation(
      services::kConversationSingle, *userName,
      ui::whileAlive(this, ui::keepAlive,
                     [this](const std::optional<services::ChatConversation>& conversation,
                            const std::optional<services::ImError>& error) {
                       if (error || !conversation) {
                         sys::Log::write("opening the single conversation failed");
                         return;
                       }
                       openConversation(*conversation);
                     }));
}

void ORVOConversationListViewController::openSingleConversationNamed(const std::string& typed) {
  if (typed.empty()) {
    ProgressIndicator::showMessage("请输入用户名", view());
    return;
  }
  _createConversation({typed});
}

void ORVOConversationListViewController::alertViewClickedButton(ui::AlertView& alert, int index) {
  if (index != 1) return;
  auto field = alert.textFieldAtIndex(0);
  openSingleConversationNamed(field ? field->text() : std::string());
}

std::optional<services::ChatConversation>
ORVOConversationListViewController::getConversationWithTargetId(const std::string& targetId) const {
  if (conversationArr_) {
    for (const auto& conversation : *conversationArr_) {
      if (conversation.targetId == targetId) return conversation;
    }
  }
  sys::Log::write("no conversation with target " + targetId);
  return std::nullopt;
}

void ORVOConversationListViewController::reloadConversationInfo(
    const services::ChatConversation& conversation) {
  if (!conversationArr_) return;
  for (auto& row : *conversationArr_) {
    if (row.conversationId() == conversation.conversationId()) row = conversation;
  }
  chatTableView_->reloadData();
}

// --- network state and the client's events ----------------------------------------------

void ORVOConversationListViewController::isConnecting() {
  titleLabel_->setText("连接中...");
}

void ORVOConversationListViewController::netWorkConnectSetup() {
  titleLabel_->setText("收取中...");
}

void ORVOConversationListViewController::netWorkConnectClose() {
  titleLabel_->setText("未连接");
}

void ORVOConversationListViewController::connectSucceed() {
  titleLabel_->setText(kTitle);
}

void ORVOConversationListViewController::dBMigrateFinish() {
  services::Im::client().addDelegate(
      std::static_pointer_cast<services::ImListener>(weakSelf().lock()));
  getConversationList();
}

void ORVOConversationListViewController::onReceiveMessage(const services::ChatMessagePtr&,
                                                          const std::optional<services::ImError>&) {
  getConversationList();
}

void ORVOConversationListViewController::onConversationChanged() {
  getConversationList();
}

void ORVOConversationListViewController::onGroupChanged(const services::ChatGroup&) {
  getConversationList();
}

}  // namespace haldren
