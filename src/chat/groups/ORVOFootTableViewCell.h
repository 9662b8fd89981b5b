#pragma once
// A row of the details screen's rows (66 points): the group's name, clearing
// the history (title and arrow), or the red leave button alone.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOFootTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ORVOFootTableViewCell";
  static constexpr double kHeight = 66;

  explicit ORVOFootTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                 std::string reuseIdentifier = kIdentifier);

  void setDataWithGroupName(const std::string& name);
  void layoutToClearChatRecord();
  void layoutToQuitGroup();
  void clickToQuitGroup();
  // What the leave button calls (the details screen's leave).
  void setDelegate(std::function<void()> quitGroup) { quitGroup_ = std::move(quitGroup); }

  void setSelected(bool selected, bool animated = false) override;

  const std::shared_ptr<ui::Label>& footerTittle() const { return footerTittle_; }
  const std::shared_ptr<ui::Label>& userName() const { return userName_; }
  const std::shared_ptr<ui::ImageView>& arrow() const { return arrow_; }
  const std::shared_ptr<ui::Button>& quitGroupBtn() const { return quitGroupBtn_; }
  const ui::ViewPtr& baseLine() const { return baseLine_; }

 private:
  void showTexts(bool shown);

  std::shared_ptr<ui::Label> footerTittle_;
  std::shared_ptr<ui::Label> userName_;
  std::shared_ptr<ui::ImageView> arrow_;
  std::shared_ptr<ui::Button> quitGroupBtn_;
  ui::ViewPtr baseLine_;
  std::function<void()> quitGroup_;
};

}  // namespace haldren
