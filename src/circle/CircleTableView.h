#pragma once
// The entries of the circle tab: a grouped table that is its own data source
// and delegate. Section 0's header holds three buttons (my follows, my fans,
// contacts); its two rows open the friends' moments and the news entry
// ("敬请期待"); section 1's one row opens the chat's conversation list. Every
// screen is pushed on the tab's navigation stack, found from the table.
#include <array>
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "shell/base/PZBaseTableView.h"

namespace haldren {

class CircleTableView : public PZBaseTableView {
 public:
  static constexpr double kRowHeight = 70;
  static constexpr long kAttentionTag = 100;
  static constexpr long kFansTag = 101;
  static constexpr long kAddressBookTag = 102;
  // The entries of section 0, in row order.
  static constexpr std::array<const char*, 2> kNames = {"好友圈", "投资资讯"};
  static constexpr std::array<const char*, 2> kPictures = {"好友圈.png", "投资资讯.png"};
  static constexpr std::array<const char*, 2> kTips = {"分享投资心得，一起投资吧",
                                                       "最优质的资讯在哪里!"};
  static constexpr const char* kRecentName = "最近联系人";
  static constexpr const char* kRecentPicture = "最近联系人.png";
  // The header buttons, left to right (tags 100, 101, 102).
  static constexpr std::array<const char*, 3> kButtonCaptions = {"我的关注", "我的粉丝",
                                                                 "通讯录好友"};
  static constexpr std::array<const char*, 3> kButtonPictures = {"图标2_7_07.png", "图标2_7_09.png",
                                                                 "图标2_7_11.png"};
  static constexpr std::array<const char*, 3> kButtonTargets = {
      "MyAttentionViewController", "MyFansViewController", "AddressBookViewController"};

  // A grouped table of that frame.
  static std::shared_ptr<CircleTableView> make(const ui::Rect& frame);
  explicit CircleTableView(const ui::Rect& frame);

  // The header buttons' tap: the tag chooses the screen (any other tag does
  // nothing).
  void buttonAction(ui::Button& sender);

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  ui::ViewPtr viewForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  // The header of section 0 (built once).
  const ui::ViewPtr& headerView();

 private:
  ui::ViewPtr buildHeader();
  ui::ViewPtr headerView_;
};

}  // namespace haldren
