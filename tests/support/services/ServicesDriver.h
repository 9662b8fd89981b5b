#pragma once
// Driver actions for the phone services that show their own screens: the SMS
// composer and the address-book permission. Like the screen driver
// (support/ui/Driver.h), each action runs as one loop turn, then its posted
// work and a layout pass; an action that cannot happen returns false with the
// reason in servicesError().
//
//   answerSms(services::MessageComposeResult::Sent);   // the member taps send
//   answerAddressBookAccess(*book, false);              // taps "不允许"
#include <string>

#include "platform/services/LocalAddressBook.h"
#include "platform/services/MessageComposeViewController.h"

namespace ui::testing {

// Answers the SMS composer on screen.
bool answerSms(services::MessageComposeResult result);
// The member answers the permission the book is waiting for.
bool answerAddressBookAccess(services::LocalAddressBook& book, bool granted);

std::string servicesError();

}  // namespace ui::testing
