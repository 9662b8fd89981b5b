#pragma once
// The address book of this build. Its people and the member's permission
// answer are kept in memory (tests set them directly) or in a JSON file of
// the app home, which the app fills from the sample contacts that its
// settings name the first time:
//
//   {"access": "notDetermined" | "denied" | "authorized",
//    "people": [{"firstName": "三", "lastName": "张", "compositeName": "张三",
//                "phoneNumbers": ["138-0013-8000"]}, ...]}
//
// A request while the member has not answered yet shows the phone's
// permission alert ("不允许" / "好"); the member's tap, or answerAccess(),
// answers every waiting request on the main loop.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/services/AddressBookClient.h"
#include "platform/ui/alerts/AlertView.h"

namespace services {

class LocalAddressBook : public AddressBookClient,
                         public std::enable_shared_from_this<LocalAddressBook> {
 public:
  // An empty book in memory, access not yet asked.
  LocalAddressBook() = default;
  // The book kept in `bookFile`; when that file is missing it is made from
  // `sampleFile` (no sample: an empty book). An unreadable file is an empty
  // book, with a log line.
  static std::shared_ptr<LocalAddressBook> fromFile(const std::filesystem::path& bookFile,
                                                    const std::filesystem::path& sampleFile);

  AddressBookAuthorization authorizationStatus() const override { return authorization_; }
  void requestAccess(AccessCompletion completion) override;
  std::vector<AddressBookPerson> copyAllPeople() const override;
  int personCount() const override;

  // Tests and the front end.
  void setPeople(std::vector<AddressBookPerson> people);
  const std::vector<AddressBookPerson>& people() const { return people_; }
  // Sets the stored answer without answering waiting requests.
  void setAuthorization(AddressBookAuthorization authorization);
  // The member answers: every waiting request is told on the main loop and
  // the permission alert goes. False when nothing was waiting.
  bool answerAccess(bool granted);
  int waitingRequests() const { return static_cast<int>(waiting_.size()); }
  // The permission alert's texts.
  static const char* alertTitle();
  static const char* refuseButton();
  static const char* allowButton();

 private:
  void save() const;
  void showPrompt();

  std::vector<AddressBookPerson> people_;
  AddressBookAuthorization authorization_ = AddressBookAuthorization::NotDetermined;
  std::vector<AccessCompletion> waiting_;
  std::weak_ptr<ui::AlertView> prompt_;
  std::optional<std::filesystem::path> file_;
};

}  // namespace services
