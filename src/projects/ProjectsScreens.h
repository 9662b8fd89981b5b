#pragma once
// Registers the projects subsystem's screens: the "SecKill" and "Financing"
// tab storyboards and the screens opened by class name.
namespace haldren {

void registerProjectsScreens();

}  // namespace haldren
