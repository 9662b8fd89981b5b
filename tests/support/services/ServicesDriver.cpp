/*
 * Runs each services action through one shared ActionLog, whose fail() keeps the reason that
 * servicesError() returns.
 */
#include "support/services/ServicesDriver.h"

#include "support/ui/DriverAction.h"

namespace ui::testing {

namespace {
detail::ActionLog& serviceActions() {
  static detail::ActionLog log;
  return log;
}
}  // namespace

bool answerSms(services::MessageComposeResult result) {
  return serviceActions().act([&] {
    std::string why;
    // The composer's own reason, written into why, becomes the failure reason.
    if (services::MessageComposeViewController::answerShowing(result, &why)) return true;
    return serviceActions().fail(why);
  });
}

bool answerAddressBookAccess(services::LocalAddressBook& book, bool granted) {
  return serviceActions().act([&] {
    if (book.answerAccess(granted)) return true;
    return serviceActions().fail("no address-book permission request is waiting");
  });
}

std::string servicesError() {
  return serviceActions().error();
}

}  // namespace ui::testing
