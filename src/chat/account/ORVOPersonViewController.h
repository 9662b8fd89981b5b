#pragma once
// The own IM record "个人信息": nickname (the user name without one), gender,
// region and signature, read from the IM client each time the screen comes
// on screen. The nickname, region and signature rows open the editor; the
// gender row raises a picker of "男" and "女" set to the current gender. A
// touch on the list lowers the picker and sends the gender picked, only when
// it differs from the record's; the answer is only logged, and the row shows
// the record's gender again.
#include <memory>
#include <string>
#include <vector>

#include "chat/common/ORVOChatTable.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/PickerView.h"

namespace haldren {

class ORVOPersonViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public TouchTableViewDelegate,
                                 public ui::PickerViewDataSource,
                                 public ui::PickerViewDelegate {
 public:
  static constexpr const char* kClassName = "ORVOPersonViewController";
  static constexpr const char* kTitle = "个人信息";
  static constexpr long kPickerTag = 200;
  static constexpr double kPickerHeight = 100;
  static constexpr double kPickerSeconds = 0.5;

  ORVOPersonViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The row values afresh from the own record.
  void loadUserInfoData();
  void showSelectGenderView(bool show);
  void backClick();
  // The text of a gender: "未知" for 0, "男" for 1, "女" for any other.
  static std::string genderText(int gender);

  long numberOfRowsInSection(ui::TableView&, long) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  void tableViewTouchesBegan(ORVOChatTable& table, const std::vector<ui::Touch>& touches) override;

  long numberOfComponents(ui::PickerView&) override { return 1; }
  long numberOfRowsInComponent(ui::PickerView&, long) override;
  std::optional<std::string> titleForRow(ui::PickerView&, long row, long) override;
  void didSelectRow(ui::PickerView&, long row, long) override;

  const std::shared_ptr<ORVOChatTable>& personTabl() const { return personTabl_; }
  const std::shared_ptr<ui::PickerView>& genderPicker() const { return genderPicker_; }
  const std::vector<std::string>& infoArr() const { return infoArr_; }
  int genderNumber() const { return genderNumber_; }
  bool selectFlagGender() const { return selectFlagGender_; }
  bool isPickerShown() const { return pickerShown_; }

 private:
  void sendGender(int gender);

  std::shared_ptr<ORVOChatTable> personTabl_;
  std::shared_ptr<ui::PickerView> genderPicker_;
  std::vector<std::string> titleArr_;
  std::vector<std::string> imgArr_;
  std::vector<std::string> pickerDataArr_;
  std::vector<std::string> infoArr_;
  services::ChatUser record_;
  int genderNumber_ = 0;
  bool selectFlagGender_ = false;
  bool pickerShown_ = false;
};

}  // namespace haldren
