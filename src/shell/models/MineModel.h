#pragma once
// The record of the member's fund figures and profile: a PZBaseModel with a type of its own and
// nothing added.
#include <memory>

#include "shell/models/PZBaseModel.h"

namespace haldren {

class MineModel : public PZBaseModel {};

// A screen that shows the Mine tab's record takes it shared, not copied, so
// the answers that fill it later show there too. Screens opened by class name
// (ScreenRegistry) get the object this way after they are made; their
// properties carry the record's fields as well (`mineModel`, an object) for
// a screen that only reads them.
class MineModelHolder {
 public:
  virtual ~MineModelHolder() = default;
  virtual void setMineModel(std::shared_ptr<MineModel> model) = 0;
};

}  // namespace haldren
