#include "projects/FinancingViewController.h"

namespace haldren {

void FinancingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("理财");
}

}  // namespace haldren
