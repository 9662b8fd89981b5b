/*
 * Replaces each named screen class with a factory that makes OpenedScreen records.
 */
#include "support/OpenedScreen.h"

#include <memory>

#include "shell/base/ScreenRegistry.h"

namespace support {

void registerStandIns(std::initializer_list<const char*> classNames) {
  for (const char* name : classNames) {
    haldren::ScreenRegistry::registerClass(
        name, [className = std::string(name)](const sys::Value& properties) {
          return std::make_shared<OpenedScreen>(className, properties);
        });
  }
}

}  // namespace support
