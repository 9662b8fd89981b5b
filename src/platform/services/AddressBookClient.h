#pragma once
// The phone's address book, as far as the client reads it: the member's
// permission, then every person with names and phone numbers.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

// The member's answer to the address-book permission.
enum class AddressBookAuthorization { NotDetermined, Denied, Authorized };

struct AddressBookPerson {
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  // The name as the phone shows it; absent when the person has none.
  std::optional<std::string> compositeName;
  // Every phone number as written, in the book's order (a multi-value).
  std::vector<std::string> phoneNumbers;

  bool operator==(const AddressBookPerson&) const = default;
};

class AddressBookClient {
 public:
  using AccessCompletion = std::function<void(bool granted)>;

  virtual ~AddressBookClient() = default;

  virtual AddressBookAuthorization authorizationStatus() const = 0;
  // Asks the member once; later requests get the stored answer. The
  // completion always runs on the main loop, in a later turn than the call,
  // whenever the member answers: a caller carries on in it and never waits.
  virtual void requestAccess(AccessCompletion completion) = 0;
  // Every person in the book's order; none without access.
  virtual std::vector<AddressBookPerson> copyAllPeople() const = 0;
  // The number of people; 0 without access.
  virtual int personCount() const = 0;
};

}  // namespace services
