#pragma once
// Registers the funds subsystem's screens: the "Mine" tab storyboard and the
// screens opened by class name.
namespace haldren {

void registerFundsScreens();

}  // namespace haldren
