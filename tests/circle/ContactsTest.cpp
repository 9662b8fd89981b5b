// The contacts screen: reading the address book without waiting for it,
// the upload, download and acknowledgement, the sections, the registered
// contacts' store and follow toggles, and the SMS invitation.
#include <gtest/gtest.h>

#include "MemberFixture.h"
#include "circle/AddressBookCell.h"
#include "circle/AddressBookUserCell.h"
#include "circle/AddressBookViewController.h"
#include "circle/RegisteredContactsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/MessageComposeViewController.h"
#include "support/services/ServicesDriver.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::AddressBookViewController;
using haldren::RegisteredContactsStore;
using services::AddressBookAuthorization;
using services::AddressBookPerson;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// An empty optional stands for a contact without a name, which the screen lists and uploads as 暂无.
AddressBookPerson person(const std::optional<std::string>& name, std::vector<std::string> numbers) {
  AddressBookPerson p;
  p.compositeName = name;
  p.phoneNumbers = std::move(numbers);
  return p;
}

sys::Value registered(long long listId, long long contactId, const std::string& name,
                      int isSubscribe) {
  // mobileNbr is "1390000" followed by the contact id, so 10002 gives 139000010002.
  return {{"listId", listId},
          {"contactId", contactId},
          {"mobileNbr", "1390000" + std::to_string(contactId)},
          {"name", name},
          {"isSubscribe", isSubscribe}};
}

class ContactsTest : public circletest::MemberFixture {
 protected:
  void SetUp() override {
    MemberFixture::SetUp();
    services::MessageComposeViewController::resetDevice();
  }
  std::shared_ptr<AddressBookViewController> openContacts() {
    auto screen = open(std::make_shared<AddressBookViewController>());
    return screen;
  }
  // Until the chain has run (download answered, feedback sent when due).
  bool downloaded() {
    // The first wait ends once the download request is sent; the second drains once and returns
    // true, so answers queued by then are handled before the test goes on.
    return waitFor([&] { return !sent("downloadContacts").empty(); }) && waitFor([&] {
             drain();
             return true;
           });
  }
  static std::vector<std::string> names(const AddressBookViewController& screen,
                                        const std::string& key) {
    std::vector<std::string> out;
    for (const auto& pair : screen.contractsDic().at(key)) out.push_back(pair.first);
    return out;
  }
};

TEST_F(ContactsTest, FirstVisitUploadsDownloadsAndAcknowledges) {
  // Numbers with dashes, spaces and +86; the upload keys them by the cleaned 11-digit numbers.
  addressBook().setPeople(
      {person("张三", {"138-0013-8000"}), person("bob", {"+86 139 0000 0000"})});
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  // The download names two registered members with listIds 31 and 7, which come back in that order
  // as "31,7" in the acknowledgement.
  server().script("downloadContacts",
                  ScriptedAnswer::enciphered({{{"returnCode", 0}},
                                              registered(31, 10002, "李娜", 1),
                                              registered(7, 10003, "Alice Wong", 0)}));
  auto screen = openContacts();
  ASSERT_TRUE(waitFor([&] { return !sent("feedbackContacts").empty(); }));
  drain();

  const auto upload = sent("uploadContacts").at(0);
  EXPECT_EQ(upload.value("token", ""), "tok-10001");
  EXPECT_EQ(upload.value("userId", 0), 10001);
  const auto contact = sys::Value::parse(upload.value("contact", "{}"));
  // Names are sent percent-escaped as UTF-8, ASCII names unchanged.
  EXPECT_EQ(contact, (sys::Value{{"13900000000", "bob"}, {"13800138000", "%E5%BC%A0%E4%B8%89"}}));
  EXPECT_NE(upload.value("contact", "").find('\n'), std::string::npos);  // indented
  EXPECT_EQ(sent("downloadContacts").at(0),
            (sys::Value{{"token", "tok-10001"}, {"userId", 10001}}));
  EXPECT_EQ(sent("feedbackContacts").at(0),
            (sys::Value{{"token", "tok-10001"}, {"userId", 10001}, {"listId", "31,7"}}));
  // Upload, then download, then acknowledgement, strictly chained.
  EXPECT_EQ(since(),
            (std::vector<std::string>{"uploadContacts", "downloadContacts", "feedbackContacts"}));

  EXPECT_EQ(names(*screen, "Z"), std::vector<std::string>{"张三"});
  EXPECT_EQ(names(*screen, "B"), std::vector<std::string>{"bob"});
  // The uploaded numbers are remembered under a key holding the member's id.
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("uploadedContacts:10001"),
            (sys::Value{"13800138000", "13900000000"}));
  EXPECT_EQ(screen->downloadContractArray().size(), 2u);
  // A registered member shows by his ID, and the indicator has stopped once the download's answer
  // is applied.
  EXPECT_TRUE(drive::isShown("TessaroID:10002"));
  EXPECT_FALSE(screen->indicator()->isAnimating());
  // The rows were stored for this member; the log names no one.
  EXPECT_EQ(RegisteredContactsStore::openStoreMedia()->queryData(10001).size(), 2u);
  for (const auto& line : sys::Log::lines()) {
    EXPECT_EQ(line.find("李娜"), std::string::npos) << line;
    EXPECT_EQ(line.find("13800138000"), std::string::npos) << line;
  }
}

TEST_F(ContactsTest, ThePermissionIsAwaitedWithoutBlockingAndARefusalUploadsNothing) {
  {
    // A row stored earlier for 10001, in its own scope so this handle is gone before the screen
    // opens the store.
    auto store = RegisteredContactsStore::openStoreMedia();
    store->addData(10001, registered(1, 10004, "王伟", 0));
  }
  addressBook().setPeople({person("张三", {"13800138000"})});
  // returnCode 5 makes the download a refusal, which raises an alert.
  server().script("downloadContacts", ScriptedAnswer::enciphered({{{"returnCode", 5}}}));
  auto screen = openContacts();
  // The stored member shows while the permission alert waits.
  EXPECT_EQ(screen->downloadContractArray().size(), 1u);
  EXPECT_TRUE(drive::isShown("TessaroID:10004"));
  EXPECT_TRUE(sent("uploadContacts").empty());
  // Refusing the address book still runs the chain: an empty contact object is uploaded and an
  // empty list is remembered for 10001.
  ASSERT_TRUE(drive::tapAlertButton("不允许")) << drive::lastError();
  ASSERT_TRUE(waitFor([&] { return !sent("downloadContacts").empty(); }));
  ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));  // the download's refusal
  EXPECT_EQ(sys::Value::parse(sent("uploadContacts").at(0).value("contact", "")),
            sys::Value::object());
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("uploadedContacts:10001"),
            sys::Value::array());
  // A refused download keeps the stored rows and acknowledges nothing.
  EXPECT_EQ(screen->downloadContractArray().size(), 1u);
  EXPECT_TRUE(sent("feedbackContacts").empty());
}

TEST_F(ContactsTest, NumbersNamesAndVisitsDecideWhatIsListedAndUploaded) {
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  // Two contacts share a name with different numbers; one has no name; 110 and 123456 are too
  // short to list; the last has no number. 10086 is listed.
  addressBook().setPeople({person("王伟", {"137-1234-5678"}), person("王伟", {"186 0000 0004"}),
                           person(std::nullopt, {"13655554444"}), person("报警", {"110"}),
                           person("总机", {"123456"}), person("中国移动", {"10086"}),
                           person("无号", {})});
  auto screen = openContacts();
  ASSERT_TRUE(downloaded());
  auto contact = sys::Value::parse(sent("uploadContacts").at(0).value("contact", "{}"));
  // By number: both 王伟 go; the nameless one is "暂无"; 3- and 6-character
  // numbers are neither listed nor uploaded.
  const std::string wang = sys::addingPercentEscapes("王伟");
  // (In the order of the walk, from the last contact to the first.)
  EXPECT_EQ(contact, (sys::Value{{"10086", sys::addingPercentEscapes("中国移动")},
                                 {"13655554444", sys::addingPercentEscapes("暂无")},
                                 {"18600000004", wang},
                                 {"13712345678", wang}}));
  // Both 王伟 listed, in the reverse of the book's order; 暂无 under "Z".
  EXPECT_EQ(screen->contractsDic().at("W").size(), 2u);
  EXPECT_EQ(screen->contractsDic().at("W")[0].second, "18600000004");
  EXPECT_EQ(names(*screen, "Z"), (std::vector<std::string>{"中国移动", "暂无"}));
  EXPECT_TRUE(screen->contractsDic().at("B").empty());

  // A later visit uploads the contacts not uploaded yet, wherever they were
  // added: one at the start, one at the end (and 112 is no number to list).
  sys::RunLoop::main().turn([&] { showingNavigation()->popViewController(false); });
  drain();
  auto people = addressBook().people();
  // New contacts go in at both ends of the book; the second upload carries only numbers not
  // uploaded before.
  people.insert(people.begin(), person("Zed", {"13322223333"}));
  people.push_back(person("Ann", {"112"}));
  people.push_back(person("Émile", {"13511112222"}));
  addressBook().setPeople(people);
  const auto uploadsBefore = sent("uploadContacts").size();
  auto again = std::make_shared<AddressBookViewController>();
  pushScreen(again);
  ASSERT_TRUE(waitFor([&] { return sent("uploadContacts").size() == uploadsBefore + 1; }));
  contact = sys::Value::parse(sent("uploadContacts").back().value("contact", "{}"));
  // Émile escapes as %C3%89mile, the UTF-8 bytes of É, and lists under 其它.
  EXPECT_EQ(contact, (sys::Value{{"13511112222", "%C3%89mile"}, {"13322223333", "Zed"}}));
  EXPECT_EQ(names(*again, "其它"), std::vector<std::string>{"Émile"});
  EXPECT_TRUE(again->contractsDic().at("A").empty());  // 112 is not listed
  // Six contacts are listed, old and new (two 王伟, the nameless one, 10086, Zed, Émile), although
  // only two were uploaded.
  EXPECT_EQ(again->userSource().size(), 6u);
}

TEST_F(ContactsTest, SectionKeysByFirstLetter) {
  // Latin names key by their capital and Chinese names by a Latin initial; digits, accented or
  // Greek letters and the empty name go to 其它.
  const std::pair<const char*, const char*> cases[] = {
      {"alice", "A"},    {"Bob", "B"}, {"张三", "Z"},     {"一二", "Y"}, {"7号店", "其它"},
      {"Émile", "其它"}, {"", "其它"}, {"Ωmega", "其它"}, {"龥", "Y"},
  };
  for (const auto& [name, key] : cases) {
    EXPECT_EQ(AddressBookViewController::sectionKey(name), key) << name;
  }
  // IsChinese takes 一 and 鿿, the ends of the main CJK block, and refuses 〇, which lies outside it.
  EXPECT_TRUE(AddressBookViewController::IsChinese("一"));
  EXPECT_TRUE(AddressBookViewController::IsChinese("鿿"));
  EXPECT_FALSE(AddressBookViewController::IsChinese("〇"));
  // cleanNumber drops the +86 prefix, spaces and dashes.
  EXPECT_EQ(AddressBookViewController::cleanNumber("+86 139-0000 0000"), "13900000000");
}

TEST_F(ContactsTest, StoredRowsBelongToTheirMember) {
  auto store = RegisteredContactsStore::openStoreMedia();
  // Records are kept per owner and contact id: the second add for 10001 and 77 replaces the first,
  // while 10002 keeps a record of its own.
  store->addData(10001, registered(1, 77, "A", 0));
  store->addData(10001, registered(2, 77, "A2", 1));  // the same member again: updated
  store->addData(10002, registered(3, 77, "B", 0));
  const auto a = store->queryData(10001);
  ASSERT_EQ(a.size(), 1u);
  // queryData returns contactId, mobileNbr, name and isSubscribe; the listId is not part of it.
  EXPECT_EQ(
      a[0],
      (sys::Value{
          {"contactId", 77}, {"mobileNbr", "139000077"}, {"name", "A2"}, {"isSubscribe", 1}}));
  EXPECT_EQ(store->queryData(10002)[0].value("name", ""), "B");
  EXPECT_TRUE(store->queryData(10003).empty());
  // A follow state written for member 10002 leaves 10001's row alone.
  EXPECT_TRUE(store->updateData(10002, 1, 77));
  EXPECT_FALSE(store->updateData(10002, 1, 78));
  EXPECT_EQ(RegisteredContactsStore::openStoreMedia()->queryData(10001)[0].value("isSubscribe", 0),
            1);
  EXPECT_EQ(RegisteredContactsStore::openStoreMedia()->queryData(10002)[0].value("isSubscribe", 0),
            1);
}

TEST_F(ContactsTest, FollowToggleChangesOnlyWhenTheServerTakesIt) {
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  server().setAnswer(
      "downloadContacts",
      ScriptedAnswer::enciphered({{{"returnCode", 0}}, registered(9, 10002, "李娜", 0)}));
  // The first subscribe is answered with returnCode 4, a refusal: the button stays unselected and
  // the store keeps 0. The second tap succeeds.
  server().script("subscribeUser", ScriptedAnswer::enciphered({{{"returnCode", 4}}}));
  auto screen = openContacts();
  ASSERT_TRUE(waitFor([&] { return !sent("feedbackContacts").empty(); }));
  drain();
  auto cell = std::dynamic_pointer_cast<haldren::AddressBookCell>(
      drive::showRow(screen->tableView(), {0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(backgroundOf(*cell->attentionBtn()), "未关注.png");

  ASSERT_TRUE(drive::tap(cell->attentionBtn()));
  ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
  EXPECT_FALSE(cell->attentionBtn()->isSelected());
  EXPECT_EQ(sent("subscribeUser").at(0).value("shareUserId", 0), 10002);
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  auto store = RegisteredContactsStore::openStoreMedia();
  EXPECT_EQ(store->queryData(10001)[0].value("isSubscribe", -1), 0);

  ASSERT_TRUE(drive::tap(cell->attentionBtn()));
  ASSERT_TRUE(waitFor([&] { return cell->attentionBtn()->isSelected(); }));
  EXPECT_EQ(backgroundOf(*cell->attentionBtn()), "已关注.png");
  EXPECT_EQ(screen->downloadContractArray()[0].value("isSubscribe", -1), 1);
  EXPECT_EQ(store->queryData(10001)[0].value("isSubscribe", -1), 1);
  // The row's record keeps the state: a new cell for it shows it too.
  screen->tableView()->reloadData();
  auto again = std::dynamic_pointer_cast<haldren::AddressBookCell>(
      drive::showRow(screen->tableView(), {0, 0}));
  again->layoutIfNeeded();
  EXPECT_TRUE(again->attentionBtn()->isSelected());
}

// The member's own number among his contacts lists him among the members,
// without a follow toggle: he does not follow himself. The others' rows keep
// theirs.
TEST_F(ContactsTest, TheMembersOwnRowOffersNoFollow) {
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  server().setAnswer(
      "downloadContacts",
      ScriptedAnswer::enciphered(
          {{{"returnCode", 0}}, registered(8, 10001, "我", 0), registered(9, 10002, "李娜", 0)}));
  auto screen = openContacts();
  ASSERT_TRUE(waitFor([&] { return !sent("feedbackContacts").empty(); }));
  drain();
  auto row = [&](long index) {
    return std::dynamic_pointer_cast<haldren::AddressBookCell>(
        drive::showRow(screen->tableView(), {0, index}));
  };
  auto own = row(0);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->numlab()->text(), "我");
  // The member's own row has no follow button on screen, and tapping it fails; once the answers
  // settle, no subscribe has gone out.
  EXPECT_FALSE(own->attentionBtn()->isVisibleOnScreen());
  EXPECT_FALSE(drive::tap(own->attentionBtn()));
  ASSERT_TRUE(waitForAnswers());
  EXPECT_TRUE(sent("subscribeUser").empty());

  auto other = row(1);
  ASSERT_TRUE(other);
  ASSERT_TRUE(drive::tap(other->attentionBtn())) << drive::lastError();
  ASSERT_TRUE(waitFor([&] { return sent("subscribeUser").size() == 1; }));
  EXPECT_EQ(sent("subscribeUser").at(0).value("shareUserId", 0), 10002);
}

TEST_F(ContactsTest, InvitationOpensTheComposerAndShowsTheResult) {
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  addressBook().setPeople({person("bob", {"+86 139 0000 0000"})});
  auto screen = openContacts();
  ASSERT_TRUE(downloaded());
  // Section 2 holds contacts who are not members, each with an invitation button.
  auto cell = std::dynamic_pointer_cast<haldren::AddressBookUserCell>(
      drive::showRow(screen->tableView(), {2, 0}));
  ASSERT_TRUE(cell) << screenText();
  ASSERT_TRUE(drive::tap(cell->invitationBtn())) << drive::lastError();
  auto composer = services::MessageComposeViewController::showing();
  ASSERT_TRUE(composer) << screenText();
  EXPECT_EQ(composer->recipients(), std::vector<std::string>{"13900000000"});
  // The body ends with the web server's homepage link for the logged-in member 10001.
  EXPECT_EQ(composer->body(),
            std::string("投资就是跟对人，圈子对了，事就成了，我们都在Haldren投资圈，欢迎你也来,") +
                settings().webServer + "/myhomepage?userId=10001");
  EXPECT_EQ(composer->topViewController()->navigationItem()->title(), "Tessaro-理财端");

  // After a sent result the composer is dismissed and the tip slides in to center y 25 within 0.6
  // seconds, then back out to -20 2 seconds later.
  ASSERT_TRUE(drive::answerSms(services::MessageComposeResult::Sent)) << drive::servicesError();
  EXPECT_EQ(screen->tipLabel()->text(), "发送成功");
  EXPECT_TRUE(drive::presented().empty());
  drive::advance(0.6);
  EXPECT_DOUBLE_EQ(screen->tipLabel()->center().y, 25);
  drive::advance(2.0);
  EXPECT_DOUBLE_EQ(screen->tipLabel()->center().y, -20);

  ASSERT_TRUE(drive::tap(cell->invitationBtn()));
  ASSERT_TRUE(drive::answerSms(services::MessageComposeResult::Cancelled));
  EXPECT_EQ(screen->tipLabel()->text(), "发送取消");

  // When the device cannot send texts, an alert shows and no composer is presented.
  services::MessageComposeViewController::setCanSendText(false);
  ASSERT_TRUE(drive::tap(cell->invitationBtn()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->title(), "提示信息");
  EXPECT_EQ(alerts()[0]->message(), "该设备不支持短信功能");
  EXPECT_TRUE(drive::presented().empty());
}

TEST_F(ContactsTest, APushOfType1WhileTheScreenIsOpenPushesNothing) {
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  auto screen = openContacts();
  ASSERT_TRUE(downloaded());
  const auto depth = showingNavigation()->viewControllers().size();
  // An opened message of type 1, as the shell posts it.
  sys::RunLoop::main().turn([&] {
    // A type-1 notification is posted on the main run loop; the stack's depth and its top screen
    // must not change.
    app()->sendNotification({{"aps", {{"alert", "好友"}}}, {"type", 1}});
  });
  drain();
  EXPECT_EQ(showingNavigation()->viewControllers().size(), depth);
  EXPECT_EQ(topScreen(), screen);
}

}  // namespace

namespace {

class ContactsVisitTest : public ContactsTest {
 protected:
  // Opens the contacts screen and waits for its chain; returns the upload.
  sys::Value visit() {
    // The number of uploads so far also tells the first visit apart: that one opens the client's
    // screen, and later ones push onto it.
    const auto before = sent("uploadContacts").size();
    auto screen = std::make_shared<AddressBookViewController>();
    if (before == 0) {
      open(screen);
    } else {
      pushScreen(screen);
    }
    EXPECT_TRUE(waitFor([&] { return sent("uploadContacts").size() == before + 1; }));
    EXPECT_TRUE(waitFor([&] { return sent("downloadContacts").size() == before + 1; }));
    // The indicator stops once the download's answer is applied.
    EXPECT_TRUE(waitFor([&] { return !screen->indicator()->isAnimating(); }));
    drain();
    last_ = screen;
    // Back to the root after each visit, so the next push starts from the same stack.
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
    return sys::Value::parse(sent("uploadContacts").back().value("contact", "{}"));
  }
  std::shared_ptr<AddressBookViewController> last_;
};

// What was uploaded is kept per member, and only once the server took it:
// an upload that failed goes again, and another member on the same phone
// uploads his own book whole.
TEST_F(ContactsVisitTest, UploadsAreRememberedPerMemberOnlyWhenTaken) {
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  addressBook().setPeople({person("bob", {"13900000000"}), person("ann", {"13700000009"})});
  const sys::Value whole = {{"13700000009", "ann"}, {"13900000000", "bob"}};
  // The first upload is refused with returnCode 16, so nothing is remembered and the next visit
  // uploads the whole book again.
  server().script("uploadContacts", ScriptedAnswer::enciphered({{{"returnCode", 16}}}));
  EXPECT_EQ(visit(), whole);
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_FALSE(sys::UserDefaults::standard().contains("uploadedContacts:10001"));
  EXPECT_EQ(visit(), whole) << "the refused upload goes again";
  EXPECT_EQ(visit(), sys::Value::object()) << "nothing new";
  EXPECT_EQ(last_->userSource().size(), 2u) << "listed all the same";

  // After 10002 logs in, nothing is remembered under his key, so the whole book goes again.
  logIn("tok-10002", 10002, "13900000002");
  EXPECT_EQ(visit(), whole) << "another member's first visit";
  EXPECT_EQ(sent("uploadContacts").back().value("userId", 0), 10002);
}

// A contact who is a member is listed once, among the members with his
// follow toggle, and is not also offered an invitation.
TEST_F(ContactsVisitTest, ARegisteredContactIsNotInvited) {
  addressBook().setAuthorization(AddressBookAuthorization::Authorized);
  // 李娜's number without dashes is the member's mobileNbr 139000010002, so she is listed only among
  // members.
  addressBook().setPeople({person("李娜", {"139-0000-10002"}), person("bob", {"13900000000"})});
  server().setAnswer(
      "downloadContacts",
      ScriptedAnswer::enciphered({{{"returnCode", 0}}, registered(9, 10002, "李娜", 0)}));
  visit();
  ASSERT_EQ(last_->downloadContractArray().size(), 1u);
  EXPECT_TRUE(last_->contractsDic().at("L").empty());
  EXPECT_EQ(names(*last_, "B"), std::vector<std::string>{"bob"});

  // Stored from that visit, the member is left out from the start of the next.
  server().setAnswer("downloadContacts", ScriptedAnswer::enciphered({{{"returnCode", 7}}}));
  visit();
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(last_->downloadContractArray().size(), 1u);
  EXPECT_TRUE(last_->contractsDic().at("L").empty());
}

// The store holds one record per owner and member, whatever writes it.
TEST_F(ContactsVisitTest, TheStoreRefusesASecondRecordOfOneMember) {
  auto store = RegisteredContactsStore::openStoreMedia();
  store->addData(10001, registered(1, 77, "A", 0));
  // A raw insert of a second record for owner 10001 and user 77 fails to save with a UNIQUE error,
  // and the stored count stays at one.
  auto duplicate = store->context().insert("User");
  duplicate->setValue("ownerId", 10001);
  duplicate->setValue("userId", 77);
  std::string error;
  EXPECT_FALSE(store->context().save(&error));
  EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
  EXPECT_EQ(RegisteredContactsStore::openStoreMedia()->queryData(10001).size(), 1u);
  // Another owner's record of the same member is his own.
  auto other = RegisteredContactsStore::openStoreMedia();
  other->addData(10002, registered(2, 77, "B", 0));
  EXPECT_EQ(RegisteredContactsStore::openStoreMedia()->queryData(10002).size(), 1u);
}

}  // namespace
