#pragma once
// The registered-contacts store: one record per platform member found among
// the phone's contacts, with his mobile number, the contact's name and
// whether the logged-in member follows him (object model "AddressBook",
// entity `User`, file "Documents/PZRegisterUsers.rdb").
//
// Every record belongs to the member who was logged in when it was written
// (`ownerId`): every read and write names the owner, so another member on the
// same phone never sees or changes them. The file holds one record per owner
// and member id at most (a save that would add a second fails); nothing
// deletes them, not even a logout.
//
// Each owner (the contacts screen, one follow service) opens its own handle;
// handles on the file share its connection and write only what they changed.
// The log carries counts and ids, never names or numbers.
#include <cstdint>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/store/ObjectStore.h"

namespace haldren {

class RegisteredContactsStore {
 public:
  static constexpr const char* kFileName = "PZRegisterUsers.rdb";
  static const store::ObjectModel& model();

  // Opens the store (`openStoreMedia`): logs the path and "打开数据库文件成功",
  // or "打开数据库文件失败：%@" (the handle then finds nothing and fails every
  // save).
  static std::shared_ptr<RegisteredContactsStore> openStoreMedia();

  // The owner's records, oldest first, as registered-contacts rows:
  // {contactId, mobileNbr, name, isSubscribe}; a value a record lacks leaves
  // its key out.
  sys::Value queryData(std::int64_t owner);
  // Upserts one row of the registered-contacts answer ({contactId, mobileNbr,
  // name, isSubscribe}) for the owner and saves: logs "同步成功" or
  // "同步失败：%@". A row without a readable contactId is skipped.
  void addData(std::int64_t owner, const sys::Value& row);
  // Writes the follow state (1 or 0) into the owner's record of `userId` and
  // saves. Nothing is saved when the owner has no such record. Returns
  // whether a record was changed and saved.
  bool updateData(std::int64_t owner, std::int64_t state, std::int64_t userId);

  store::ObjectStore& context() { return *context_; }

 private:
  explicit RegisteredContactsStore(std::shared_ptr<store::ObjectStore> context)
      : context_(std::move(context)) {}
  void save();

  std::shared_ptr<store::ObjectStore> context_;
};

}  // namespace haldren
