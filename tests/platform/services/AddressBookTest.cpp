/*
 * Tests the local address book installed as the service's book. A request for access waits on one
 * alert, its answer reaches callers in a later turn of the main loop, and a refusal is kept so no
 * second prompt appears. Before each test the fixture resets the UI driver and installs a fresh
 * book with two people. The last test reads a book from a file seeded from the sample contacts and
 * checks that the access answer is written back to that file.
 */
#include <filesystem>
#include <memory>
#include <optional>

#include "ServicesFixture.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Settings.h"
#include "platform/services/AddressBook.h"
#include "support/services/ServicesDriver.h"
#include "support/ui/Driver.h"

namespace {

using services::AddressBookAuthorization;
using services::AddressBookPerson;
using services::LocalAddressBook;
namespace fs = std::filesystem;

class AddressBookTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The UI is reset first so no alert from an earlier test is on screen when the new book
    // prompts.
    ui::testing::reset();
    book = services::AddressBook::installLocal();
    book->setPeople(
        {{"三", "张", "张三", {"138-0013-8000"}}, {"bob", {}, "bob", {"+86 139 0000 0000"}}});
  }
  // The answer a request got, once it has run.
  std::shared_ptr<std::optional<bool>> request() {
    // Shared so the callback can still write after request() returns. An empty optional means no
    // answer has run yet.
    auto answer = std::make_shared<std::optional<bool>>();
    services::AddressBook::create()->requestAccess([answer](bool granted) { *answer = granted; });
    return answer;
  }
  std::shared_ptr<LocalAddressBook> book;
};

TEST_F(AddressBookTest, AnAnswerGivenLaterReachesTheRequestOnTheMainLoop) {
  auto answer = request();
  ui::testing::settle();
  // Until access is answered, the book reports no people even though two were set.
  EXPECT_FALSE(answer->has_value());  // the member has not answered
  EXPECT_TRUE(ui::testing::isShown(LocalAddressBook::alertTitle()));
  EXPECT_EQ(book->personCount(), 0);
  EXPECT_TRUE(book->copyAllPeople().empty());

  ui::testing::advance(30);  // any time later
  // answerAccess returns true because a prompt was waiting. The callback is only queued, so it
  // runs on the next settle.
  EXPECT_TRUE(book->answerAccess(true));
  EXPECT_FALSE(answer->has_value());  // never inside the answer itself
  ui::testing::settle();
  ASSERT_TRUE(answer->has_value());
  EXPECT_TRUE(**answer);
  EXPECT_TRUE(ui::testing::alerts().empty());
  EXPECT_EQ(book->authorizationStatus(), AddressBookAuthorization::Authorized);
  ASSERT_EQ(book->personCount(), 2);
  EXPECT_EQ(book->copyAllPeople()[1].phoneNumbers, std::vector<std::string>{"+86 139 0000 0000"});
}

TEST_F(AddressBookTest, ARefusalOnThePromptIsKeptAndLeavesTheBookClosed) {
  auto first = request();
  // Both requests wait on the same prompt: one alert, one tap, and both answered false.
  auto second = request();  // both wait for the one prompt
  ASSERT_EQ(ui::testing::alerts().size(), 1u);
  ASSERT_TRUE(ui::testing::tapAlertButton(LocalAddressBook::refuseButton()));
  ASSERT_TRUE(first->has_value() && second->has_value());
  EXPECT_FALSE(**first);
  EXPECT_FALSE(**second);
  EXPECT_EQ(book->authorizationStatus(), AddressBookAuthorization::Denied);
  EXPECT_EQ(book->personCount(), 0);

  // Once Denied is stored, a request shows no alert and gets false only in a later turn.
  auto later = request();  // no prompt again: the stored answer, in a later turn
  EXPECT_FALSE(later->has_value());
  ui::testing::settle();
  EXPECT_TRUE(ui::testing::alerts().empty());
  ASSERT_TRUE(later->has_value());
  EXPECT_FALSE(**later);
  // With nothing pending, the driver's answer finds no prompt and returns false.
  EXPECT_FALSE(ui::testing::answerAddressBookAccess(*book, true));
}

TEST_F(AddressBookTest, TheHomeBookStartsFromTheSampleAndKeepsTheAnswer) {
  const fs::path home = sys::AppHome::setTemporary();
  const fs::path config = fs::path(HALDREN_SOURCE_DIR) / "config";
  const auto settings = sys::Settings::load(config / "haldren.json");
  EXPECT_EQ(fs::path(settings.addressBookFile), config / "contacts.json");

  // The home file does not exist yet, so the book starts from the sample file named in the
  // settings, with its answer NotDetermined.
  auto device = LocalAddressBook::fromFile(home / "AddressBook.json", settings.addressBookFile);
  EXPECT_EQ(device->authorizationStatus(), AddressBookAuthorization::NotDetermined);
  const auto& people = device->people();
  EXPECT_GE(people.size(), 12u);
  auto has = [&](const std::function<bool(const AddressBookPerson&)>& pred) {
    return std::any_of(people.begin(), people.end(), pred);
  };
  EXPECT_TRUE(has([](auto& p) { return p.compositeName == "张三"; }));
  // The sample holds at least 12 people, among them one with no name fields at all and one with
  // several numbers.
  EXPECT_TRUE(has([](auto& p) { return !p.firstName && !p.lastName && !p.compositeName; }));
  EXPECT_TRUE(
      has([](auto& p) { return p.phoneNumbers == std::vector<std::string>{"+86 139 0000 0000"}; }));
  EXPECT_TRUE(has([](auto& p) { return p.phoneNumbers.size() > 1; }));

  // requestAccess gets an empty callback here. The test needs only the stored answer, which the
  // reload through `again` reads back with no sample given.
  device->requestAccess({});
  EXPECT_TRUE(ui::testing::answerAddressBookAccess(*device, true));
  auto again = LocalAddressBook::fromFile(home / "AddressBook.json", {});
  EXPECT_EQ(again->authorizationStatus(), AddressBookAuthorization::Authorized);
  EXPECT_EQ(again->people(), people);
}

}  // namespace
