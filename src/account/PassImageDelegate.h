#pragma once
// Receives the picture the crop screen cut out.
#include "platform/ui/Image.h"

namespace haldren {

class PassImageDelegate {
 public:
  virtual ~PassImageDelegate() = default;
  virtual void passImage(const ui::ImagePtr& image) = 0;
};

}  // namespace haldren
