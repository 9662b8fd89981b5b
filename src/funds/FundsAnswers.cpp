/*
 * Reads answers and stored session keys for the funds screens, and pushes other areas' screens by
 * class name.
 */
#include "funds/FundsAnswers.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren::funds {

std::int64_t codeOf(const std::optional<sys::Value>& answer, AbsentCode absent) {
  // An answer whose code returnCodeOf() cannot give comes out as -1.
  return returnCodeOf(answer, absent).value_or(-1);
}

sys::Value stored(const char* key) {
  // A key missing from the user defaults becomes a null value.
  return sys::UserDefaults::standard().objectForKey(key).value_or(sys::Value());
}

sys::Value sessionParameters() {
  sys::Value parameters = sys::Value::object();
  parameters["token"] = stored("token");
  parameters["userId"] = stored("userId");
  return parameters;
}

void pushByName(ui::ViewController& from, const std::string& className,
                const sys::Value& properties) {
  auto screen = ScreenRegistry::create(className, properties);
  auto navigation = from.navigationController();
  // Both an unregistered class and an opener with no navigation controller end here, logging and
  // pushing nothing.
  if (!screen || !navigation) {
    sys::Log::write("no screen registered for " + className);
    return;
  }
  navigation->pushViewController(screen, true);
}

}  // namespace haldren::funds
