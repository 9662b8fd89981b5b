/*
 * Chooses the page a member id opens by comparing it with the logged-in id in the user defaults.
 * create() makes the home page for the own id and the profile for any other, and both registry
 * factories and open() go through create(). Ids are compared as integers, so a number and a
 * numeric text naming the same member match.
 */
#include "circle/MemberPages.h"

#include "circle/HomePageController.h"
#include "circle/ProfileViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLBuilder.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"

namespace haldren {

namespace {

bool isId(const sys::Value& value) {
  // Null, and any value whose integer reading is 0, is not an id, so create() returns nullptr for
  // it.
  return (value.is_number() || value.is_string()) && sys::integerValue(value) != 0;
}

bool isOwn(const sys::Value& memberId) {
  const auto own = sys::UserDefaults::standard().objectForKey("userId");
  // Without a stored userId, or with one that reads as 0, no id counts as own and every member
  // gets the profile.
  return own && isId(*own) && sys::integerValue(*own) == sys::integerValue(memberId);
}

// The member an opener named: `shareId`, else `userId`.
sys::Value memberOf(const sys::Value& properties) {
  for (const char* key : {"shareId", "userId"}) {
    // shareId wins when both keys hold ids; a shareId that is not an id falls through to userId.
    if (const sys::Value* id = sys::find(properties, key); id && isId(*id)) return *id;
  }
  return sys::Value();
}

}  // namespace

ui::ViewControllerPtr MemberPages::create(const sys::Value& memberId) {
  if (!isId(memberId)) return nullptr;
  if (isOwn(memberId)) {
    auto page = std::make_shared<HomePageController>();
    page->setUserId(memberId);
    return page;
  }
  auto page = std::make_shared<ProfileViewController>();
  page->setShareId(memberId);
  return page;
}

ScreenRegistry::Factory MemberPages::homePageFactory() {
  return [](const sys::Value& properties) -> ui::ViewControllerPtr {
    const sys::Value member = memberOf(properties);
    // Without any id the home-page factory still opens a HomePageController, with no member id
    // set.
    if (member.is_null()) return std::make_shared<HomePageController>();
    return create(member);
  };
}

ScreenRegistry::Factory MemberPages::profileFactory() {
  return [](const sys::Value& properties) -> ui::ViewControllerPtr {
    return create(memberOf(properties));
  };
}

bool MemberPages::open(const ui::View& from, const sys::Value& memberId) {
  auto holder = from.viewController();
  auto navigation = holder ? holder->navigationController() : nullptr;
  // Without a navigation controller, no page is created or pushed.
  if (!navigation) return false;
  auto page = create(memberId);
  if (!page) {
    sys::Log::write("no member page without a member id");
    return false;
  }
  navigation->pushViewController(page, true);
  return true;
}

std::string MemberPages::homePageLink() {
  const auto own = sys::UserDefaults::standard().objectForKey("userId").value_or(sys::Value());
  // The stored id, or null when there is none, is turned into the query value by describe.
  return sys::URLBuilder(sys::Settings::current().webServer)
      .path("/myhomepage")
      .query("userId", sys::describe(own))
      .str();
}

}  // namespace haldren
