/*
 * Persists the registered contacts in an object store file, keyed by owner and contact id. The
 * opener wraps the file's store in a handle built on one shared model. queryData turns an owner's
 * records into rows, addData upserts one answer row, and updateData rewrites only the follow flag.
 * Both writers save at once and log the outcome rather than throwing.
 */
#include "circle/RegisteredContactsStore.h"

#include "platform/foundation/Log.h"

namespace haldren {

namespace {
constexpr const char* kEntity = "User";
}  // namespace

const store::ObjectModel& RegisteredContactsStore::model() {
  // Built on the first call and shared by every handle; the trailing pair names ownerId and userId
  // as the record's identifying key.
  static const store::ObjectModel addressBook{"AddressBook",
                                              {{kEntity,
                                                {{"ownerId", store::AttributeType::Integer},
                                                 {"userId", store::AttributeType::Integer},
                                                 {"mobileNbr", store::AttributeType::Text},
                                                 {"name", store::AttributeType::Text},
                                                 {"isSubscribe", store::AttributeType::Integer}},
                                                {"ownerId", "userId"}}}};
  return addressBook;
}

std::shared_ptr<RegisteredContactsStore> RegisteredContactsStore::openStoreMedia() {
  auto context = store::ObjectStore::open(model(), kFileName);
  sys::Log::write(context->file().string());
  if (context->isOpen()) {
    sys::Log::write("打开数据库文件成功");
  } else {
    sys::Log::write("打开数据库文件失败：" + context->openError());
  }
  // A handle is returned even when opening failed; the constructor is private, so it is built with
  // new here.
  return std::shared_ptr<RegisteredContactsStore>(new RegisteredContactsStore(context));
}

sys::Value RegisteredContactsStore::queryData(std::int64_t owner) {
  sys::Value rows = sys::Value::array();
  for (const auto& user : context_->fetch(kEntity, "ownerId", owner)) {
    sys::Value row = sys::Value::object();
    const auto add = [&](const char* key, const char* attribute) {
      const auto& value = user->value(attribute);
      // Null attributes are skipped, so the row lacks that key; userId is exposed under the name
      // contactId.
      if (!value.is_null()) row[key] = value;
    };
    add("contactId", "userId");
    add("mobileNbr", "mobileNbr");
    add("name", "name");
    add("isSubscribe", "isSubscribe");
    rows.push_back(std::move(row));
  }
  return rows;
}

void RegisteredContactsStore::save() {
  std::string error;
  if (context_->save(&error)) {
    sys::Log::write("同步成功");
  } else {
    sys::Log::write("同步失败：" + error);
  }
}

void RegisteredContactsStore::addData(std::int64_t owner, const sys::Value& row) {
  const sys::Value* contactId = sys::find(row, "contactId");
  // Only a number or a text id is accepted; a missing id or any other kind leaves the store
  // untouched.
  if (!contactId || !(contactId->is_number() || contactId->is_string())) return;
  const std::int64_t userId = sys::integerValue(*contactId);
  auto users = context_->fetch(kEntity, {{"ownerId", owner}, {"userId", userId}});
  if (users.empty()) {
    // With no record yet, one is inserted and given its key fields, so the loop below fills it
    // like an existing one.
    users.push_back(context_->insert(kEntity));
    users.back()->setValue("ownerId", owner);
    users.back()->setValue("userId", userId);
  }
  const auto text = [&](const char* key) -> sys::Value {
    const sys::Value* value = sys::find(row, key);
    if (!value) return sys::Value();
    // Non-text values are stored as their described text (a number 12345 becomes "12345"); a
    // missing key stores null.
    return value->is_string() ? *value : sys::Value(sys::describe(*value));
  };
  const sys::Value* isSubscribe = sys::find(row, "isSubscribe");
  for (const auto& user : users) {
    user->setValue("mobileNbr", text("mobileNbr"));
    user->setValue("name", text("name"));
    user->setValue("isSubscribe",
                   isSubscribe ? sys::Value(sys::integerValue(*isSubscribe)) : sys::Value());
  }
  save();
}

bool RegisteredContactsStore::updateData(std::int64_t owner, std::int64_t state,
                                         std::int64_t userId) {
  auto users = context_->fetch(kEntity, {{"ownerId", owner}, {"userId", userId}});
  // No record means nothing is written, and false tells the caller the follow state was not
  // stored.
  if (users.empty()) return false;
  for (const auto& user : users) {
    user->setValue("isSubscribe", state);
    sys::Log::write("userId=" + std::to_string(userId));
  }
  std::string error;
  if (!context_->save(&error)) {
    sys::Log::write("同步失败：" + error);
    return false;
  }
  sys::Log::write("同步成功");
  return true;
}

}  // namespace haldren
