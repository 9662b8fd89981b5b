// The app's verbs: what reaches the app from outside its screens (a push,
// going to the background and back) and opening a screen by class name.
#include <set>
#include <string>

#include "chat/account/ORVOChangeNameViewController.h"
#include "chat/account/ORVOPersonViewController.h"
#include "chat/account/ORVOSetDetailViewController.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/groups/ORVODetailsInfoViewController.h"
#include "chat/groups/ORVOGroupDetailViewController.h"
#include "chat/groups/ORVOGroupSettingCtl.h"
#include "chat/plain/ChatController.h"
#include "client/ArgumentRule.h"
#include "client/ShowingScreens.h"
#include "client/Verb.h"
#include "platform/foundation/Value.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/Application.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

namespace {

// The chat's screens that open only for a member logged in to the chat.
bool needsImLogin(const std::string& className) {
  static const std::set<std::string> screens = {ORVOConversationViewController::kClassName,
                                                ORVODetailsInfoViewController::kClassName,
                                                ORVOGroupSettingCtl::kClassName,
                                                ChatController::kClassName,
                                                ORVOGroupDetailViewController::kClassName,
                                                ORVOSetDetailViewController::kClassName,
                                                ORVOPersonViewController::kClassName,
                                                ORVOChangeNameViewController::kClassName};
  return screens.contains(className);
}

// Why a chat screen does not open while nobody is logged in to the chat.
std::string noChatLogin(const std::string& className) {
  std::string why = "\"" + className + "\" needs a login: nobody is logged in to the chat";
  if (auto heldBack = services::Im::client().loginHeldBack()) {
    return why + " (" + heldBack->description + ")";
  }
  // A member logged in to the app has no 登录 on his Mine tab.
  auto app = std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
  if (app && app->isLogin()) {
    return why +
           " (the chat did not log in with the platform login; logging out and in again tries "
           "again)";
  }
  return why + " (log in on the Mine tab: tab 3, tap 登录; the platform login logs in to the chat)";
}

// Makes the screen and pushes it onto the showing navigation stack (or
// presents a flow of screens of its own). A chat screen asked for while a
// login kept from before waits for its service tries that login at once and
// opens with its answer (`mayTakeUp`).
void openScreen(VerbCall& call, const std::string& className, const sys::Value& properties,
                bool mayTakeUp) {
  auto screen = ScreenRegistry::create(className, properties);
  if (!screen) {
    // A registered screen may refuse to open without what its opener sets,
    // and the chat's screens without the IM login the platform login makes.
    auto& im = services::Im::client();
    if (!ScreenRegistry::isRegistered(className)) {
      call.miss("no screen is registered as \"" + className + "\"");
    } else if (needsImLogin(className) && !im.isLoggedIn()) {
      if (mayTakeUp && im.keptLoginWaits()) {
        im.takeUpKeptLogin([className, properties,
                            finish = call.later()](const std::optional<services::ImError>&) {
          finish([&](VerbCall& done) { openScreen(done, className, properties, false); });
        });
        return;
      }
      call.miss(noChatLogin(className));
    } else {
      call.miss("\"" + className + "\" does not open with these properties");
    }
    return;
  }
  auto window = call.window();
  // A flow of screens of its own (a picker) is presented over the showing
  // screen, as its openers do.
  if (std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
    auto top = window ? window->topViewController() : nullptr;
    if (!top) {
      call.miss("no screen is showing");
      return;
    }
    top->presentViewController(screen, true);
    call.acted();
    return;
  }
  auto navigation = showingNavigation(window ? window->topViewController() : nullptr);
  if (!navigation) {
    call.miss("no navigation stack is showing");
    return;
  }
  navigation->pushViewController(screen, true);
  call.acted();
}

// A screen made by class name through the screen registry, pushed onto the
// showing navigation stack.
void open(VerbCall& call) {
  auto [className, json] = splitWord(call.rest());
  sys::Value properties = sys::Value::object();
  if (!json.empty()) {
    properties = sys::Value::parse(json, nullptr, false);
    if (properties.is_discarded() || !properties.is_object()) {
      call.miss("open needs a class name and, optionally, a JSON object of properties");
      return;
    }
  }
  openScreen(call, className, properties, true);
}

void push(VerbCall& call) {
  sys::Value payload = sys::Value::parse(call.rest(), nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) {
    call.miss("push needs a JSON object, e.g. {\"aps\":{\"alert\":\"hi\"},\"type\":2}");
    return;
  }
  ui::Application::shared().receiveRemoteNotification(payload);
  call.acted();
}

}  // namespace

std::vector<Verb> appVerbs() {
  return {
      {.name = "open",
       .usage = "open CLASS [JSON]",
       .help = {{"open CLASS [JSON]",
                 "open a screen by class name with the properties its opener\n"
                 "sets, e.g. open DrawingPswdViewController {\"isFinancing\":1}"}},
       .restOfLine = true,
       .run = open},
      {.name = "push",
       .usage = "push JSON",
       .help = {{"push JSON",
                 "a push message with this payload, e.g. {\"aps\":{\"alert\":\"hi\"},\"type\":2}"}},
       .restOfLine = true,
       .overAlert = true,
       .run = push},
      {.name = "background",
       .usage = "background",
       .help = {{"background", "send the app to the background"}},
       .overAlert = true,
       .run =
           [](VerbCall& call) {
             ui::Application::shared().enterBackground();
             call.acted();
           }},
      {.name = "foreground",
       .usage = "foreground",
       .help = {{"foreground", "bring it back"}},
       .overAlert = true,
       .run =
           [](VerbCall& call) {
             ui::Application::shared().enterForeground();
             call.acted();
           }},
  };
}

}  // namespace haldren
