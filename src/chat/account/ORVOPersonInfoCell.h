#pragma once
// One row of the own IM record and of the friend details: an icon, the row's
// title, its value on the right in grey (as many lines as it needs) and the
// disclosure arrow, over a thin grey line along the bottom edge.
#include <memory>
#include <string>

#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOPersonInfoCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ORVOPersonInfoCell";
  static constexpr double kHeight = 57;
  // The value's width; a value that wraps makes its row taller.
  static constexpr double kValueWidth = 180;

  explicit ORVOPersonInfoCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                              std::string reuseIdentifier = kIdentifier);

  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& infoTitleLabel() const { return infoTitleLabel_; }
  const std::shared_ptr<ui::Label>& personInfoConten() const { return personInfoConten_; }
  const std::shared_ptr<ui::ImageView>& titleImgView() const { return titleImgView_; }
  const std::shared_ptr<ui::ImageView>& arrowImg() const { return arrowImg_; }
  const ui::ViewPtr& bottomLine() const { return bottomLine_; }

 private:
  std::shared_ptr<ui::Label> infoTitleLabel_;
  std::shared_ptr<ui::Label> personInfoConten_;
  std::shared_ptr<ui::ImageView> titleImgView_;
  std::shared_ptr<ui::ImageView> arrowImg_;
  ui::ViewPtr bottomLine_;
};

}  // namespace haldren
