#pragma once
// The row of the settings list and of the account page: an icon that opens
// its picture full screen when tapped (unless the table switches that off), a
// bold title and a grey right-aligned detail. Made in code or from an
// interface file, it builds the same subviews.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ZoomImageView.h"

namespace haldren {

class BaseSettingCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "BaseSettingCell";

  explicit BaseSettingCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                           const std::string& identifier = kIdentifier);
  void awakeFromNib() override;

  const std::shared_ptr<ZoomImageView>& imgView() const { return imgView_; }
  const std::shared_ptr<ui::Label>& txLabel() const { return txLabel_; }
  const std::shared_ptr<ui::Label>& dtLabel() const { return dtLabel_; }

  // Whether a tap on the icon opens it full screen.
  void setIconZooms(bool zooms);

 private:
  void buildSubviews();

  std::shared_ptr<ZoomImageView> imgView_;
  std::shared_ptr<ui::Label> txLabel_;
  std::shared_ptr<ui::Label> dtLabel_;
};

}  // namespace haldren
