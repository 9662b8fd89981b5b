#pragma once
// Wires the subsystems into the shell: installs the start-up as the frame the
// screens below it reach (AppDelegate::installFrame), and registers the four
// tab storyboards ("SecKill", "Financing", "Circle", "Mine") and every screen
// the shell opens by class name (the push targets). The app's main, the test
// fixtures and the sandbox-driven tests call it once before the start-up;
// calling it again replaces the same entries.
namespace haldren {

void registerScreens();

}  // namespace haldren
