#include "funds/FundsAnswers.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren::funds {

std::int64_t returnCodeOf(const std::optional<sys::Value>& answer) {
  if (!answer || !answer->is_array() || answer->empty()) return -1;
  const sys::Value* code = sys::find((*answer)[0], "returnCode");
  if (!code || !(code->is_number() || code->is_string())) return -1;
  return sys::integerValue(*code);
}

sys::Value stored(const char* key) {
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
  if (!screen || !navigation) {
    sys::Log::write("no screen registered for " + className);
    return;
  }
  navigation->pushViewController(screen, true);
}

}  // namespace haldren::funds
