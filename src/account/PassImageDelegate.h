#pragma once
// Told of the cropped picture by the crop screen.
#include "platform/ui/images/Image.h"

namespace haldren {

class PassImageDelegate {
 public:
  virtual ~PassImageDelegate() = default;
  virtual void passImage(const ui::ImagePtr& image) = 0;
};

}  // namespace haldren
