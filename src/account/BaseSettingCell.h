#pragma once
// The row of the settings list and the account page: an icon (a zoomable
// picture that the tables may make untouchable), a bold title and a grey,
// right-aligned detail, on the picture "u39_setting.png".
#include <memory>
#include <string>

#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "shell/widgets/ZoomImageView.h"

namespace haldren {

class BaseSettingCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "BaseSettingCell";
  static constexpr const char* kBackground = "u39_setting.png";

  // A row `height` points high with its background picture.
  explicit BaseSettingCell(double height = 44);

  const std::shared_ptr<ZoomImageView>& imgView() const { return imgView_; }
  const std::shared_ptr<ui::Label>& txLabel() const { return txLabel_; }
  const std::shared_ptr<ui::Label>& dtLabel() const { return dtLabel_; }

 private:
  std::shared_ptr<ZoomImageView> imgView_;
  std::shared_ptr<ui::Label> txLabel_, dtLabel_;
};

}  // namespace haldren
