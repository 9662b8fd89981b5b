#pragma once
// The instant-messaging client of this build: the device's side (its history
// and media, its listeners, its login) talking to the service through an
// ImServer: the service in process (tests, or no IM server configured) or the
// IM server over loopback, or a server that stands in for either
// (ScriptedImServer), which may refuse, hold or delay a call.
//
// A call's work (on the service and on the client's own login state) is done
// when the server admits the call (ImServer::admit): at once as the service
// does, later for a call held or delayed; a refused call does nothing (a
// failed login leaves the login before it standing). The completion is
// then posted to the main loop.
//
// The history refusing a read or a write (a full disk) never ends the app:
// a received message it cannot keep stays at the service, unacknowledged,
// and is asked for again; one the member sends that it cannot file fails at
// once with kImErrorDatabaseInsert and never goes out; every other refusal
// is answered with its code or logged.
//
// Sending: the message goes into the history as "sending" at once; its
// progress and send-finished events are the answer of the SendMessage call,
// so a held send keeps the message "sending" until released, and a failed
// one marks it failed. A picture is uploaded on a thread of its own when the
// call is answered: it reports kTransferSteps steps of progress to the
// message's upload-progress handler there, then the send goes on on the main
// loop. Sending a message of the history again (a failed one) keeps its id
// and its row.
//
// A session the service refuses while the client runs (sessionRefused) is
// made again as a refused kept login is (KeptImLogin::sessionRefused); the
// login there is stays until one takes its place. A message the service
// refused for that goes once more in the session made again, and fails as
// answered when none was made.
//
// Everything of a member on the device is his own: history rows, media,
// shared message objects and conversation listeners are keyed by the member
// as well as by their id. A message the service hands over goes into the
// member's history at once; its events follow on a later turn.
//
// The device's history lives in SQLite (ImHistory) at `historyFile`, or,
// without one, under the app home ("IM/history.db"), or in memory when no
// app home is set.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/Lifetime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/imcore/ImService.h"
#include "platform/services/im/ImCall.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/im/ImHistory.h"
#include "platform/services/im/ImListenerRegistry.h"
#include "platform/services/im/ImServer.h"
#include "platform/services/im/ImUploadThreads.h"
#include "platform/services/im/KeptImLogin.h"

namespace services {

class LocalImClient : public ImClient, public ImSessionDevice {
 public:
  struct SetupCall {
    sys::Value launchOptions;
    std::string appKey;
    std::string channel;
    bool production = false;
    std::string category;
  };

  // A picture travels in this many even steps of progress (upload and large
  // picture alike).
  static constexpr int kTransferSteps = 4;

  // A device on the service in process.
  explicit LocalImClient(std::shared_ptr<ImService> service,
                         std::filesystem::path historyFile = {});
  // A device reaching the service through `server`.
  explicit LocalImClient(std::shared_ptr<ImServer> server, std::filesystem::path historyFile = {});
  // A device on the service in process, reaching it through `server`, a
  // server that carries its calls to `service` (one wrapping an
  // InProcessImServer on it).
  LocalImClient(std::shared_ptr<ImService> service, std::shared_ptr<ImServer> server,
                std::filesystem::path historyFile = {});
  ~LocalImClient() override;
  LocalImClient(const LocalImClient&) = delete;
  LocalImClient& operator=(const LocalImClient&) = delete;

  void setup(const sys::Value& launchOptions, const std::string& appKey, const std::string& channel,
             bool production, const std::string& category) override;
  void addDelegate(const std::shared_ptr<ImListener>& listener) override;
  void addDelegate(ImListener* listener) override;
  void removeDelegate(const ImListener* listener) override;
  void login(const std::string& userName, const std::string& password,
             ImUserCompletion completion) override;
  void registerUser(const std::string& userName, const std::string& password,
                    ImUserCompletion completion) override;
  void setPlatformSession(const std::string& token) override;
  void logout(ImCompletion completion) override;
  void updateMyInfo(const ImProfileChange& change, ImUserCompletion completion) override;
  std::optional<ChatUser> myInfo() const override;
  bool isLoggedIn() const override { return !loggedInAs_.empty(); }
  std::optional<ImError> loginHeldBack() const override;
  bool keptLoginWaits() const override { return kept_.underWay() && loggedInAs_.empty(); }
  void setRelogin(ImRelogin relogin) override { kept_.setRelogin(std::move(relogin)); }
  void takeUpKeptLogin(ImCompletion completion) override;

  // Keeps the login in `file` from now on (see KeptImLogin): a login written
  // there before is taken up now, a successful login is written, and a
  // logout removes it.
  void keepSessionIn(const std::filesystem::path& file) { kept_.keepIn(file); }
  // Seconds after the history refused a received message before what waits
  // at the service is asked for again (on the loop's clock).
  static constexpr double kRedeliveryRetry = 1;
  static constexpr double kFirstTakeUpRetry = KeptImLogin::kFirstRetry;
  static constexpr double kLongestTakeUpRetry = KeptImLogin::kLongestRetry;
  // While a login kept from before waits for the service: why its last try
  // failed (none before its first try has been answered, and once it is
  // taken up or ended).
  std::optional<ImError> keptLoginWaiting() const { return kept_.waitingError(); }

  void fetchUser(const std::string& userName, ImUserCompletion completion) override;
  // An avatar is fetched by the digest the user's known record names (his
  // record is fetched in its place when none is known, or when the digest
  // is no longer his avatar's); the bytes are the caller's to keep.
  void fetchUserAvatar(const std::string& userName, ImDataCompletion completion) override;
  std::optional<ChatUser> knownUser(const std::string& userName) const override;
  // How many times an avatar was fetched from the service (tests count).
  std::size_t avatarsFetched() const { return avatarsFetched_; }
  void addDelegate(const std::shared_ptr<ImListener>& listener,
                   const std::string& conversationId) override;
  void addDelegate(ImListener* listener, const std::string& conversationId) override;
  void removeDelegate(const ImListener* listener, const std::string& conversationId) override;
  void moveDelegate(const ImListener* listener, const std::string& fromConversationId,
                    const std::string& toConversationId) override;
  std::vector<ChatConversation> conversations() const override;
  std::optional<ChatConversation> conversation(const std::string& conversationId) const override;
  void getConversation(int kind, const std::string& targetId,
                       ImConversationCompletion completion) override;
  bool deleteConversation(const std::string& conversationId) override;
  void clearUnreadCount(const std::string& conversationId) override;
  void refreshTarget(const std::string& conversationId,
                     ImConversationCompletion completion) override;
  void fetchConversationAvatar(const std::string& conversationId,
                               ImDataCompletion completion) override;
  void fetchMessages(const std::string& conversationId, int offset, int limit,
                     ImMessagesCompletion completion) override;
  ChatMessagePtr messageById(const std::string& conversationId,
                             const std::string& messageId) const override;
  void sendMessage(const std::string& conversationId, const ChatMessagePtr& message) override;
  void createMessage(const std::string& conversationId, const ChatMessagePtr& message) override;
  bool deleteMessage(const std::string& conversationId, const std::string& messageId) override;
  void deleteAllMessages(const std::string& conversationId) override;
  void markPlayed(const std::string& conversationId, const std::string& messageId) override;
  void fetchThumbnail(const ChatMessagePtr& message, ImDataCompletion completion) override;
  void fetchLargeImage(const ChatMessagePtr& message, ImProgress progress,
                       ImDataCompletion completion) override;
  void fetchVoice(const ChatMessagePtr& message, ImDataCompletion completion) override;
  void createGroup(const std::string& name, const std::string& description,
                   const std::vector<std::string>& members, ImGroupCompletion completion) override;
  void updateGroup(const std::string& groupId, const std::string& name,
                   const std::string& description, ImGroupCompletion completion) override;
  void addGroupMembers(const std::string& groupId, const std::vector<std::string>& members,
                       ImGroupCompletion completion) override;
  void removeGroupMembers(const std::string& groupId, const std::vector<std::string>& members,
                          ImGroupCompletion completion) override;
  void leaveGroup(const std::string& groupId, ImCompletion completion) override;
  void fetchGroup(const std::string& groupId, ImGroupCompletion completion) override;

  // ImDevice.
  std::string deviceUser() const override { return loggedInAs_; }
  bool deliver(const ChatMessage& message) override;
  void groupChanged(const ChatGroup& group) override;
  // ImSessionDevice.
  void sessionRefused(const std::string& userName, bool served) override;

  // Another member acting at the service in process (tests and the front
  // end): a text, a picture or a voice of `seconds` from `from` to the member
  // logged in here (`from` gets an account when it has none). False while
  // logged out, or when the service is not in process (over the network
  // another member sends from a connection of his own).
  bool receiveText(const std::string& from, const std::string& text);
  bool receiveImage(const std::string& from, const std::string& imageData);
  bool receiveVoice(const std::string& from, int seconds);
  // Listeners of one conversation of the logged-in member, still alive.
  std::size_t conversationDelegateCount(const std::string& conversationId) const;

  // The service in process; only for a client made on one (inProcess()).
  bool inProcess() const { return service_ != nullptr; }
  ImService& service() { return *service_; }
  const std::shared_ptr<ImService>& sharedService() const { return service_; }
  ImServer& server() { return *server_; }

  // What the app told it.
  const std::vector<SetupCall>& setupCalls() const { return setups_; }
  // Listeners registered for all conversations and still alive.
  std::size_t delegateCount() const { return listeners_.all().size(); }
  bool hasDelegate(const ImListener* listener) const { return listeners_.has(listener); }

 private:
  // A message's media the service hands out.
  enum class ChatMedia { Thumbnail, Picture, Voice };

  // Answers `completion` with `args` on a later turn of the main loop.
  template <class Completion, class... Args>
  static void post(const Completion& completion, Args... args) {
    if (!completion) return;
    sys::RunLoop::main().post([completion, args...] { completion(args...); });
  }
  // The bytes of `media` of `message` into `bytes` (a thumbnail: the
  // picture, for one without), or why there are none: the call's refusal,
  // no message, or no such media.
  static std::optional<ImError> mediaOf(const ChatMessagePtr& message, ChatMedia media,
                                        const std::optional<ImError>& failure, std::string& bytes);
  // Runs `work` (with the server's refusal, if any) once the server admits
  // `call`; nothing once the client is gone.
  void perform(ImCall call, ImCallAnswer work) {
    server_->admit(call, sys::whileAlive(alive_, sys::checkOnly, std::move(work)));
  }
  // The same for a call that needs the login: `work` gets what loginError
  // answers, once a kept login waiting for the service has been tried.
  void performWithLogin(ImCall call, ImCallAnswer work) {
    perform(call, [this, work = std::move(work)](const std::optional<ImError>& failure) {
      withLogin(failure, work);
    });
  }
  // What a call that needs a login answers: its refusal, or while
  // nobody is logged in "not logged in" (or, while a kept login waits for a
  // service that cannot be reached, why it could not be reached); nothing
  // when it may go on.
  std::optional<ImError> loginError(const std::optional<ImError>& failure) const {
    if (failure) return failure;
    if (!loggedInAs_.empty()) return std::nullopt;
    if (kept_.waits() && kept_.waitingError()) return kept_.waitingError();
    return notLoggedIn();
  }
  // Runs `work` with what loginError answers once a login kept from before
  // and waiting for the service has been tried (at once when none waits, or
  // the call failed already).
  void withLogin(const std::optional<ImError>& failure,
                 std::function<void(const std::optional<ImError>& error)> work);
  // A group call: `change` asks the service as the logged-in member; the
  // completion gets the group as it is afterwards.
  void groupCall(ImCall call, std::function<void(ImServer::GroupDone)> change,
                 ImGroupCompletion completion);

  ImHistory& history();
  // Runs `work` on the member's history. A read or write the store refuses
  // (a full disk, a file gone bad) is logged and answered with `code`
  // (kImErrorDatabaseQuery, ...Update, ...Insert or ...Delete, naming
  // `what`): nothing the history throws leaves the client.
  std::optional<ImError> onHistory(int code, const std::string& what,
                                   const std::function<void(ImHistory&)>& work);
  std::optional<ChatConversation> makeConversation(const ImHistory::Conversation& row) const;
  // The shared object of a stored message of `owner`: the one rows already
  // hold, if any.
  ChatMessagePtr live(const std::string& owner, const ChatMessage& stored) const;
  static std::string liveKey(const std::string& owner, const std::string& messageId);
  // The member's row of a conversation; none for nobody, and none when the
  // history refused the read (why, into `refused` when given).
  std::optional<ImHistory::Conversation> conversationRow(const std::string& owner,
                                                         const std::string& conversationId,
                                                         std::optional<ImError>* refused = nullptr);
  // Readies `message` to go out from `owner` in a conversation (`row`:
  // absent when he has none such): a message of that conversation's history
  // sent again (a failed one) keeps its id, time and row; any other takes the
  // service's next id and the time now, and with a row is filed. Either way
  // it is his own, "sending", from him, and with a row addressed to the
  // conversation's target. `resend` tells whether it is one of the history.
  // The history's refusal when it could not file it (or mark it "sending"
  // again): it must not go out then.
  std::optional<ImError> prepare(const std::string& owner, const std::string& conversationId,
                                 const std::optional<ImHistory::Conversation>& row,
                                 const ChatMessagePtr& message, bool& resend);
  // The first id `next` names that the member's history does not hold.
  std::string unheldId(const std::string& owner, const std::function<std::string()>& next);
  // The service's next fresh id that the member's history does not hold.
  std::string freshId(const std::string& owner);
  // Stores a new message in the member's history, never over another one.
  // Under a known id, a message the service handed over (`mayBeRepeated`)
  // is filed under a local id of its own ("<id>~2"), unless it is the stored
  // message itself (then nullopt); one of the member's own, which goes out
  // under its id, takes the service's next fresh id the history does not
  // hold. Answers the message as filed.
  std::optional<ChatMessage> file(const std::string& owner, const std::string& conversationId,
                                  ChatMessage message, bool mayBeRepeated);
  // The picture of a message goes up on an upload thread (see above).
  void upload(const std::string& conversationId, const ChatMessagePtr& message,
              const std::string& owner, bool idFromBefore);
  // Hands a sent message to the service; finishSend follows with its answer.
  // A message sent again under an id made before (`idFromBefore`) that the
  // service refuses as a parameter it cannot take (an id of a store made
  // afresh since, or of a form it never gave) was never taken under that id:
  // it gets a fresh id and goes once more. One the service refused because
  // it no longer knows the session goes once more (`again`) once the login
  // is made again, under its id from before.
  void sendToServer(const std::string& conversationId, const ChatMessagePtr& message,
                    const std::string& owner, bool idFromBefore, bool again = false);
  // Gives a message of the member's history a fresh id (freshId), its row
  // and media kept; false when the row is gone.
  bool renewId(const std::string& owner, const std::string& conversationId,
               const ChatMessagePtr& message);
  // Stores a sent message's outcome and posts the send-finished event
  // (also for one that never went: its member's login ended). A send that
  // went through but whose outcome the history refused reports that.
  void finishSend(const std::string& conversationId, const ChatMessagePtr& message,
                  const std::string& owner, const std::optional<ImError>& error);
  // Posts the send-finished event to the conversation's listeners.
  void reportSend(const std::string& conversationId, const ChatMessagePtr& message,
                  const std::string& owner, const std::optional<ImError>& error);
  // The history refused a message the service handed over: it stays at the
  // service, the conversation's listeners hear of it once (a receive error),
  // and what waits is asked for again after kRedeliveryRetry.
  void deliveryRefused(const std::string& owner, const ChatMessage& message,
                       const ImError& refused);
  void notifyConversationChanged();
  bool receiveAs(const std::string& from, std::shared_ptr<ChatMessage> message);
  // Opens the history when it is not open yet; why it cannot be, if so (the
  // files are left as they are, and nobody logs in until it opens).
  std::optional<ImError> openHistory();
  // What the kept login asks of this device.
  KeptImLogin::Device keptLoginDevice();
  // `userName`'s login, kept from before, was taken up.
  void takenUp(const std::string& userName);
  // Asks the service for a conversation's target (the user of a single
  // conversation, else the group) and keeps what it answers for `owner` while
  // the client lives; `then` follows with whether the service knew it.
  using TargetFetched = std::function<void(bool found, const std::optional<ImError>& error)>;
  void fetchTarget(const std::string& owner, int kind, const std::string& targetId,
                   TargetFetched then);
  // Keeps the record of a conversation's target in the member's history.
  // `userName`'s avatar from the service (see fetchUserAvatar).
  void fetchAvatarOf(const std::string& userName, ImServer::BytesDone done);
  void keep(const std::string& owner, const ChatUser& user);
  void keep(const std::string& owner, const ChatGroup& group);
  // The kind and target a conversation id names, for a conversation not
  // filed yet; absent when the id names none.
  static std::optional<ImHistory::Conversation> conversationNamed(
      const std::string& conversationId);
  // Asks the service for the targets of the logged-in member's
  // conversations and keeps them (after a login or a login taken up).
  void refreshTargets();
  // Fails the messages `owner` created and never sent (his login ended).
  void failUnsent(const std::string& owner);
  std::shared_ptr<ImService> service_;  // null unless the service is in process
  std::shared_ptr<ImServer> server_;
  std::string loggedInAs_;
  // The member's platform session, as the app last gave it.
  std::string platformSession_;
  // Each login, login taken up or logout has its own number: a late answer
  // of one that a later one replaced changes nothing.
  std::uint64_t loginAttempt_ = 0;
  // Each session the device holds (a login or a login taken up that took
  // place) has its own number: a call refused in one knows whether another
  // took its place since.
  std::uint64_t session_ = 0;
  KeptImLogin kept_{keptLoginDevice()};
  std::vector<SetupCall> setups_;
  ImListenerRegistry listeners_;
  std::filesystem::path historyFile_;
  std::unique_ptr<ImHistory> history_;
  // Why the history could not be opened at the last try.
  std::optional<ImError> historyError_;
  // While the history cannot be opened nobody is logged in; what is asked
  // meanwhile meets this empty one in memory, never the files.
  std::unique_ptr<ImHistory> noHistory_;
  mutable std::map<std::string, std::weak_ptr<ChatMessage>> live_;
  ImUploadThreads uploads_;
  std::size_t avatarsFetched_ = 0;
  // Messages created and not sent yet: by member, conversation and message id.
  std::set<std::tuple<std::string, std::string, std::string>> unsent_;
  // Received messages the history refused and the listeners heard of (by
  // member and message id): told once, however often they come again.
  std::set<std::string> refusedHeard_;
  sys::TimerHandle redelivery_;
  // Expires with the client: its callbacks and posts do nothing after.
  sys::Lifetime alive_;
};

}  // namespace services
