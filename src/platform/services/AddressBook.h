#pragma once
// The process-wide address book.
#include <memory>

#include "platform/services/AddressBookClient.h"
#include "platform/services/LocalAddressBook.h"

namespace services {

class AddressBook {
 public:
  // A handle on the installed book. On first use the local book of the app
  // home ("AddressBook.json", made from the settings' sample contacts) is
  // installed.
  static std::shared_ptr<AddressBookClient> create();
  static void install(std::shared_ptr<AddressBookClient> client);
  // Installs a fresh, empty local book in memory and returns it (tests).
  static std::shared_ptr<LocalAddressBook> installLocal();
  // The file of the app home's book.
  static const char* fileName() { return "AddressBook.json"; }
};

}  // namespace services
