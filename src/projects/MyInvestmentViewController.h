#pragma once
// The member's investments ("我的投资"), opened by the push route of type 5.
// For now the screen without its four pages.
// While it exists it names itself under the user-defaults key
// `showController` (from the load of its view; the empty text once it is
// gone), so that the push route does not open it twice.
#include "shell/BaseViewController.h"

namespace haldren {

class MyInvestmentViewController : public BaseViewController {
 public:
  // Hides the bottom bar when pushed.
  MyInvestmentViewController();
  ~MyInvestmentViewController() override;

  void viewDidLoad() override;
};

}  // namespace haldren
