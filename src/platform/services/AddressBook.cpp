/*
 * Keeps one process-wide address-book client in a function-local static. create installs the app
 * home's file-backed local book when nothing is installed and returns the installed client.
 * install and installLocal replace that client, so later create calls return whichever was
 * installed last.
 */
#include "platform/services/AddressBook.h"

#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Settings.h"

namespace services {

namespace {
std::shared_ptr<AddressBookClient>& installedAddressBook() {
  static std::shared_ptr<AddressBookClient> client;
  return client;
}
}  // namespace

std::shared_ptr<AddressBookClient> AddressBook::create() {
  auto& client = installedAddressBook();
  if (!client) {
    client = LocalAddressBook::fromFile(sys::AppHome::path() / fileName(),
                                        sys::Settings::current().addressBookFile);
  }
  return client;
}

void AddressBook::install(std::shared_ptr<AddressBookClient> client) {
  installedAddressBook() = std::move(client);
}

std::shared_ptr<LocalAddressBook> AddressBook::installLocal() {
  auto local = std::make_shared<LocalAddressBook>();
  installedAddressBook() = local;
  return local;
}

}  // namespace services
