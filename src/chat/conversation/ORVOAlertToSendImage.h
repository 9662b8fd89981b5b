#pragma once
// The confirmation of a pasted picture: the picture in a small box over the
// dimmed window with "取消" and "确定". "确定" posts "AlertToSendImage"
// with the picture, naming the target the paste came from, so only the
// conversation screen that owns that input sends it; "取消" only closes the box. One
// shared instance serves the process; while the box is shown a second
// showing is ignored. The window keeps the alert level after closing.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace haldren {

inline constexpr const char* kAlertToSendImageNotification = "AlertToSendImage";

class ORVOAlertToSendImage : public ui::Object {
 public:
  static constexpr double kWindowLevelAlert = 2000;
  static constexpr double kBoxWidth = 280;
  static constexpr double kBoxHeight = 235;

  static ORVOAlertToSendImage& shareInstance();

  // Shows the box for `image`, pasted into the input tagged `target`.
  // False (nothing changes) while a box is shown or without a picture.
  bool showInViewWith(const ui::ImagePtr& image, const std::string& target);
  void clickCancel();
  // Posts "AlertToSendImage" once (the picture as its object, {"target": ...}
  // as its user info), then closes.
  void clickSend();
  void removeAlertView();

  const std::shared_ptr<ui::View>& alertView() const { return alertView_; }
  const ui::ImagePtr& preImage() const { return preImage_; }
  const std::string& target() const { return target_; }
  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

  void reset();  // tests

 private:
  ORVOAlertToSendImage() = default;

  std::shared_ptr<ui::View> alertView_;
  ui::ImagePtr preImage_;
  std::string target_;
  std::shared_ptr<ui::ImageView> imageView_;
};

}  // namespace haldren
