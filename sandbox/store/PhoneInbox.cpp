/*
 * Holds the texts the sandbox sends as SMS codes, one inbox per number, and serves a number's
 * inbox over HTTP. deliver appends a text and trims that number's inbox. forgetPast drops aged
 * texts to numbers of no member. inbox turns a number's rows into the JSON answer, and
 * installRoute guards that answer with the run's secret and the store's mutex. Rows with ofMember
 * 0 are counted in the account area's byte bound from the moment the table is made.
 */
#include "store/PhoneInbox.h"

#include <httplib.h>

#include <ctime>

#include "platform/crypto/SameSecret.h"
#include "store/AccountStore.h"

namespace sandbox::phone {

namespace {

// Declared ahead because createInboxTables, which comes first, counts the new table.
void countInbox(Database& db);

void createInboxTables(Database& db) {
  // The partial index covers only the rows forgetPast deletes, ordered by sentAt.
  db.exec(R"sql(
    CREATE TABLE smsInbox (
      messageId INTEGER PRIMARY KEY AUTOINCREMENT,
      mobileNbr TEXT NOT NULL,
      type INTEGER NOT NULL,
      code TEXT NOT NULL,
      sentAt INTEGER NOT NULL,
      ofMember INTEGER NOT NULL
    );
    CREATE INDEX smsInboxByNumber ON smsInbox (mobileNbr, messageId);
    CREATE INDEX smsInboxOfNoMember ON smsInbox (sentAt) WHERE ofMember = 0;
  )sql");
  countInbox(db);
}

// The texts to numbers of no member count in the code tables' bound (the
// account's area makes its count first, by name).
void countInbox(Database& db) {
  account::countNoMemberRows(db, "smsInbox", {"mobileNbr", "code"});
}

// smsInbox.sentAt is named as this area's window time, which passCodeTime moves back. countInbox
// also runs as the step paired with 2, so a store made before the count gets its existing texts
// counted.
const StoreExtensionRegistration phoneTables(
    {"phone", 3, createInboxTables, {}, {{"smsInbox", "sentAt"}}}, {{2, countInbox}});

// The road a code is for, as the text names it.
const char* roadName(int type) {
  switch (type) {
    case 1:
      return "registration";
    case 2:
      return "a new login password";
    case 3:
      return "a new mobile number";
    case 4:
      return "a new payment password";
    case 19:
      return "the real-name check";
    case 40:
      return "the payment password";
    default:
      return "an account change";
  }
}

// The server's clock in its time zone (the members' zone), as a phone shows
// a text's time.
std::string localTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // A time that localtime_r cannot split, or that strftime cannot fit, shows as an empty text.
  if (!::localtime_r(&time, &parts)) return {};
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) ? text : "";
}

}  // namespace

void forgetPast(SandboxStore& store, std::int64_t now) {
  // The test is <=, so a text exactly kNoMemberTextAge old goes. Texts to members' numbers are
  // never removed here, only by deliver's trim.
  store.database().run("DELETE FROM smsInbox WHERE ofMember = 0 AND sentAt <= ?",
                       {now - kNoMemberTextAge});
}

void deliver(SandboxStore& store, const std::string& mobileNbr, int type, const std::string& code,
             bool ofMember) {
  Database& db = store.database();
  const std::int64_t now = SandboxStore::now();
  db.run("INSERT INTO smsInbox (mobileNbr, type, code, sentAt, ofMember) VALUES (?, ?, ?, ?, ?)",
         {mobileNbr, static_cast<std::int64_t>(type), code, now, std::int64_t{ofMember}});
  // Keeps the number's newest kPhoneInboxTexts rows by messageId. When the inbox already holds
  // that many, the insert above makes one more, and this statement drops the one with the lowest
  // messageId.
  db.run(
      "DELETE FROM smsInbox WHERE mobileNbr = ? AND messageId NOT IN "
      "(SELECT messageId FROM smsInbox WHERE mobileNbr = ? ORDER BY messageId DESC LIMIT ?)",
      {mobileNbr, mobileNbr, static_cast<std::int64_t>(bounds::kPhoneInboxTexts)});
}

sys::Value inbox(SandboxStore& store, const std::string& mobileNbr) {
  sys::Value messages = sys::Value::array();
  auto statement = store.database().query(
      "SELECT type, code, sentAt FROM smsInbox WHERE mobileNbr = ? ORDER BY messageId",
      {mobileNbr});
  while (statement.step()) {
    const int type = static_cast<int>(statement.integer(0));
    const std::string code = statement.text(1);
    const std::int64_t sentAt = statement.integer(2);
    const std::string road = roadName(type);
    // The minutes in the text are kCodeLifetime divided by 60 in integer arithmetic.
    messages.push_back({{"sentAt", sentAt},
                        {"time", localTime(sentAt)},
                        {"type", type},
                        {"road", road},
                        {"code", code},
                        {"text", "Haldren: your verification code for " + road + " is " + code +
                                     ". It is valid for " +
                                     std::to_string(bounds::kCodeLifetime / 60) + " minutes."}});
  }
  return {{"number", mobileNbr}, {"messages", std::move(messages)}};
}

void installRoute(httplib::Server& http, SandboxStore& store, std::mutex& mutex,
                  const std::string& secret) {
  if (secret.empty()) return;
  http.Get("/phone/sms",
           [&store, &mutex, secret](const httplib::Request& request, httplib::Response& response) {
             // The secret is checked before the number, so a request with a wrong secret learns
             // nothing about whether its number has the right form.
             if (!crypto::sameSecret(request.get_header_value(kSecretHeader), secret)) {
               response.status = 403;
               return;
             }
             const std::string number = request.get_param_value("number");
             if (!account::isMobileNumber(number)) {
               response.status = 400;
               return;
             }
             sys::Value answer;
             {
               // Only the read holds the mutex; the answer is serialised after the mutex is
               // released.
               std::lock_guard lock(mutex);
               answer = inbox(store, number);
             }
             response.set_content(answer.dump(), "application/json");
           });
}

}  // namespace sandbox::phone
