#pragma once
// The record of the member's fund figures and profile: a PZBaseModel with a type of its own and
// nothing added.
#include "shell/PZBaseModel.h"

namespace haldren {

class MineModel : public PZBaseModel {};

}  // namespace haldren
