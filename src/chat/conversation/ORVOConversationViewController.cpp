/*
 * Runs the screen of one conversation: a table whose rows, models and heights come from rows_, an
 * input bar with a panel below it, and the IM client's events for this conversation.
 * setConversation comes first. viewDidLoad then builds the views, registers for notifications and
 * with the client, and loads the first page; a load row that comes into view asks for the next
 * older page. Each history answer carries the generation_ it was asked under and is dropped once a
 * newer first page or an emptied history has bumped it. Received messages are appended at the
 * bottom on the main run loop, with a time row when due.
 */
#include "chat/conversation/ORVOConversationViewController.h"

#include <algorithm>

#include "account/IMUserName.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ConversationDetails.h"
#include "chat/conversation/ORVOAlertToSendImage.h"
#include "chat/conversation/ORVOAudioPlayerHelper.h"
#include "chat/conversation/ORVOLoadMessageTableViewCell.h"
#include "chat/conversation/ORVOMessageContentView.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "chat/conversation/ORVOShowTimeCell.h"
#include "chat/pictures/QXPhoto.h"
#include "chat/pictures/QXPhotoBrowser.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

using services::ChatContentKind;

namespace {

// A text percent-decoded as UTF-8; empty when it does not decode.
std::string decoded(const std::string& text) {
  return GetDeviceIPAdress::URLDecodedString(text).value_or(std::string());
}

const ui::Color kListColor = ui::Color::rgb255(236, 237, 240);

}  // namespace

// When pushed over a tab bar, the screen hides the bar below it.
ORVOConversationViewController::ORVOConversationViewController() {
  setHidesBottomBarWhenPushed(true);
}

// Undoes each registration made while the screen lived: the notification observers, the input
// field's scroll observer, and the client listener under the id it was registered with.
ORVOConversationViewController::~ORVOConversationViewController() {
  sys::NotificationCenter::standard().removeObserver(this);
  if (auto bar = toolBar()) bar->textView()->removeScrollObserver(this);
  // A recording under way stops with the screen; its file stays, unsent.
  if (voiceRecordHelper_ && voiceRecordHelper_->isRecording()) voiceRecordHelper_->stop({});
  // listeningId_ holds the id the listener is registered under, which changeConversation keeps
  // current.
  if (!listeningId_.empty()) services::Im::client().removeDelegate(this, listeningId_);
}

std::weak_ptr<ORVOConversationViewController> ORVOConversationViewController::weakSelf() {
  // Works only when the controller is owned by a shared_ptr, as shared_from_this requires; cells
  // and the details screen hold this weak pointer.
  return std::static_pointer_cast<ORVOConversationViewController>(shared_from_this());
}

void ORVOConversationViewController::setConversation(services::ChatConversation conversation) {
  // Only stores the conversation: the listener, the title and the first page come with
  // viewDidLoad, so this goes before the view loads; a later swap goes through changeConversation.
  conversation_ = std::move(conversation);
}

std::string ORVOConversationViewController::conversationId() const {
  // Empty when there is no conversation.
  return conversation_ ? conversation_->conversationId() : std::string();
}

// --- loading and appearing ------------------------------------------------------

void ORVOConversationViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setAutomaticallyAdjustsScrollViewInsets(false);

  table_ = std::make_shared<ORVOMessageTableView>(view()->bounds(), ui::TableViewStyle::Plain);
  toolBarContainer_ = std::make_shared<ORVOToolBarContainer>();
  moreViewContainer_ = std::make_shared<ORVOMoreViewContainer>();
  view()->addSubview(table_);
  view()->addSubview(toolBarContainer_);
  view()->addSubview(moreViewContainer_);
  // The table and the two containers are laid out before setupInputViews, and the input views
  // exist before addNotification, which hooks the input field's scroll observer.
  layoutComponents();
  setupInputViews();

  if (conversation_) setTitleFromText(conversation_->title);
  setupView();
  addNotification();
  addDelegate();
  // true: the member list is read and then the first page loads, for a single chat too.
  getGroupMemberListWithGetMessageFlag(true);
}

void ORVOConversationViewController::setupView() {
  setupNavigation();
  setupComponentView();
}

void ORVOConversationViewController::setupNavigation() {
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  rightBtn_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 30, 30));
  // A single chat, or no conversation, shows the single-chat details picture; a group shows the
  // group picture to a member only and hides the button otherwise.
  if (!conversation_ || !conversation_->isGroup()) {
    rightBtn_->setImage(ui::Image::named("单聊详情.png"));
  } else {
    updateGroupConversationTittle();
    const bool member = conversation_->targetGroup && conversation_->targetGroup->isMember;
    if (member) {
      rightBtn_->setImage(ui::Image::named("群聊详情.png"));
    } else {
      rightBtn_->setHidden(true);
    }
  }
  // Opening the screen counts the conversation as read.
  if (conversation_) services::Im::client().clearUnreadCount(conversationId());
  rightBtn_->addTarget(this, &ORVOConversationViewController::addFriends,
                       ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(rightBtn_));
  // The back swipe asks this screen, which keeps the gesture's own answers.
  if (auto navigation = navigationController()) {
    navigation->interactivePopGestureRecognizer()->setDelegate(
        ui::Weak<ui::GestureRecognizerDelegate>(this));
  }
}

void ORVOConversationViewController::setupComponentView() {
  view()->setBackgroundColor(ui::Color::clear());
  toolBarContainer_->setUserInteractionEnabled(true);
  table_->setUserInteractionEnabled(true);
  table_->setShowsVerticalScrollIndicator(false);
  table_->setDelegate(this);
  table_->setDataSource(this);
  table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table_->setBackgroundColor(kListColor);
  table_->setOpaque(true);
  // A message keeps its row through older pages; a time row may go when the
  // page brings a message close enough to the one below it.
  table_->setRowKey(
      [weak = ui::Weak<ORVOConversationViewController>(this)](const ui::IndexPath& path) {
        auto* self = weak.get();
        if (!self) return std::string();
        // An index the rows do not hold reads as the load row, so it gets an empty key, just as
        // time and error rows do.
        const ChatRowKey key = self->rows_.keyAt(path.row);
        return key.kind == ChatRowKey::Kind::Message ? key.id : std::string();
      });
  moreViewContainer_->setBackgroundColor(kListColor);
  if (auto panel = moreView()) panel->setBackgroundColor(kListColor);
  // A tap anywhere lowers the input area. Each set-up adds a recogniser (a
  // swap to a group sets the view up again); a tap fires one of them.
  view()->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      [weak = ui::Weak<ORVOConversationViewController>(this)](ui::GestureRecognizer&) {
        // Goes through a weak reference, so a recogniser that outlives the screen does nothing.
        if (auto* self = weak.get()) self->tapClick();
      }));
}

void ORVOConversationViewController::setToolBarHeight(double h) {
  // Each height change lays the three views out again at once.
  toolBarHeight_ = h;
  layoutComponents();
}

void ORVOConversationViewController::setMoreViewHeight(double h) {
  moreViewHeight_ = h;
  layoutComponents();
}

void ORVOConversationViewController::layoutComponents() {
  if (!table_) return;
  const ui::Rect bounds = view()->bounds();
  const double w = bounds.width(), h = bounds.height();
  // The table ends where the bar begins: for a view 600 high, a panel of 216 and a bar of 49 the
  // bar starts at 335, and the clamp holds it at 0 when the bar and panel together exceed the
  // view.
  const double barTop = std::max(0.0, h - moreViewHeight_ - toolBarHeight_);
  // A list that shows its newest row (or is on its way there) keeps showing
  // it when the input area moves: the new height would otherwise undo a
  // scroll under way.
  const bool keepEnd = table_->frame().height() != barTop && isShowingEnd();
  table_->setFrame(ui::Rect(0, 0, w, barTop));
  toolBarContainer_->setFrame(ui::Rect(0, barTop, w, toolBarHeight_));
  // The panel sits at the very bottom and the bar directly above it.
  moreViewContainer_->setFrame(ui::Rect(0, h - moreViewHeight_, w, moreViewHeight_));
  if (keepEnd) scrollToLastRow(false);
}

void ORVOConversationViewController::addNotification() {
  auto& center = sys::NotificationCenter::standard();
  center.addObserver(this, kDeleteMessageNotification,
                     ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& note) {
                       deleteMessage(note);
                     }));
  center.addObserver(this, ui::kKeyboardWillShowNotification,
                     ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& note) {
                       inputKeyboardWillShow(note);
                     }));
  center.addObserver(this, ui::kKeyboardWillHideNotification,
                     ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& note) {
                       inputKeyboardWillHide(note);
                     }));
  // The pasted-picture observer copies the picture into an image of the screen's own before
  // preparing the message.
  center.addObserver(this, kAlertToSendImageNotification,
                     ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& note) {
                       // Only the screen whose input the picture was pasted into sends it.
                       if (!note.sender || sys::stringAt(note.userInfo, "target") != pasteTarget_) {
                         return;
                       }
                       // The notification's object is the picture; the screen keeps a copy.
                       prepareImageMessage(std::make_shared<const ui::Image>(
                           *static_cast<const ui::Image*>(note.sender)));
                     }));
  if (auto bar = toolBar()) {
    bar->textView()->addScrollObserver(
        this,
        ui::whileAlive(this, ui::keepAlive, [this](ui::ScrollView& scroll, ui::ScrollEvent event) {
          // Only a change of the field's content size counts, and while barBottomFlag_ is set the
          // bar is not resized.
          if (event != ui::ScrollEvent::ContentSizeChanged || barBottomFlag_) return;
          if (auto* field = dynamic_cast<ORVOMessageTextView*>(&scroll)) {
            layoutAndAnimateMessageInputTextView(*field);
          }
        }));
  }
  center.addObserver(this, kDeleteAllMessageNotification,
                     ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification&) {
                       // The history is empty now: no load row, no older pages.
                       ++generation_;
                       // The bumped generation drops any page answer still under way, and loading_
                       // is freed so no later load waits on it.
                       loading_ = false;
                       // endHistory drops the load row and marks the history ended;
                       // cleanMessageCache then empties the rows, which keep that mark, so later
                       // messages come without a load row.
                       rows_.endHistory();
                       cleanMessageCache();
                     }));
}

void ORVOConversationViewController::addDelegate() {
  if (!conversation_) return;
  // The id is kept so that changeConversation and the destructor address the registration made
  // here, whatever conversation_ holds by then.
  listeningId_ = conversationId();
  services::Im::client().addDelegate(
      std::static_pointer_cast<services::ImListener>(
          std::static_pointer_cast<ORVOConversationViewController>(shared_from_this())),
      listeningId_);
}

void ORVOConversationViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The bar finishes its set-up at its first draw.
  if (auto bar = toolBar()) bar->drawRect(bar->frame());
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  if (!conversation_) return;
  const std::string id = conversationId();
  services::Im::client().refreshTarget(
      id, ui::whileAlive(this, ui::keepAlive,
                         [this, id](const std::optional<services::ChatConversation>& refreshed,
                                    const std::optional<services::ImError>&) {
                           // The conversation may have changed while the client refreshed, so an
                           // answer for another id is dropped.
                           if (conversationId() != id) return;
                           if (auto navigation = navigationController()) {
                             // The bar and the back swipe come back only once the refresh answers,
                             // whether it succeeded or failed.
                             navigation->setNavigationBarHidden(false);
                             navigation->interactivePopGestureRecognizer()->setEnabled(true);
                           }
                           if (refreshed) {
                             // The refreshed target (the partner's profile, the group's members).
                             conversation_->targetUser = refreshed->targetUser;
                             conversation_->targetGroup = refreshed->targetGroup;
                             conversation_->title = refreshed->title;
                           }
                           // A group takes its title from the member count, and after a change of
                           // conversation it also loads a first page; a single chat changes its
                           // title only when the refresh brought a new one.
                           if (conversation_->isGroup()) {
                             updateGroupConversationTittle();
                           } else if (refreshed) {
                             setTitleFromText(refreshed->title);
                           }
                           // The table reloads whether or not the refresh brought anything.
                           table_->reloadData();
                         }));
}

void ORVOConversationViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  layoutComponents();
  // Each layout returns to the bottom, except the one right after an older page, which consumes
  // the flag set by insertOlderPage.
  scrollToBottomAnimated(false);
}

void ORVOConversationViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // Leaving also counts the conversation as read.
  if (conversation_) services::Im::client().clearUnreadCount(conversationId());
  auto& player = ORVOAudioPlayerHelper::shareInstance();
  // The voice stops while the delegate is still set, so the playing row hears the stop event; the
  // null delegate then stops it again without telling anyone.
  player.stopAudio();
  player.setDelegate(nullptr);
}

// --- title and right button -----------------------------------------------------

void ORVOConversationViewController::setTitleFromText(const std::string& text) {
  // A text that holds an IM user name's prefix anywhere is never a title.
  const std::string title = decoded(text);
  if (!IMUserName::appearsIn(title)) setTitle(title);
}

void ORVOConversationViewController::updateGroupConversationTittle(
    const std::optional<services::ChatGroup>& given) {
  // A group passed in wins over the stored one and is stored. With neither, only the member list
  // and any pending load run.
  const std::optional<services::ChatGroup> group =
      given ? given : (conversation_ ? conversation_->targetGroup : std::nullopt);
  if (group) {
    if (given && conversation_) conversation_->targetGroup = given;
    // Built from the name each time, so the count never piles up.
    const std::string title = groupTitle(*group);
    if (!IMUserName::appearsIn(title)) setTitle(title);
  }
  // false: the members and the button are refreshed without loading a page.
  getGroupMemberListWithGetMessageFlag(false);
  // After changeConversation, the old conversation's rows go and the new one's first page loads,
  // once.
  if (isConversationChange_) {
    cleanMessageCache();
    getPageMessage();
    isConversationChange_ = false;
  }
}

std::string ORVOConversationViewController::groupTitleName(const services::ChatGroup& group) {
  // A group without a name gets the plain group label; a name is percent-decoded, and comes out
  // empty when it does not decode.
  return group.name.empty() ? "群聊" : decoded(group.name);
}

std::string ORVOConversationViewController::groupTitle(const services::ChatGroup& group) {
  // A group named Team with 3 members reads Team(3).
  return groupTitleName(group) + "(" + std::to_string(group.members.size()) + ")";
}

void ORVOConversationViewController::getGroupMemberListWithGetMessageFlag(bool loadFirstPage) {
  if (conversation_ && conversation_->isGroup()) {
    // userArr_ backs the avatar lookup; an unknown group leaves it empty, so no one is a member
    // and the button hides.
    userArr_ = conversation_->targetGroup ? conversation_->targetGroup->members
                                          : std::vector<services::ChatUser>{};
    const auto me = services::Im::client().myInfo();
    // Membership is matched by user name among the members, and is false without my info.
    const bool member =
        me && std::any_of(userArr_.begin(), userArr_.end(),
                          [&](const services::ChatUser& u) { return u.userName == me->userName; });
    if (rightBtn_) {
      rightBtn_->setHidden(!member);
      // The group may be known only now (after a start, when the screen was
      // set up before its members came): a shown button has its picture.
      if (member) rightBtn_->setImage(ui::Image::named("群聊详情.png"));
    }
    if (loadFirstPage) getPageMessage();
    return;
  }
  // A single chat loads and shows the button in any case.
  if (loadFirstPage) getPageMessage();
  if (rightBtn_) rightBtn_->setHidden(false);
}

void ORVOConversationViewController::addFriends() {
  auto navigation = navigationController();
  if (!conversation_ || !navigation) return;
  // The details screen is built by name; one of another class opens nothing.
  auto details = ConversationDetails::make();
  auto* target = dynamic_cast<ConversationDetails*>(details.get());
  if (!target) return;
  details->setHidesBottomBarWhenPushed(true);
  target->setConversation(*conversation_);
  // The details screen gets this screen as a weak pointer.
  target->setSendMessageCtl(weakSelf());
  navigation->pushViewController(details, true);
}

void ORVOConversationViewController::changeConversation(
    const services::ChatConversation& conversation) {
  // The listener moves from the id it was registered under to the new one; without a registration
  // it is registered afresh.
  const std::string from = listeningId_;
  conversation_ = conversation;
  isConversationChange_ = true;
  auto& client = services::Im::client();
  if (!from.empty()) {
    client.moveDelegate(this, from, conversationId());
  } else {
    addDelegate();
  }
  listeningId_ = conversationId();
  // The title is the group's stored name, with no count and no decoding, or else the
  // conversation's title, until setupView or a refresh sets it again.
  const std::string name =
      conversation.targetGroup ? conversation.targetGroup->name : conversation.title;
  targetName_ = name;
  setTitle(name);
  // Before the view loads, viewDidLoad does this set-up. After, setupView runs again, and for a
  // group setupNavigation reaches updateGroupConversationTittle, which loads the new first page.
  if (isViewLoaded()) setupView();
}

// --- rows -----------------------------------------------------------------------

ORVOChatModelPtr ORVOConversationViewController::modelWithMessage(
    const services::ChatMessagePtr& message) {
  auto model = std::make_shared<ORVOChatModel>();
  // A thumbnail measured after the row was first laid out changes its height.
  model->setSizeChanged(ui::whileAlive(this, ui::keepAlive, [this] { reloadSoon(); }));
  model->setChatModelWith(message);
  if (model->contentKind() == ChatContentKind::Image) {
    // The index counts the image rows placed before this one: with two image rows placed, the next
    // image gets 2.
    model->setPhotoIndex(static_cast<std::int64_t>(imgDataArr().size()));
  }
  return model;
}

ConversationRows::ModelMaker ORVOConversationViewController::modelMaker() {
  // Each model of a page is made by modelWithMessage at the moment rows_ places it.
  return [this](const services::ChatMessagePtr& message) { return modelWithMessage(message); };
}

void ORVOConversationViewController::reloadSoon() {
  // Any number of size changes in one turn of the run loop post a single reload.
  if (reloadPosted_) return;
  reloadPosted_ = true;
  sys::RunLoop::main().post(ui::whileAlive(this, ui::keepAlive, [this] {
    reloadPosted_ = false;
    if (!table_) return;
    // Rows that grow when their thumbnails are measured push the newest
    // rows down; a list that showed its end keeps showing it.
    const bool atEnd = isShowingEnd();
    table_->reloadData();
    if (atEnd) scrollToLastRow(false);
  }));
}

bool ORVOConversationViewController::isShowingEnd() const {
  if (!table_) return false;
  // A scroll towards the end counts as being there before it lands.
  if (scrollingToEnd_) return true;
  // The bottom of what is shown, above the bottom inset: offset 400, height 335 and inset 0 give
  // 735, which counts as the end for content up to 735.5 high.
  const double shownBottom =
      table_->contentOffset().y + table_->bounds().height() - table_->contentInset().bottom;
  return shownBottom >= table_->contentSize().height - 0.5;
}

void ORVOConversationViewController::scrollToLastRow(bool animated) {
  if (rows_.empty() || !table_ || table_->numberOfRowsInSection(0) < 1) return;
  // Bounded by both counts in case the table has not caught up with the rows: 12 rows against 11
  // in the table scroll to row 10.
  const long last = std::min(static_cast<long>(rows_.size()), table_->numberOfRowsInSection(0)) - 1;
  // Only a scroll that moves the list is under way until it lands.
  if (animated && !isShowingEnd()) scrollingToEnd_ = true;
  table_->scrollToRowAtIndexPath(ui::IndexPath::forRow(last, 0),
                                 ui::TableViewScrollPosition::Bottom, animated);
}

// --- the first page and older pages ---------------------------------------------

void ORVOConversationViewController::getPageMessage() {
  // The old rows go first; without a conversation the list stays empty.
  cleanMessageCache();
  if (!conversation_) return;
  // A new generation drops the answers of any first or older page still under way.
  const std::uint64_t generation = ++generation_;
  // The load row stands while the page loads, and afterwards too unless the answer ends the
  // history.
  rows_.showLoadRow();
  loading_ = true;
  services::Im::client().fetchMessages(
      conversationId(), 0, kFirstPage,
      ui::whileAlive(this, ui::keepAlive,
                     [this, generation](const std::vector<services::ChatMessagePtr>& newestFirst,
                                        const std::optional<services::ImError>&) {
                       if (generation_ != generation) return;
                       loading_ = false;
                       // A short page is the whole history, so the load row goes before the
                       // messages are placed.
                       if (static_cast<int>(newestFirst.size()) < kFirstPage) rows_.endHistory();
                       rows_.appendFirstPage(newestFirst, modelMaker());
                       table_->reloadData();
                       // The first page opens on its newest message.
                       scrollToBottomAnimated(false);
                     }));
  // Shows the load row at once, before the answer comes.
  table_->reloadData();
}

void ORVOConversationViewController::flashToLoadMessage() {
  // One load at a time, and none once the history has ended: the load row
  // stands only while older messages may remain.
  if (loading_ || !conversation_ || !rows_.hasLoadRow()) return;
  loading_ = true;
  // The current generation is kept, not bumped: the page belongs to the first page shown, and a
  // new first page or an emptied history drops it.
  const std::uint64_t generation = generation_;
  // The request records where the anchor was looked for, and olderPageFrom reads the answer
  // against it.
  const ConversationRows::OlderPageRequest request = rows_.olderPageRequest();
  services::Im::client().fetchMessages(
      conversationId(), request.start, request.limit,
      ui::whileAlive(
          this, ui::keepAlive,
          [this, generation, request](const std::vector<services::ChatMessagePtr>& window,
                                      const std::optional<services::ImError>& error) {
            if (generation_ != generation) return;
            loading_ = false;
            if (error) {
              // Nothing came: the history ends here for this screen.
              insertOlderPage({}, true);
              return;
            }
            const ConversationRows::OlderPage page = rows_.olderPageFrom(window, request);
            insertOlderPage(page.newestFirst, page.ended);
          }));
}

void ORVOConversationViewController::insertOlderPage(
    const std::vector<services::ChatMessagePtr>& newestFirst, bool ended) {
  // Set here and taken by the next scroll to the bottom, so the layout that
  // follows the page keeps the rows the member was reading.
  isLoadHistoryMessage_ = true;
  rows_.mergeOlderPage(newestFirst, ended, modelMaker());
  table_->loadMoreMessage();
}

void ORVOConversationViewController::addMessage(const ORVOChatModelPtr& model) {
  // The row is inserted at the index rows_ gave it; a model that is no row changes nothing.
  const std::optional<long> row = rows_.append(model);
  if (!row) return;
  table_->beginUpdates();
  table_->insertRows({ui::IndexPath::forRow(*row, 0)}, ui::TableViewRowAnimation::None);
  table_->endUpdates();
  // Animated, so the list counts as showing its end until the scroll lands.
  scrollToLastRow(true);
}

void ORVOConversationViewController::cleanMessageCache() {
  // Whether the history has ended stays as it was; the table reloads only once it exists.
  rows_.clear();
  if (table_) table_->reloadData();
}

void ORVOConversationViewController::addmessageShowTimeData(double t) {
  // A time row is due on an empty list, or more than kTimeGap (120 seconds) after the last row:
  // messages at 1000 and 1130 are split by a time row, messages at 1000 and 1100 are not.
  if (rows_.timeRowDue(t)) addTimeData(t);
}

void ORVOConversationViewController::addTimeData(double t) {
  // The time row is inserted like any other row, with its own scroll to the end.
  addMessage(rows_.newTimeRow(t));
}

// --- scrolling ------------------------------------------------------------------

void ORVOConversationViewController::scrollToEnd() {
  scrollToLastRow(true);
}

void ORVOConversationViewController::scrollToBottomAnimated(bool animated) {
  // The flag is consumed once: the first scroll after an older page is skipped and the next one
  // runs.
  if (isLoadHistoryMessage_) {
    isLoadHistoryMessage_ = false;
    return;
  }
  scrollToLastRow(animated);
}

void ORVOConversationViewController::relayoutTableCellWithMsgId(const std::string& messageId) {
  if (messageId.empty() || !table_) return;
  // Only a message row is laid out again, and only when the table returns a message cell for it.
  const auto row = rows_.rowOf(ChatRowKey::message(messageId));
  if (!row) return;
  auto cell = std::dynamic_pointer_cast<ORVOMessageTableViewCell>(
      table_->cellForRowAtIndexPath(ui::IndexPath::forRow(*row, 0)));
  if (cell) cell->layoutAllView();
}

// --- row actions ----------------------------------------------------------------

void ORVOConversationViewController::deleteMessage(const sys::Notification& notification) {
  // The id comes from the notification's user info under messageId; a notification without it, or
  // a screen without a conversation, does nothing.
  const auto id = sys::stringAt(notification.userInfo, "messageId");
  if (!id || !conversation_) return;
  services::Im::client().deleteMessage(conversationId(), *id);
  // The client deletes first, then the row leaves, and a time row above it stays.
  rows_.remove(*id);
  table_->loadMoreMessage();
}

void ORVOConversationViewController::tapPicture(const ui::IndexPath&, const ui::ViewPtr& tapView,
                                                ORVOMessageTableViewCell& cell) {
  view()->endEditing(true);
  // The browser gets every picture shown, in display order, and opens at the tapped one; a model
  // not among them opens nothing.
  const auto images = imgDataArr();
  const auto tapped = std::find(images.begin(), images.end(), cell.model());
  if (tapped == images.end()) return;
  auto bubble = std::dynamic_pointer_cast<ui::ImageView>(tapView);
  std::vector<QXPhotoPtr> photos;
  for (const auto& model : images) {
    auto photo = std::make_shared<QXPhoto>();
    photo->setMessage(model);
    // Every photo gets the tapped bubble as its source view.
    photo->setSrcImageView(bubble);
    photos.push_back(std::move(photo));
  }
  auto browser = std::make_shared<QXPhotoBrowser>();
  browser->setCurrentPhotoIndex(static_cast<std::size_t>(tapped - images.begin()));
  browser->setPhotos(std::move(photos));
  browser->setConversation(conversation_);
  browser->show();
}

void ORVOConversationViewController::selectHeadView(const ORVOChatModelPtr& model) {
  const services::ChatMessagePtr message = model ? model->message() : nullptr;
  if (!message) return;
  // Without a sender the screen shows kApiUserText; a received message opens its sender's page,
  // and one's own message opens the home page screen.
  if (!message->sender) {
    ProgressIndicator::showMessage(kApiUserText, view());
    return;
  }
  if (message->received) {
    goToUserPage(message->sender->userName);
    return;
  }
  auto navigation = navigationController();
  auto home = ScreenRegistry::create("HomePageController");
  if (!navigation || !home) return;
  navigation->pushViewController(home, true);
}

void ORVOConversationViewController::goToUserPage(const std::string& imUserName) {
  // Only a member's IM name, "HDQ" and his platform id, names a page; any
  // other name (or an id past 64 bits) opens nothing rather than a stranger's.
  const std::optional<std::int64_t> memberId = IMUserName::memberIdOf(imUserName);
  if (!memberId) return;
  sys::Value properties = sys::Value::object();
  properties["shareId"] = *memberId;
  auto profile = ScreenRegistry::create("ProfileViewController", properties);
  auto navigation = navigationController();
  if (!profile || !navigation) return;
  profile->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(profile, true);
}

namespace {

// Whether `model` is a voice message row.
bool isVoiceRow(const ORVOChatModelPtr& model) {
  // Time and error rows count as no voice even when they carry a message.
  const auto& m = model ? model->message() : nullptr;
  return m && !model->isTime() && !model->isErrorMessage() &&
         m->contentKind == ChatContentKind::Voice;
}

}  // namespace

void ORVOConversationViewController::getContinuePlay(ORVOMessageTableViewCell& cell,
                                                     const ui::IndexPath& indexPath) {
  // Next to a received voice not yet played, this voice goes on to it when
  // the player is playing at this moment.
  const ORVOChatModelPtr next = modelAt(indexPath.row + 1);
  if (isVoiceRow(next) && next->message()->received && next->message()->played == 0) {
    // The cell learns whether a voice is playing right now; a voice below that was played or sent
    // sets nothing.
    cell.setContinuePlayer(ORVOAudioPlayerHelper::shareInstance().isPlaying());
  }
}

void ORVOConversationViewController::successionalPlayVoice(ORVOMessageTableViewCell&,
                                                           const ui::IndexPath& indexPath) {
  // The next voice plays, whether played before or not.
  const ui::IndexPath next = ui::IndexPath::forRow(indexPath.row + 1, 0);
  // Only a voice row that follows is played, and only when the table returns a cell for it.
  if (!isVoiceRow(modelAt(next.row))) return;
  auto cell =
      std::dynamic_pointer_cast<ORVOMessageTableViewCell>(table_->cellForRowAtIndexPath(next));
  if (cell) cell->playVoice();
}

void ORVOConversationViewController::onSendProgress(const services::ChatMessagePtr& message,
                                                    double) {
  // The row shows the progress itself (the message's upload handler); here
  // the row of a queued picture only takes the id it went out with.
  if (message) rows_.rekeySent(message);
}

// --- receiving --------------------------------------------------------------------

bool ORVOConversationViewController::belongsHere(const services::ChatMessage& message) const {
  // isMessageBelong decides first; a group also refuses a message that names another group, while
  // one naming no group passes.
  if (!conversation_ || !conversation_->isMessageBelong(message)) return false;
  // A group takes only messages of its own group.
  return !conversation_->isGroup() || !message.targetGroup ||
         message.targetGroup->groupId == conversation_->targetId;
}

bool ORVOConversationViewController::takes(const services::ChatMessagePtr& message) const {
  if (!message) {
    sys::Log::write("get the nil message .");
    return false;
  }
  // A custom message is never shown, whatever the client reports of it.
  return message->contentKind != ChatContentKind::Custom && belongsHere(*message);
}

void ORVOConversationViewController::appendMessageRow(const services::ChatMessagePtr& message) {
  // The model is made before the time row goes in, so the time row lands above the message's row.
  auto model = modelWithMessage(message);
  addmessageShowTimeData(static_cast<double>(message->timestamp));
  addMessage(model);
}

void ORVOConversationViewController::onReceiveMessage(
    const services::ChatMessagePtr& message, const std::optional<services::ImError>& error) {
  // An error becomes an error row at once, with no time row and no conversation check.
  if (error) {
    auto model = std::make_shared<ORVOChatModel>();
    model->setErrorMessageChatModelWithError(*error);
    addMessage(model);
    return;
  }
  if (!takes(message)) return;
  // The rest runs on the main run loop, where the rows are changed.
  sys::RunLoop::main().post(ui::whileAlive(this, ui::keepAlive, [this, message] {
    // A message whose id is already shown is logged and not added again.
    if (rows_.isShown(message->messageId)) {
      sys::Log::write("该条消息已加载");
      return;
    }
    if (message->contentKind == ChatContentKind::Event &&
        message->eventType == services::kChatEventMemberRemoved && message->targetGroup) {
      // Removed from the group: no details button any more.
      conversation_->targetGroup = message->targetGroup;
      // Only when the group now says this member is out is the navigation set up again, which
      // hides the button.
      if (!message->targetGroup->isMember) setupNavigation();
    }
    appendMessageRow(message);
  }));
}

void ORVOConversationViewController::onMediaDownloadFailed(
    const services::ChatMessagePtr& message) {
  if (!takes(message)) return;
  sys::RunLoop::main().post(ui::whileAlive(this, ui::keepAlive, [this, message] {
    const auto key = ChatRowKey::message(message->messageId);
    if (auto shown = modelFor(key)) {
      // Shown already: the row is measured again (a failed picture has a
      // bubble of its own, with nothing to fetch) and laid out again, never
      // added twice.
      if (shown->contentKind() == ChatContentKind::Image) {
        // The stored size is cleared so setupImageSize measures the failed picture afresh.
        shown->setImageSize({});
        shown->setupImageSize();
      }
      table_->reloadData();
      return;
    }
    // A failed message not yet shown is added like a received one, with its time row when due.
    appendMessageRow(message);
  }));
}

void ORVOConversationViewController::onSendMessageResponse(
    const services::ChatMessagePtr& message, const std::optional<services::ImError>& error) {
  if (message) {
    // The row first takes the id the message went out with, so the relayout finds it by that id.
    rows_.rekeySent(message);
    relayoutTableCellWithMsgId(message->messageId);
  }
  // A success ends here; an error shows its text over the screen.
  if (!error) return;
  if (conversation_) services::Im::client().clearUnreadCount(conversationId());
  ProgressIndicator::hideAll(view(), true);
  ProgressIndicator::showMessage(ORVOStringUtils::errorText(*error), view());
  // Only a failure to file the message in the history gives the text back.
  if (error->code == services::kImErrorDatabaseInsert && message) giveBackUnfiledText(*message);
}

void ORVOConversationViewController::giveBackUnfiledText(const services::ChatMessage& message) {
  // The history could not file the text, so it never went out: it goes
  // back into the input field (and the draft) for the member to send again,
  // and its row (the last, with its time row) leaves. A field he has typed
  // into meanwhile, or rows come since, keep the failed row with its text.
  auto bar = toolBar();
  // Checked in this order so that removeLast, the one step that changes the rows, runs last and
  // only when the others pass.
  if (message.contentKind != ChatContentKind::Text || !bar || !conversation_ ||
      !bar->textView()->text().empty() || !rows_.removeLast(message.messageId)) {
    return;
  }
  table_->reloadData();
  // The text goes back only after its row has left.
  bar->textView()->setText(message.text);
  // The conversation's draft takes the text too.
  ORVOSendMsgManager::ins().updateConversation(*conversation_, message.text);
  // The field resizes to the text it got back.
  layoutAndAnimateMessageInputTextView(*bar->textView());
}

void ORVOConversationViewController::onGroupChanged(const services::ChatGroup& group) {
  updateGroupConversationTittle(group);
}

// --- operations nothing calls ------------------------------------------------------

void ORVOConversationViewController::alertViewClickedButton(ui::AlertView&, int index) {
  // Only the first button acts: the screen goes, the stored userName is removed, and the client
  // logs out with its result only logged.
  if (index != 0) return;
  if (auto navigation = navigationController()) navigation->popViewController(false);
  ProgressIndicator::showMessage("正在退出登录！", view());
  sys::UserDefaults::standard().removeObjectForKey("userName");
  ProgressIndicator::hideAll(view(), true);
  services::Im::client().logout([](const std::optional<services::ImError>& error) {
    sys::Log::write(error ? "退出登录失败" : "退出登录成功");
  });
}

void ORVOConversationViewController::backClick() {
  auto& player = ORVOAudioPlayerHelper::shareInstance();
  if (player.isPlaying()) player.stopAudio();
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

long ORVOConversationViewController::getIndexWithMessageId(const std::string& messageId) const {
  // A message that is not shown reads as row 0, the same as the first row.
  return rows_.rowOf(ChatRowKey::message(messageId)).value_or(0);
}

bool ORVOConversationViewController::checkDevice(const std::string& name) {
  // A substring match on the device's model name.
  return ui::Device::current().model().find(name) != std::string::npos;
}

std::vector<services::ChatMessagePtr> ORVOConversationViewController::sortMessage(
    std::vector<services::ChatMessagePtr> messages) {
  // Oldest first by timestamp, a null message counting as 0; equal stamps keep their order.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const services::ChatMessagePtr& a, const services::ChatMessagePtr& b) {
                     return (a ? a->timestamp : 0) < (b ? b->timestamp : 0);
                   });
  return messages;
}

std::optional<services::ChatUser> ORVOConversationViewController::getAvatarWithTargetId(
    const std::string& userName) const {
  // A linear search of userArr_ by user name.
  for (const auto& user : userArr_) {
    if (user.userName == userName) return user;
  }
  return std::nullopt;
}

void ORVOConversationViewController::setMessageIDWithMessage(
    const services::ChatMessagePtr& message, const ORVOChatModelPtr& model, long index) {
  if (!message) return;
  // rekey moves the model to the message's id and puts the key at index when that index lies
  // inside the rows.
  rows_.rekey(model, message->messageId, index);
}

std::vector<services::ChatMessagePtr> ORVOConversationViewController::getAllMessagePhotoImg()
    const {
  std::vector<services::ChatMessagePtr> pictures;
  for (const auto& model : imgDataArr()) pictures.push_back(model->message());
  return pictures;
}

void ORVOConversationViewController::dataMessageShowTime(double t) {
  // Appends the time row to the rows only; the table is not told.
  rows_.appendTimeRowIfDue(t);
}

std::string ORVOConversationViewController::getTimeId() {
  // The ids come from rows_ and stay apart from any message id.
  return rows_.newTimeId();
}

void ORVOConversationViewController::perform() {
  // Closing the panel lays the views out again.
  setMoreViewHeight(0);
}

void ORVOConversationViewController::addtoolbar() {
  if (auto container = std::dynamic_pointer_cast<ORVOToolBarContainer>(toolBarContainer_)) {
    container->addtoolbar();
  }
}

void ORVOConversationViewController::setTitleWithUser() {
  if (conversation_) setTitleFromText(conversation_->title);
}

ui::EdgeInsets ORVOConversationViewController::tableViewInsetsWithBottomValue(double bottom) const {
  // 64 points on top under a navigation bar, none otherwise.
  return {navigationController() ? 64.0 : 0.0, 0, bottom, 0};
}

// --- table ----------------------------------------------------------------------

long ORVOConversationViewController::numberOfRowsInSection(ui::TableView&, long) {
  // Counts every row, the load row included.
  return static_cast<long>(rows_.size());
}

std::shared_ptr<ui::TableViewCell> ORVOConversationViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const ChatRowKey key = rows_.keyAt(path.row);
  // The load row's cell starts its indicator each time it is handed out.
  if (key.kind == ChatRowKey::Kind::Load) {
    auto cell = std::dynamic_pointer_cast<ORVOLoadMessageTableViewCell>(
        table.dequeueReusableCell(ORVOLoadMessageTableViewCell::kIdentifier));
    if (!cell) cell = std::make_shared<ORVOLoadMessageTableViewCell>();
    cell->startLoading();
    return cell;
  }
  const ORVOChatModelPtr model = rows_.modelFor(key);
  // Message cells show messages; event, time and error rows use the time cell, each with a text of
  // its own.
  const bool messageRow = model && !model->isTime() && !model->isErrorMessage() &&
                          model->contentKind() != ChatContentKind::Event;
  if (messageRow) {
    auto cell = std::dynamic_pointer_cast<ORVOMessageTableViewCell>(
        table.dequeueReusableCell(ORVOMessageTableViewCell::kIdentifier));
    if (!cell) {
      // A cell of this list asks this screen; a reused one asks it already.
      cell = std::make_shared<ORVOMessageTableViewCell>();
      std::weak_ptr<ORVOConversationViewController> weak = weakSelf();
      // The source reads the screen's conversation through a weak pointer, so a cell that outlives
      // the screen gets none.
      cell->setConversationSource([weak]() -> std::optional<services::ChatConversation> {
        auto self = weak.lock();
        return self ? self->conversation_ : std::nullopt;
      });
    }
    cell->setCellData(model, ui::Weak<ORVOMessageCellDelegate>(this), path);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<ORVOShowTimeCell>(
      table.dequeueReusableCell(ORVOShowTimeCell::kIdentifier));
  if (!cell) cell = std::make_shared<ORVOShowTimeCell>();
  std::string text;
  // An error row shows the receive-error text with its code, or 0 when the model has no error; a
  // time row shows its friendly date, and an event its description.
  if (model && model->isErrorMessage()) {
    text = std::string(ORVOChatModel::kReceiveErrorText) +
           " 错误码:" + std::to_string(model->messageError() ? model->messageError()->code : 0);
  } else if (model && model->isTime()) {
    text = ORVOStringUtils::getFriendlyDateString(model->messageTime());
  } else if (model && model->message()) {
    text = model->message()->eventDescription;
  }
  cell->messageTimeLabel()->setText(text);
  return cell;
}

std::optional<double> ORVOConversationViewController::heightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  // Heights come from rows_, which measures an image row first when it has not been measured.
  return rows_.heightAt(path.row);
}

void ORVOConversationViewController::willDisplayCell(ui::TableView&, ui::TableViewCell&,
                                                     const ui::IndexPath& path) {
  // Only the load row asks for a page, and flashToLoadMessage refuses while a load is under way.
  if (rows_.keyAt(path.row).kind != ChatRowKey::Kind::Load) return;
  // After the table's pass, so the page never changes the rows under it.
  sys::RunLoop::main().post(ui::whileAlive(this, ui::keepAlive, [this] { flashToLoadMessage(); }));
}

}  // namespace haldren
