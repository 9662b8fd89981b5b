#include "circle/CircleViewController.h"

namespace haldren {

void CircleViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("圈子");
}

}  // namespace haldren
