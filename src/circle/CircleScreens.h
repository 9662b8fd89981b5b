#pragma once
// Registers the circle subsystem's screens: the "Circle" tab storyboard and
// the screens opened by class name.
namespace haldren {

void registerCircleScreens();

}  // namespace haldren
