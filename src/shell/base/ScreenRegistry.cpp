/*
 * Maps class names to screen factories and keeps the names that were asked for but not registered.
 * Both are function-local statics, built on first use. create looks up the factory and records
 * misses, takeMissing hands the misses over and empties the list, and unregisterAll, which also
 * runs at the services reset stage, clears both.
 */
#include "shell/base/ScreenRegistry.h"

#include <utility>

#include <map>
#include "platform/foundation/ResetList.h"

namespace haldren {

namespace {

std::map<std::string, ScreenRegistry::Factory>& factories() {
  static std::map<std::string, ScreenRegistry::Factory> map;
  return map;
}

}  // namespace

void ScreenRegistry::registerClass(const std::string& className, Factory factory) {
  factories()[className] = std::move(factory);
}

bool ScreenRegistry::isRegistered(const std::string& className) {
  return factories().count(className) > 0;
}

namespace {
std::vector<std::string>& missing() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

std::vector<std::string> ScreenRegistry::takeMissing() {
  return std::exchange(missing(), {});
}

ui::ViewControllerPtr ScreenRegistry::create(const std::string& className,
                                             const sys::Value& properties) {
  auto it = factories().find(className);
  if (it == factories().end() || !it->second) {
    // At most eight misses are kept: at eight the oldest is erased first, so nine misses leave the
    // second through ninth names.
    constexpr std::size_t kKept = 8;
    auto& names = missing();
    if (names.size() == kKept) names.erase(names.begin());
    names.push_back(className);
    return nullptr;
  }
  // A properties value that is not an object reaches the factory as an empty object.
  return it->second(properties.is_object() ? properties : sys::Value::object());
}

void ScreenRegistry::unregisterAll() {
  factories().clear();
  missing().clear();
}

namespace {
const sys::ResetRegistration registryReset("screen registry", sys::ResetStage::services,
                                           [] { ScreenRegistry::unregisterAll(); });
}  // namespace

}  // namespace haldren
