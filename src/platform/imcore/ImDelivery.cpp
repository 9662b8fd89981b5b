#include "platform/imcore/ImDelivery.h"

#include <limits>
#include <utility>
#include <vector>

#include "platform/foundation/CalendarClock.h"
#include "platform/imcore/ImAccounts.h"
#include "platform/imcore/ImDevices.h"
#include "platform/imcore/ImGroups.h"
#include "platform/imcore/ImWaitingQueue.h"
#include "platform/store/Database.h"

namespace services {

void ImDelivery::deviceLoggedIn(ImDevice* device) {
  if (!device || device->deviceUser().empty()) return;
  const std::string userName = device->deviceUser();
  for (;;) {
    bool cut = false;
    auto items = waiting_.waiting(userName, std::string(), 0, 64, true, &cut);
    if (items.empty()) {
      // Only what cannot be read back is left: it goes. A message whose
      // media cannot be read now waits for the next login.
      if (!cut) waiting_.acknowledge(userName, std::numeric_limits<std::int64_t>::max());
      devices_.forgive(userName);
      return;
    }
    // What the device took is acknowledged; a message it could not keep
    // waits, with everything after it, for the next time it asks.
    std::int64_t taken = 0;
    for (const auto& item : items) {
      if (item.message && !device->deliver(*item.message)) {
        if (taken > 0) waiting_.acknowledge(userName, taken);
        devices_.refuse(userName);
        return;
      }
      if (item.group) device->groupChanged(*item.group);
      taken = item.seq;
    }
    waiting_.acknowledge(userName, taken);
  }
}

void ImDelivery::deliverTo(const std::string& userName, const ChatMessage& message,
                           OutgoingMedia* media, std::optional<std::int64_t>* shared) {
  bool delivered = false;
  // A snapshot: a device may disconnect while a message is delivered. A
  // member whose device refused a message gets this one after it.
  const std::vector<ImDevice*> devices = devices_.reachable(userName);
  bool present = false;
  for (ImDevice* device : devices) {
    if (device->deviceUser() != userName) continue;
    present = true;
    if (media) {
      ChatMessage whole = message;
      whole.imageData = media->imageData;
      whole.thumbnailData = media->thumbnailData;
      whole.voiceData = media->voiceData;
      // Bytes kept as files travel without the message.
      if (media->files) media_.readRoutedMedia(*media->files, whole);
      delivered = device->deliver(whole) || delivered;
    } else {
      delivered = device->deliver(message) || delivered;
    }
  }
  if (delivered) return;
  if (present) devices_.refuse(userName);
  if (media && !media->id) {
    // The bytes as they are: nothing to encode while the store is held; a
    // picture or voice written as a file already is named, not copied.
    auto kept = [&](const std::string& file, const std::string& bytes) {
      return file.empty() ? store::SqlValue(bytes) : store::SqlValue(std::string());
    };
    auto name = [](const std::string& file) {
      return file.empty() ? store::SqlValue(nullptr) : store::SqlValue(file);
    };
    const ImMediaFiles::MediaFiles none;
    const ImMediaFiles::MediaFiles& files = media->files ? *media->files : none;
    db_.run(
        "INSERT INTO imMedia (image, thumbnail, voice, imageFile, voiceFile) VALUES (?, ?, ?, ?, "
        "?)",
        {kept(files.image, media->imageData), media->thumbnailData,
         kept(files.voice, media->voiceData), name(files.image), name(files.voice)});
    media->id = db_.lastInsertId();
  }
  waiting_.queue(userName, message, std::nullopt, media ? media->id : std::nullopt, shared);
}

std::optional<ImError> ImDelivery::route(const std::string& sender, const ChatMessage& message,
                                         ImMediaFiles::MediaFiles* files) {
  ChatMessage copy = message;
  copy.received = true;
  copy.status = kChatStatusDone;
  // The service keeps a small copy of every picture it carries, so a
  // receiver shows the row before it fetches the picture itself (made before
  // the store is held).
  if (copy.contentKind == ChatContentKind::Image) fillPictureFacts(copy);
  // The media travel beside the message: held once, however many members
  // receive it.
  OutgoingMedia media;
  media.imageData = std::move(copy.imageData);
  media.thumbnailData = std::move(copy.thumbnailData);
  media.voiceData = std::move(copy.voiceData);
  copy.imageData.clear();
  copy.thumbnailData.clear();
  copy.voiceData.clear();
  if (files && !media_.mediaFolder().empty() && (!files->image.empty() || !files->voice.empty()))
    media.files = files;
  const bool hasMedia = !media.imageData.empty() || !media.thumbnailData.empty() ||
                        !media.voiceData.empty() || media.files;
  // Every recipient has it, or none: a send cut short leaves nothing behind.
  // The checks read in the same transaction: one lock of the store, not one
  // for each.
  store::Transaction transaction(db_, true);
  if (!accounts_.hasAccount(sender)) return ImError{kImErrorUnknownUser, "sender not registered"};
  // An id the sender has sent before was delivered then: a resend after a
  // lost answer is taken as done and reaches nobody twice.
  if (!message.messageId.empty() &&
      db_.query("SELECT 1 FROM imSent WHERE userName = ? AND messageId = ?",
                {sender, message.messageId})
          .step()) {
    return std::nullopt;
  }
  std::optional<ImGroups::Group> group;
  if (message.conversationKind == kConversationSingle) {
    if (!accounts_.hasAccount(message.targetId))
      return ImError{kImErrorUnknownUser, "partner not registered"};
  } else {
    group = groups_.loadGroup(message.targetId);
    if (!group) return ImError{kImErrorNoSuchGroup, "no such group"};
    if (!ImGroups::isMember(group->members, sender)) {
      return ImError{kImErrorNotGroupMember, "not a member of the group"};
    }
  }
  // The sender's avatar is named, not carried: each receiver fetches a
  // picture he does not hold once, not with every message.
  copy.sender = accounts_.namedUser(sender);
  if (!group) {
    // The receiver files it under the sender.
    copy.targetId = sender;
    deliverTo(message.targetId, copy, hasMedia ? &media : nullptr);
  } else {
    // Every member sees the same group; it is read once.
    ChatGroup shared = groups_.view(*group, std::string());
    shared.isMember = true;
    copy.targetGroup = std::move(shared);
    // ... and it waits for each of them as the same text, kept once.
    std::optional<std::int64_t> text;
    for (const auto& member : group->members) {
      if (member == sender) continue;
      deliverTo(member, copy, hasMedia ? &media : nullptr, &text);
    }
  }
  if (!message.messageId.empty()) {
    db_.run("INSERT OR IGNORE INTO imSent (userName, messageId, sentAt) VALUES (?, ?, ?)",
            {sender, message.messageId, static_cast<std::int64_t>(sys::CalendarClock::now())});
  }
  transaction.commit();
  if (media.files && media.id) files->media = media.id;
  return std::nullopt;
}

bool ImDelivery::forgetSentIds(std::int64_t olderThanSeconds, std::size_t mostRows) {
  const auto before = static_cast<std::int64_t>(sys::CalendarClock::now()) - olderThanSeconds;
  const int removed = db_.run(
      "DELETE FROM imSent WHERE (userName, messageId) IN (SELECT userName, messageId FROM imSent "
      "WHERE sentAt < ? LIMIT ?)",
      {before, static_cast<std::int64_t>(mostRows)});
  return static_cast<std::size_t>(std::max(removed, 0)) < mostRows;
}

}  // namespace services
