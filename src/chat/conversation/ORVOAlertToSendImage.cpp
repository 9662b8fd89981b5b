/*
 * Shows a pasted picture in a box over the last window and, when the member taps the send button,
 * posts it as a notification to the conversation screens. showInViewWith builds the dim cover, the
 * box, the picture and the two buttons, and keeps the picture and its target. clickSend posts,
 * then removeAlertView takes the views down. reset also forgets the picture and the target. The
 * views exist only while alertView_ is set, and that is what the guards in each method test.
 */
#include "chat/conversation/ORVOAlertToSendImage.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetList.h"
#include "platform/ui/controllers/Application.h"

namespace haldren {

namespace {

// Registered at the presented stage of the reset list, so a reset takes the box down and forgets
// the picture and the target.
const sys::ResetRegistration resetAlert("pasted-image confirmation", sys::ResetStage::presented,
                                        [] { ORVOAlertToSendImage::shareInstance().reset(); });

}  // namespace

ORVOAlertToSendImage& ORVOAlertToSendImage::shareInstance() {
  // Created on the first call and never deleted, so the instance outlives static destruction at
  // exit; the buttons' targets hold this pointer.
  static ORVOAlertToSendImage* instance = new ORVOAlertToSendImage();
  return *instance;
}

bool ORVOAlertToSendImage::showInViewWith(const ui::ImagePtr& image, const std::string& target) {
  if (alertView_ || !image) return false;
  const auto windows = ui::Application::shared().windows();
  if (windows.empty()) return false;
  // The last of the application's windows carries the box; its level is raised to
  // kWindowLevelAlert before it is made key and visible.
  const std::shared_ptr<ui::Window> window = windows.back();
  preImage_ = image;
  target_ = target;

  alertView_ = std::make_shared<ui::View>(window->bounds());
  alertView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                  ui::Autoresizing::FlexibleHeight);
  alertView_->setBackgroundColor(ui::Color::rgb(0.3, 0.3, 0.3, 0.5));
  window->setWindowLevel(kWindowLevelAlert);
  window->addSubview(alertView_);
  window->makeKeyAndVisible();

  const ui::Rect bounds = alertView_->bounds();
  // Centred in the cover: on a cover 320 wide and 568 high the box sits at (20, 166.5), and the
  // flexible margins keep it centred when the cover resizes.
  auto box = std::make_shared<ui::View>(ui::Rect(
      (bounds.width() - kBoxWidth) / 2, (bounds.height() - kBoxHeight) / 2, kBoxWidth, kBoxHeight));
  box->setAutoresizingMask(
      ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
      ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
  box->setBackgroundColor(ui::Color::whiteColor());
  box->setCornerRadius(5);
  box->setClipsToBounds(true);
  alertView_->addSubview(box);

  // The picture fills what the buttons leave, whole (aspect fit).
  imageView_ =
      std::make_shared<ui::ImageView>(ui::Rect(15, 15, kBoxWidth - 30, kBoxHeight - 15 - 65));
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  imageView_->setImage(image);
  box->addSubview(imageView_);

  auto cancel =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(-1, kBoxHeight - 50, 140, 50));
  cancel->setBackgroundColor(ui::Color::whiteColor());
  cancel->setTitle("取消");
  cancel->setTitleColor(ui::Color::black());
  cancel->setBorderColor(ui::Color::gray());
  cancel->setBorderWidth(0.5);
  cancel->addTarget(this, &ORVOAlertToSendImage::clickCancel, ui::ControlEvent::TouchUpInside);
  box->addSubview(cancel);

  auto send = std::make_shared<ui::Button>(
      ui::ButtonType::Custom, ui::Rect(kBoxWidth + 0.5 - 142, kBoxHeight - 50, 142, 50));
  send->setTitle("确定");
  send->setTitleColor(ui::Color::rgb(0, 1, 0));
  send->setBackgroundColor(ui::Color::whiteColor());
  send->setBorderColor(ui::Color::gray());
  send->setBorderWidth(0.5);
  send->addTarget(this, &ORVOAlertToSendImage::clickSend, ui::ControlEvent::TouchUpInside);
  box->addSubview(send);
  return true;
}

void ORVOAlertToSendImage::clickCancel() {
  removeAlertView();
}

void ORVOAlertToSendImage::clickSend() {
  // Acts only while the box is shown, so a tap after it has closed posts nothing.
  if (!alertView_) return;
  sys::Value info = sys::Value::object();
  info["target"] = target_;
  // The picture is the notification's object; it stays here (preImage) while
  // the observers run.
  const ui::ImagePtr image = preImage_;
  sys::NotificationCenter::standard().post(kAlertToSendImageNotification, info, image.get());
  removeAlertView();
}

void ORVOAlertToSendImage::removeAlertView() {
  // Does nothing when the box is already closed; the picture and target are kept until reset or
  // the next showing.
  if (!alertView_) return;
  alertView_->removeFromSuperview();
  alertView_.reset();
  imageView_.reset();
}

void ORVOAlertToSendImage::reset() {
  removeAlertView();
  preImage_.reset();
  target_.clear();
}

}  // namespace haldren
