#pragma once
// The contacts screen ("通讯录"): finds the logged-in member's friends on the
// platform. Each opening reads the phone's address book (with the member's
// permission), uploads the contacts' names and numbers (`uploadContacts`),
// downloads the members among them (`downloadContacts`), acknowledges the
// download (`feedbackContacts`), and shows one table: first the registered
// members, each with a follow toggle (AddressBookCell), then every other
// contact under "A" to "Z" or "其它", each with an SMS invitation
// (AddressBookUserCell).
//
// The screen never waits for the permission: it shows the members stored on
// earlier visits at once and carries on when the answer comes. Downloaded
// rows replace them, are stored and acknowledged only with `returnCode` 0.
// The log carries counts and ids, never names or numbers.
//
// While it exists it names itself under the user-defaults key
// `showController` (from the load of its view; the empty text once it is
// gone), so that the push route of type 1 does not open it twice.
//
// The upload is keyed by number (`contact`: number to percent-escaped name),
// and holds the listed contacts whose numbers the logged-in member has not
// uploaded yet; the numbers the server took are kept per member under
// "uploadedContacts:<userId>". A contact found to be a member is listed
// among the members only, not also invited. Without a logged-in member the
// address book is neither read nor sent.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "circle/RegisteredContactsStore.h"
#include "platform/services/AddressBookClient.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class AddressBookViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
 public:
  // Followed by the member's id: the user-defaults key of the numbers he has
  // uploaded from this phone.
  static constexpr const char* kUploadedKeyPrefix = "uploadedContacts:";
  static constexpr const char* kOtherKey = "其它";
  static constexpr const char* kNameless = "暂无";

  // One address-book person as the screen reads him.
  struct Model {
    std::optional<std::string> name;
    std::optional<std::string> tel;  // the last of his numbers
    std::int32_t recordID = 0;
    bool isConcerned = false;
  };
  // [name, number] of a listed contact.
  using Pair = std::pair<std::string, std::string>;

  // Hides the bottom bar when pushed.
  AddressBookViewController();
  ~AddressBookViewController() override;

  void viewDidLoad() override;

  // The steps, in the order the screen runs them.
  void openStoreMedia();
  sys::Value queryData();
  void address();
  void getAdressBook();
  void uploadContracts();
  void getGroupContracts(const std::vector<Pair>& pairs);
  void downloadContracts();
  void feedbackContacts(const std::string& listIds);
  void addData(const sys::Value& row);
  // Whether the first UTF-16 unit of `text` is a CJK ideograph (U+4E00 to
  // U+9FFF, both included).
  static bool IsChinese(const std::string& text);
  // The section key of a name: "A" to "Z" or "其它".
  static std::string sectionKey(const std::string& name);
  // A number with "-", " " and "+86" removed.
  static std::string cleanNumber(std::string number);

  const std::vector<Model>& dataSource() const { return dataSource_; }
  const std::vector<Pair>& userSource() const { return userSource_; }
  const sys::Value& dictionary() const { return dictionary_; }
  const std::vector<std::string>& keyArray() const { return keyArray_; }
  const std::map<std::string, std::vector<Pair>>& contractsDic() const { return contractsDic_; }
  const sys::Value& downloadContractArray() const { return downloadContractArray_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::Label>& tipLabel() const { return tipLabel_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  long numberOfSections(ui::TableView&) override;
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<std::string> titleForHeaderInSection(ui::TableView&, long section) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

 private:
  void createTableView();
  void readPeople(bool granted);
  std::int64_t owner() const;
  std::string uploadedKey() const;
  std::set<std::string> uploadedNumbers() const;
  void rememberUploaded(const sys::Value& upload);

  std::vector<Model> dataSource_;
  std::vector<Pair> userSource_;
  sys::Value dictionary_ = sys::Value::object();
  std::vector<std::string> keyArray_;
  std::map<std::string, std::vector<Pair>> contractsDic_;
  sys::Value downloadContractArray_ = sys::Value::array();
  std::shared_ptr<RegisteredContactsStore> context_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::Label> tipLabel_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<services::AddressBookClient> addressBooks_;
};

}  // namespace haldren
