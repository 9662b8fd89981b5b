#pragma once
// The record of a row of the later pages of the friends' project list: a PZBaseModel with a type of
// its own and nothing added.
#include "shell/models/PZBaseModel.h"

namespace haldren {

class FriendsProjectModel : public PZBaseModel {};

}  // namespace haldren
