/*
 * Holds helpers the circle screens call; none keeps state of its own. Login values are read from
 * the standard user defaults on every call, and answers are read through CommandAnswer. Screens
 * are created by registry name and pushed on the navigation stack found from a view. openMember
 * builds on isOwnUserId and pushScreen, and decoded builds on shownText.
 */
#include "circle/CircleSupport.h"

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZAlertView.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

std::string CircleSupport::token() {
  return sys::UserDefaults::standard().stringForKey(SessionKeys::kToken).value_or("");
}

sys::Value CircleSupport::userId() {
  return sys::UserDefaults::standard().objectForKey(SessionKeys::kUserId).value_or(sys::Value());
}

bool CircleSupport::isOwnUserId(const sys::Value& authorId) {
  // A null on either side is never a match, even when both are null.
  if (authorId.is_null()) return false;
  const sys::Value own = userId();
  if (own.is_null()) return false;
  // Comparing integer values lets a numeric text such as "42" match the number 42.
  return sys::integerValue(authorId) == sys::integerValue(own);
}

std::optional<std::int64_t> CircleSupport::returnCode(const std::optional<sys::Value>& answer,
                                                      AbsentCode absent) {
  const CommandAnswer read = CommandAnswer::read(answer, absent);
  // An unreadable answer becomes absent; any readable one gives the code CommandAnswer read under
  // the given missing-code rule.
  if (read.kind == CommandAnswer::Kind::unreadable) return std::nullopt;
  return read.returnCode;
}

void CircleSupport::showFailure(const std::optional<sys::Value>& answer, AbsentCode absent) {
  CommandAnswer::read(answer, absent).showFailure();
}

void CircleSupport::showConnectionFailure() {
  ui::AlertView::show(PZAlertView::kDefaultText, "", {}, std::string(PZAlertView::kButtonTitle));
}

sys::Value CircleSupport::rowsFrom(const std::optional<sys::Value>& answer, std::size_t first,
                                   std::size_t most) {
  sys::Value rows = sys::Value::array();
  if (!answer || !answer->is_array()) return rows;
  // Copying runs while both limits hold. For an answer of 5 elements, first = 1 and most = 2 give
  // elements 1 and 2; a first past the end gives an empty list.
  for (std::size_t i = first; i < answer->size() && rows.size() < most; ++i) {
    rows.push_back((*answer)[i]);
  }
  return rows;
}

bool CircleSupport::pushScreen(const ui::View& from, const std::string& className,
                               const sys::Value& properties, bool hidesBottomBar) {
  auto holder = from.viewController();
  auto navigation = holder ? holder->navigationController() : nullptr;
  // With no holding screen or navigation stack, it returns before creating anything.
  if (!navigation) return false;
  auto screen = ScreenRegistry::create(className, properties);
  if (!screen) {
    sys::Log::write("no screen registered for " + className);
    return false;
  }
  if (hidesBottomBar) screen->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(screen, true);
  return true;
}

bool CircleSupport::openMember(const ui::View& from, const sys::Value& memberId) {
  if (isOwnUserId(memberId)) {
    return pushScreen(from, "HomePageController", {{"userId", memberId}});
  }
  return pushScreen(from, "ProfileViewController", {{"shareId", memberId}});
}

std::string CircleSupport::decoded(const sys::Value& text) {
  const std::string raw = shownText(text);
  // When replaceUnicode gives nothing, the text is shown as it came.
  return GetDeviceIPAdress::replaceUnicode(raw).value_or(raw);
}

}  // namespace haldren
