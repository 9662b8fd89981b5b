/*
 * Drives the contacts screen in stages. It shows stored members and builds the table first; then,
 * only for a logged-in member, it requests address-book access, reads each person's name and last
 * number, cleans and filters the numbers, uploads those not uploaded yet, downloads the registered
 * members, stores and acknowledges them, and regroups the other contacts into lettered sections.
 * State flows from dataSource_ to userSource_ and dictionary_, then to downloadContractArray_ and
 * contractsDic_. The table reads only downloadContractArray_ (section 0) and contractsDic_ through
 * keyArray_. Network callbacks capture a shared pointer to the screen, so it stays alive until
 * they run.
 */
#include "circle/AddressBookViewController.h"

#include <set>

#include "circle/AddressBookCell.h"
#include "circle/AddressBookUserCell.h"
#include "circle/CircleSupport.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Transliteration.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/start/AppDelegate.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {

// Erases every occurrence, scanning on from the point where the last one was cut.
std::string replacedAll(std::string text, const std::string& what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
  return text;
}

// The name of a person: the composite name, else "first last", else the
// first name alone (which may be missing).
std::optional<std::string> nameOf(const services::AddressBookPerson& person) {
  if (person.compositeName) return person.compositeName;
  // With a last name but no first name, the result is a space followed by the last name.
  if (person.lastName) return person.firstName.value_or("") + " " + *person.lastName;
  return person.firstName;
}

}  // namespace

AddressBookViewController::AddressBookViewController() {
  setHidesBottomBarWhenPushed(true);
}

AddressBookViewController::~AddressBookViewController() {
  sys::UserDefaults::standard().setString(kShowControllerKey, "");
}

std::int64_t AddressBookViewController::owner() const {
  // viewDidLoad treats 0 as no logged-in member.
  return sys::integerValue(CircleSupport::userId());
}

void AddressBookViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("通讯录");
  openStoreMedia();
  // Loaded before the table is created, so the table's first load already has section 0's rows.
  downloadContractArray_ = queryData();
  // createTableView also fills keyArray_, which numberOfSections and every section lookup depend
  // on.
  createTableView();
  // The address book goes to the server as the logged-in member's: without
  // one, it is neither read nor sent.
  if (AppDelegate::shared()->isLogin() && owner() != 0) {
    address();
  } else {
    sys::Log::write("contacts: no member is logged in");
  }
  sys::UserDefaults::standard().setString(kShowControllerKey, "AddressBookViewController");
}

void AddressBookViewController::openStoreMedia() {
  context_ = RegisteredContactsStore::openStoreMedia();
}

sys::Value AddressBookViewController::queryData() {
  return context_->queryData(owner());
}

void AddressBookViewController::addData(const sys::Value& row) {
  context_->addData(owner(), row);
}

void AddressBookViewController::createTableView() {
  const auto screen = ui::Screen::main().bounds();
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  indicator_->setFrame({view()->frame().width() / 2 - 20, screen.height() / 2 - 80, 80, 80});
  indicator_->setBackgroundColor(ui::Color::black());
  indicator_->setCornerRadius(5);
  indicator_->setAlpha(0.8);
  tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width(), screen.height() - 64),
                                               ui::TableViewStyle::Grouped);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->registerCellFactory(AddressBookCell::kIdentifier,
                                  [] { return std::make_shared<AddressBookCell>(); });
  tableView_->registerCellFactory(AddressBookUserCell::kIdentifier,
                                  [] { return std::make_shared<AddressBookUserCell>(); });
  view()->addSubview(tableView_);
  view()->addSubview(indicator_);
  // The banner starts at y -40, fully above the view; AddressBookUserCell::createAnimation slides
  // it in and out.
  tipLabel_ = std::make_shared<ui::Label>(ui::Rect(20, -40, screen.width() - 40, 40));
  tipLabel_->setBackgroundColor(ui::Color::black());
  tipLabel_->setTextColor(ui::Color::whiteColor());
  tipLabel_->setTextAlignment(ui::TextAlignment::Center);
  tipLabel_->setText("发送成功");
  tipLabel_->setAlpha(0.5);
  tipLabel_->setCornerRadius(5);
  view()->addSubview(tipLabel_);
  // Section 0 has the empty key and holds the registered members; sections 1 to 26 are "A" to "Z"
  // and section 27 is kOtherKey, 28 in all.
  keyArray_ = {""};
  for (char letter = 'A'; letter <= 'Z'; ++letter) keyArray_.emplace_back(1, letter);
  keyArray_.push_back(kOtherKey);
}

void AddressBookViewController::address() {
  // Cleared here and again in readPeople, so the list is rebuilt from scratch when the answer
  // arrives.
  dataSource_.clear();
  addressBooks_ = services::AddressBook::create();
  // The answer may come much later: the screen carries on then, if it is
  // still there.
  addressBooks_->requestAccess(
      ui::whileAlive(this, ui::keepAlive, [this](bool granted) { readPeople(granted); }));
}

// readPeople runs on a refusal too, so the screen still uploads an empty set and downloads the
// members.
void AddressBookViewController::readPeople(bool granted) {
  dataSource_.clear();
  if (granted) {
    // On a refusal dataSource_ stays empty and getAdressBook runs with no contacts.
    for (const auto& person : addressBooks_->copyAllPeople()) {
      Model model;
      model.name = nameOf(person);
      if (!person.phoneNumbers.empty()) model.tel = person.phoneNumbers.back();
      dataSource_.push_back(std::move(model));
    }
  }
  getAdressBook();
}

std::string AddressBookViewController::uploadedKey() const {
  return std::string(kUploadedKeyPrefix) + std::to_string(owner());
}

std::set<std::string> AddressBookViewController::uploadedNumbers() const {
  std::set<std::string> numbers;
  // A stored value that is not an array, and any non-string entry, is ignored, so a bad value acts
  // as an empty set.
  const auto stored = sys::UserDefaults::standard().objectForKey(uploadedKey());
  if (stored && stored->is_array()) {
    for (const auto& number : *stored) {
      if (number.is_string()) numbers.insert(number.get<std::string>());
    }
  }
  return numbers;
}

void AddressBookViewController::rememberUploaded(const sys::Value& upload) {
  std::set<std::string> numbers = uploadedNumbers();
  // The new numbers are merged with the earlier uploads rather than replacing them; the set also
  // sorts them and drops duplicates before storing.
  for (const auto& [number, name] : upload.items()) numbers.insert(number);
  sys::Value list = sys::Value::array();
  for (const auto& number : numbers) list.push_back(number);
  sys::UserDefaults::standard().setObject(uploadedKey(), list);
}

void AddressBookViewController::getAdressBook() {
  // What this member has uploaded from this phone, by number: only contacts
  // not among them go, wherever they stand in the address book.
  const std::set<std::string> uploaded = uploadedNumbers();
  userSource_.clear();
  dictionary_ = sys::Value::object();
  // The walk runs from the end, so for a shared number the earliest contact is written to
  // dictionary_ last and wins.
  for (auto it = dataSource_.rbegin(); it != dataSource_.rend(); ++it) {
    Model& contact = *it;
    std::string name = contact.name.value_or("");
    // A missing or empty name becomes kNameless, both in the list and in the upload.
    if (name.empty()) name = kNameless;
    // A person with no number is dropped entirely: neither listed nor uploaded.
    if (!contact.tel) continue;
    // The cleaned number is written back into dataSource_.
    contact.tel = cleanNumber(*contact.tel);
    const std::string& number = *contact.tel;
    const std::size_t length = ui::utf16Length(number);
    // Lengths are counted in UTF-16 units after cleaning: "12 34 56" becomes "123456", six units,
    // and is skipped.
    if (length == 3 || length == 6) continue;
    // userSource_ keeps repeated numbers and is in reverse address-book order, which is the order
    // the sections list contacts in.
    userSource_.emplace_back(name, number);
    // By number: two contacts of one name are two contacts. Of one number
    // twice, the one nearest the start of the address book goes.
    if (!uploaded.count(number)) dictionary_[number] = sys::addingPercentEscapes(name);
  }
  // The upload runs even when dictionary_ is empty (sending "{}"), so the download that follows
  // always gets its chance.
  uploadContracts();
  // A first grouping against the stored members, before the download replaces them.
  getGroupContracts(userSource_);
  tableView_->reloadData();
}

std::string AddressBookViewController::cleanNumber(std::string number) {
  return replacedAll(replacedAll(replacedAll(std::move(number), "-"), " "), "+86");
}

void AddressBookViewController::uploadContracts() {
  indicator_->startAnimating();
  // The contacts travel as JSON text inside the request, or "{}" when writing fails.
  const std::string contact = sys::JsonText::write(dictionary_).value_or("{}");
  sys::Log::write("contract=" + std::to_string(dictionary_.size()) + " contacts");
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["contact"] = contact;
  auto self = std::static_pointer_cast<AddressBookViewController>(shared_from_this());
  PZDataService::send(
      Command::uploadContacts, secondDic,
      [self, upload = dictionary_](const std::optional<sys::Value>& answer) {
        const auto code = CircleSupport::returnCode(answer, AbsentCode::isFailure);
        sys::Log::write("上传通讯录:" + (code ? std::to_string(*code) : std::string("(null)")));
        // Only what the server took counts as uploaded.
        if (code == 0) {
          self->rememberUploaded(upload);
        } else {
          CircleSupport::showFailure(answer, AbsentCode::isFailure);
        }
        // The download follows whatever code the upload returned; only a network error skips it,
        // and then the spinner just stops.
        self->downloadContracts();
      },
      [self](const net::Error& error) {
        sys::Log::write("error:" + error.message);
        self->indicator_->stopAnimating();
      });
}

void AddressBookViewController::downloadContracts() {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  auto self = std::static_pointer_cast<AddressBookViewController>(shared_from_this());
  PZDataService::send(
      Command::downloadContacts, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        self->indicator_->stopAnimating();
        // Any code other than 0, including no code at all, leaves the previous rows and sections
        // in place.
        if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) {
          CircleSupport::showFailure(answer, AbsentCode::isFailure);
          return;
        }
        std::string listIds;
        sys::Value rows = sys::Value::array();
        for (const auto& row : CircleSupport::rowsFrom(answer, 1)) {
          // A row that is not an object is dropped: not shown, stored or acknowledged.
          if (!row.is_object()) continue;
          if (const sys::Value* listId = sys::find(row, "listId")) {
            // The ids are joined with commas and no leading comma.
            listIds += (listIds.empty() ? "" : ",") + sys::describe(*listId);
          }
          rows.push_back(row);
          // Each row goes to the local store under the owner as it is read.
          self->addData(row);
        }
        self->downloadContractArray_ = std::move(rows);
        sys::Log::write("dataArray=" + std::to_string(self->downloadContractArray_.size()) +
                        " registered contacts");
        // A member found is followed, not invited.
        self->getGroupContracts(self->userSource_);
        self->tableView_->reloadData();
        // An empty download sends no acknowledgement.
        if (!listIds.empty()) self->feedbackContacts(listIds);
      },
      [self](const net::Error& error) {
        self->indicator_->stopAnimating();
        sys::Log::write("error:" + error.message);
      });
}

void AddressBookViewController::feedbackContacts(const std::string& listIds) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["listId"] = listIds;
  PZDataService::send(
      Command::feedbackContacts, secondDic,
      [](const std::optional<sys::Value>& answer) {
        // The acknowledgement's answer is only logged; a failure changes nothing on screen.
        const auto code = CircleSupport::returnCode(answer, AbsentCode::isFailure);
        sys::Log::write("通讯录反馈=" + (code ? std::to_string(*code) : std::string("(null)")));
      },
      [](const net::Error& error) { sys::Log::write("error=" + error.message); });
}

bool AddressBookViewController::IsChinese(const std::string& text) {
  const auto units = ui::toCodePoints(text);
  if (units.empty()) return false;
  // Only the first code point is tested: a name starting with a Latin letter is not Chinese even
  // if the rest is.
  return units.front() >= 0x4E00 && units.front() <= 0x9FFF;
}

std::string AddressBookViewController::sectionKey(const std::string& name) {
  if (name.empty()) return kOtherKey;
  // A non-Chinese name is keyed by its first byte, so a name starting with any other multi-byte
  // character falls to kOtherKey.
  char first = name.front();
  if (IsChinese(name)) {
    // The whole name is transliterated and its first Latin letter is kept; a name transliterated
    // as "li ming" lands under "L".
    const std::string latin = sys::latinLetters(name);
    first = latin.empty() ? '\0' : latin.front();
  }
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  if (first >= 'A' && first <= 'Z') return std::string(1, first);
  return kOtherKey;
}

void AddressBookViewController::getGroupContracts(const std::vector<Pair>& pairs) {
  std::set<std::string> registered;
  for (const auto& row : downloadContractArray_) {
    const sys::Value* number = sys::find(row, "mobileNbr");
    // Numbers from the download are decoded so they compare as plain text with the cleaned
    // address-book numbers.
    if (number && !number->is_null()) registered.insert(CircleSupport::decoded(*number));
  }
  contractsDic_.clear();
  // Every key gets an entry, even an empty one, so the .at lookups in cellForRowAtIndexPath always
  // find a list.
  for (const auto& key : keyArray_) contractsDic_[key];
  for (const auto& pair : pairs) {
    // A contact whose number belongs to a downloaded member is left out of the lettered sections.
    if (registered.count(pair.second)) continue;
    // Within a section, contacts keep the order of pairs.
    contractsDic_[sectionKey(pair.first)].push_back(pair);
  }
  std::size_t sections = 0;
  for (const auto& [key, list] : contractsDic_) sections += list.empty() ? 0 : 1;
  sys::Log::write("contractsDic=" + std::to_string(pairs.size()) + " contacts in " +
                  std::to_string(sections) + " sections");
}

long AddressBookViewController::numberOfSections(ui::TableView&) {
  return static_cast<long>(keyArray_.size());
}

long AddressBookViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 has the empty key, but its rows come from downloadContractArray_ rather than
  // contractsDic_.
  if (section == 0) return static_cast<long>(downloadContractArray_.size());
  const auto it = contractsDic_.find(keyArray_.at(static_cast<std::size_t>(section)));
  return it == contractsDic_.end() ? 0 : static_cast<long>(it->second.size());
}

std::optional<std::string> AddressBookViewController::titleForHeaderInSection(ui::TableView&,
                                                                              long section) {
  // Section 0's title is the empty text.
  return keyArray_.at(static_cast<std::size_t>(section));
}

std::optional<double> AddressBookViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath&) {
  return 60.0;
}

std::shared_ptr<ui::TableViewCell> AddressBookViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto self = std::static_pointer_cast<AddressBookViewController>(shared_from_this());
  if (path.section == 0) {
    auto cell = std::static_pointer_cast<AddressBookCell>(
        table.dequeueReusableCell(AddressBookCell::kIdentifier, path));
    // Rows and the count both read downloadContractArray_, which is replaced only right before a
    // reloadData.
    const sys::Value& row = downloadContractArray_.at(static_cast<std::size_t>(path.row));
    const sys::Value contactId = row.value("contactId", sys::Value());
    cell->numlab()->setText(CircleSupport::decoded(row.value("name", sys::Value())));
    cell->setShareUserId(contactId);
    cell->setMobileNum(CircleSupport::decoded(row.value("mobileNbr", sys::Value())));
    // The raw value is passed on; the cell's layoutSubviews acts on 1 or 0.
    cell->setIsSubscribe(row.value("isSubscribe", sys::Value()));
    cell->tellab()->setText("TessaroID:" + shownText(contactId));
    // The member's own number may be among his contacts: he does not follow himself.
    cell->attentionBtn()->setHidden(sys::integerValue(contactId) == owner());
    cell->setOnFollowChanged(
        ui::whileAlive(this, ui::checkOnly, [this](std::int64_t member, std::int64_t state) {
          // The row keeps the new state, so a scroll does not bring the old one back.
          for (auto& row : downloadContractArray_) {
            // Every row with that member id is updated, in case the download listed him more than
            // once.
            if (sys::integerValue(row.value("contactId", sys::Value())) == member) {
              row["isSubscribe"] = state;
            }
          }
        }));
    // Forces layoutSubviews, so a reused cell shows this row's toggle state and not the one it had
    // before.
    cell->setNeedsLayout();
    return cell;
  }
  auto cell = std::static_pointer_cast<AddressBookUserCell>(
      table.dequeueReusableCell(AddressBookUserCell::kIdentifier, path));
  // The section index picks the key in keyArray_; the entry exists because getGroupContracts
  // creates one for every key.
  const auto& pair = contractsDic_.at(keyArray_.at(static_cast<std::size_t>(path.section)))
                         .at(static_cast<std::size_t>(path.row));
  // Each invitation row gets the screen, held weakly by the cell, for its banner.
  cell->setAbvc(self);
  cell->numLabel()->setText(pair.first);
  cell->setMobileNbr(pair.second);
  cell->setNeedsLayout();
  return cell;
}

}  // namespace haldren
