#pragma once
// Registers the account subsystem's screens with the screen registry, so the
// shell and other subsystems open them by class name with their properties.
namespace haldren {

void registerAccountScreens();

}  // namespace haldren
