#pragma once
// The contacts screen ("通讯录"), opened by the push route of type 1. For now
// the screen without its table.
// While it exists it names itself under the user-defaults key
// `showController` (from the load of its view; the empty text once it is
// gone), so that the push route does not open it twice.
#include "shell/BaseViewController.h"

namespace haldren {

class AddressBookViewController : public BaseViewController {
 public:
  // Hides the bottom bar when pushed.
  AddressBookViewController();
  ~AddressBookViewController() override;

  void viewDidLoad() override;
};

}  // namespace haldren
