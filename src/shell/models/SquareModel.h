#pragma once
// The record of a project row of the square and of the circle's project lists: a PZBaseModel with a
// type of its own and nothing added.
#include "shell/models/PZBaseModel.h"

namespace haldren {

class SquareModel : public PZBaseModel {};

}  // namespace haldren
