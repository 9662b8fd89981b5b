#pragma once
// The settings side of the account subsystem, by class name: the settings
// screen (property `mineModel`, an object of the record's fields), the
// account page, the nickname, feedback, contact, help and about screens.
// Called by registerAccountScreens.

namespace haldren {

void registerSettingScreens();

}  // namespace haldren
