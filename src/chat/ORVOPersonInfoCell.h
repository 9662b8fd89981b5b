/*
 * The cell owns its four subviews and hands them out through const accessors. The screens that use
 * it set texts and images on the returned views themselves; the cell itself only gives the arrow
 * its image. kHeight is the height the layout is built for, so a table using the cell should give
 * its rows that height.
 */
#pragma once
// A row of the IM profile screens (57 points): an icon, a title, the value
// and a disclosure arrow.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace haldren {

class ORVOPersonInfoCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ORVOPersonInfoCell";
  static constexpr double kHeight = 57;

  // With both arguments defaulted, a plain construction uses kIdentifier as its reuse identifier.
  explicit ORVOPersonInfoCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                              std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<ui::Label>& infoTitleLabel() const { return infoTitleLabel_; }
  // The gray, right-aligned, wrapping value label.
  const std::shared_ptr<ui::Label>& personInfoConten() const { return personInfoConten_; }
  const std::shared_ptr<ui::ImageView>& titleImgView() const { return titleImgView_; }
  const std::shared_ptr<ui::ImageView>& arrowImg() const { return arrowImg_; }

 private:
  std::shared_ptr<ui::Label> infoTitleLabel_;
  std::shared_ptr<ui::Label> personInfoConten_;
  std::shared_ptr<ui::ImageView> titleImgView_;
  std::shared_ptr<ui::ImageView> arrowImg_;
};

}  // namespace haldren
