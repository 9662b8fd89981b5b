#pragma once
// The fans screen ("我的粉丝"), opened by the push route of type 2. For now the
// screen without its table.
// While it exists it names itself under the user-defaults key
// `showController` (from the load of its view; the empty text once it is
// gone), so that the push route does not open it twice.
#include "shell/BaseViewController.h"

namespace haldren {

class MyFansViewController : public BaseViewController {
 public:
  // Hides the bottom bar when pushed.
  MyFansViewController();
  ~MyFansViewController() override;

  void viewDidLoad() override;
};

}  // namespace haldren
