/*
 * Keeps an address book's people and its stored permission answer, loading them from a JSON file
 * (made once from a sample file) and writing the whole book back after every change. fromFile
 * parses the file through peopleFrom and accessFrom; setPeople, setAuthorization and answerAccess
 * all end in save, which serializes through toJson. requestAccess answers at once, on the main
 * loop, when an answer is stored; otherwise it queues the completion and shows one alert, whose
 * tap or a direct answerAccess call stores the answer and posts every queued completion.
 * copyAllPeople and personCount hide the people unless access is authorized.
 */
#include "platform/services/LocalAddressBook.h"

#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace services {
namespace fs = std::filesystem;

namespace {

// Maps the answer to the text stored under "access"; accessFrom reads the same three texts back.
// The trailing return covers values outside the three enumerators.
const char* accessText(AddressBookAuthorization authorization) {
  switch (authorization) {
    case AddressBookAuthorization::Authorized:
      return "authorized";
    case AddressBookAuthorization::Denied:
      return "denied";
    case AddressBookAuthorization::NotDetermined:
      return "notDetermined";
  }
  return "notDetermined";
}

// A missing or non-string "access", or any unknown text, reads as NotDetermined, so a damaged file
// makes the member be asked again rather than counting as a grant.
AddressBookAuthorization accessFrom(const sys::Value& book) {
  const auto text = sys::stringAt(book, "access").value_or("");
  if (text == "authorized") return AddressBookAuthorization::Authorized;
  if (text == "denied") return AddressBookAuthorization::Denied;
  return AddressBookAuthorization::NotDetermined;
}

// Entries are taken as they come: a missing name field stays an empty optional and non-string
// phone numbers are dropped, so an entry with no usable fields still yields a person. A missing or
// non-array "people" gives an empty list.
std::vector<AddressBookPerson> peopleFrom(const sys::Value& book) {
  std::vector<AddressBookPerson> people;
  const auto* list = sys::find(book, "people");
  if (!list || !list->is_array()) return people;
  for (const auto& entry : *list) {
    AddressBookPerson person;
    person.firstName = sys::stringAt(entry, "firstName");
    person.lastName = sys::stringAt(entry, "lastName");
    person.compositeName = sys::stringAt(entry, "compositeName");
    if (const auto* numbers = sys::find(entry, "phoneNumbers"); numbers && numbers->is_array()) {
      for (const auto& number : *numbers) {
        if (number.is_string()) person.phoneNumbers.push_back(number.get<std::string>());
      }
    }
    people.push_back(std::move(person));
  }
  return people;
}

// Absent name fields are left out rather than written as null, so a round trip through peopleFrom
// keeps them empty; phoneNumbers is written every time, possibly as an empty array.
sys::Value toJson(const std::vector<AddressBookPerson>& people,
                  AddressBookAuthorization authorization) {
  sys::Value list = sys::Value::array();
  for (const auto& person : people) {
    sys::Value entry = sys::Value::object();
    if (person.firstName) entry["firstName"] = *person.firstName;
    if (person.lastName) entry["lastName"] = *person.lastName;
    if (person.compositeName) entry["compositeName"] = *person.compositeName;
    entry["phoneNumbers"] = person.phoneNumbers;
    list.push_back(std::move(entry));
  }
  return sys::Value{{"access", accessText(authorization)}, {"people", std::move(list)}};
}

}  // namespace

// file_ is set before any read, so even a book that failed to load is written to bookFile on its
// next change, replacing what was there.
std::shared_ptr<LocalAddressBook> LocalAddressBook::fromFile(const fs::path& bookFile,
                                                             const fs::path& sampleFile) {
  auto book = std::make_shared<LocalAddressBook>();
  book->file_ = bookFile;
  std::string bytes;
  std::error_code ec;
  if (!fs::exists(bookFile, ec)) {
    if (sampleFile.empty()) return book;
    if (!sys::readFile(sampleFile, bytes)) {
      sys::Log::write("address book: sample contacts " + sampleFile.string() + " cannot be read");
      return book;
    }
    // The sample's bytes become the book file, so later runs read the book file and not the
    // sample; parsing then goes on from the bytes in memory.
    sys::writeFileAtomically(bookFile, bytes);
  } else if (!sys::readFile(bookFile, bytes)) {
    sys::Log::write("address book: " + bookFile.string() + " cannot be read");
    return book;
  }
  // Parsing with exceptions off yields a discarded value on bad JSON instead of throwing; an array
  // or scalar at the top is also refused.
  const sys::Value json = sys::Value::parse(bytes, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    sys::Log::write("address book: " + bookFile.string() + " is not a JSON object");
    return book;
  }
  book->people_ = peopleFrom(json);
  book->authorization_ = accessFrom(json);
  return book;
}

// Books made with the default constructor have no file and stay in memory. The whole book is
// rewritten each time, indented by two, with a trailing newline.
void LocalAddressBook::save() const {
  if (!file_) return;
  if (!sys::writeFileAtomically(*file_, toJson(people_, authorization_).dump(2) + "\n")) {
    sys::Log::write("address book: " + file_->string() + " cannot be written");
  }
}

const char* LocalAddressBook::alertTitle() {
  return "“Haldren”想访问您的通讯录";
}
const char* LocalAddressBook::refuseButton() {
  return "不允许";
}
const char* LocalAddressBook::allowButton() {
  return "好";
}

// With an answer already stored, the completion still runs later on the main loop and not inside
// this call, so callers see the same ordering either way.
void LocalAddressBook::requestAccess(AccessCompletion completion) {
  if (authorization_ != AddressBookAuthorization::NotDetermined) {
    const bool granted = authorization_ == AddressBookAuthorization::Authorized;
    sys::RunLoop::main().post([completion = std::move(completion), granted] {
      if (completion) completion(granted);
    });
    return;
  }
  // Requests made while the alert is up join the queue; showPrompt returns early then, so one tap
  // answers all of them.
  waiting_.push_back(std::move(completion));
  showPrompt();
}

void LocalAddressBook::showPrompt() {
  // A live, visible alert is reused; an expired weak pointer or a hidden alert lets a new one be
  // built.
  if (auto shown = prompt_.lock(); shown && shown->isVisible()) return;
  auto alert =
      std::make_shared<ui::AlertView>(alertTitle(), "", sys::Weak<ui::AlertViewDelegate>{},
                                      refuseButton(), std::vector<std::string>{allowButton()});
  // Answering runs the waiting completions, which may let go of the book.
  alert->setOnClick(sys::whileAlive(this, sys::keepAlive, [this](ui::AlertView& shown, int index) {
    // Clearing prompt_ first makes answerAccess skip its dismiss step for the alert that is
    // already closing; any button other than the cancel one counts as a grant.
    prompt_.reset();
    answerAccess(index != shown.cancelButtonIndex());
  }));
  prompt_ = alert;
  alert->show();
}

// Clearing the click handler before dismissing keeps the dismissal from coming back in through the
// tap path. With nothing queued, the alert is still removed but the stored answer stays unchanged
// and false is returned.
bool LocalAddressBook::answerAccess(bool granted) {
  if (auto shown = prompt_.lock()) {
    prompt_.reset();
    shown->setOnClick({});
    if (shown->isVisible()) shown->dismissWithClickedButtonIndex(shown->cancelButtonIndex(), false);
  }
  if (waiting_.empty()) return false;
  setAuthorization(granted ? AddressBookAuthorization::Authorized
                           : AddressBookAuthorization::Denied);
  // Taking the whole queue empties waiting_ in one step; each completion is posted separately and
  // runs on a later turn, when the stored answer already makes requestAccess reply directly.
  auto waiting = std::exchange(waiting_, {});
  for (auto& completion : waiting) {
    sys::RunLoop::main().post([completion = std::move(completion), granted] {
      if (completion) completion(granted);
    });
  }
  return true;
}

void LocalAddressBook::setAuthorization(AddressBookAuthorization authorization) {
  authorization_ = authorization;
  save();
}

void LocalAddressBook::setPeople(std::vector<AddressBookPerson> people) {
  people_ = std::move(people);
  save();
}

// Unless access is authorized the people are hidden: an empty list here and zero from personCount,
// whatever is stored.
std::vector<AddressBookPerson> LocalAddressBook::copyAllPeople() const {
  if (authorization_ != AddressBookAuthorization::Authorized) return {};
  return people_;
}

int LocalAddressBook::personCount() const {
  if (authorization_ != AddressBookAuthorization::Authorized) return 0;
  return static_cast<int>(people_.size());
}

}  // namespace services
