#pragma once
// The record of a moment row of the investment circle: a PZBaseModel with a type of its own and
// nothing added.
#include "shell/models/PZBaseModel.h"

namespace haldren {

class CircleModel : public PZBaseModel {};

}  // namespace haldren
