// The client as a program. Until the shell is in place it loads the settings
// and says what it would connect to, secrets masked.
#include <iostream>

#include "platform/foundation/Settings.h"

int main() {
  try {
    auto file = sys::Settings::defaultFile();
    sys::Settings settings = sys::Settings::load(file);
    std::cout << "haldren: settings from " << file.string() << '\n' << settings.describeMasked();
    return 0;
  } catch (const sys::SettingsError& e) {
    std::cerr << "haldren: " << e.what() << '\n';
    return 2;
  }
}
