#include "chat/list/ORVOAlertViewWait.h"

#include "platform/foundation/ResetList.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

namespace {
const sys::ResetRegistration resetWaitBox("chat wait box", sys::ResetStage::screens,
                                          [] { ORVOAlertViewWait::ins().hidenAll(); });
}  // namespace

ORVOAlertViewWait& ORVOAlertViewWait::ins() {
  static ORVOAlertViewWait instance;
  return instance;
}

void ORVOAlertViewWait::showInView() {
  std::shared_ptr<ui::View> window = AppDelegate::shared()->window();
  if (!window) window = ui::Application::shared().keyWindow();
  if (!window) return;
  // One veil at most: a second show would otherwise leave the first one
  // over the window for good, blocking every touch.
  hidenAll();

  auto overlay = std::make_shared<ui::View>();
  overlay->setBackgroundColor(ui::Color::rgb(0.3, 0.3, 0.3, 0.5));
  overlay->setUserInteractionEnabled(true);
  window->addSubview(overlay);
  ui::pinEdges(*window, overlay);

  auto box = std::make_shared<ui::View>();
  box->setBackgroundColor(ui::Color::whiteColor());
  box->setCornerRadius(5);
  box->setClipsToBounds(true);
  overlay->addSubview(box);
  ui::pin(*overlay, box, ui::Attribute::CenterX, overlay, ui::Attribute::CenterX);
  ui::pin(*overlay, box, ui::Attribute::CenterY, overlay, ui::Attribute::CenterY);
  ui::pinConstant(*overlay, box, ui::Attribute::Width, kBoxWidth);
  ui::pinConstant(*overlay, box, ui::Attribute::Height, kBoxHeight);

  auto icon = std::make_shared<ui::ImageView>(ui::Image::named("talking_icon_c_"));
  box->addSubview(icon);
  ui::pinConstant(*box, icon, ui::Attribute::Width, 17);
  ui::pinConstant(*box, icon, ui::Attribute::Height, 17);
  ui::pin(*box, icon, ui::Attribute::CenterY, box, ui::Attribute::CenterY);
  ui::pin(*box, icon, ui::Attribute::CenterX, box, ui::Attribute::CenterX, -45);

  auto label = std::make_shared<ui::Label>();
  label->setText(kText);
  label->setFont(ui::Font::named("helvetica", 20));
  label->setTextColor(ui::Color::rgb255(111, 111, 111));
  box->addSubview(label);
  ui::pinConstant(*box, label, ui::Attribute::Width, 80);
  ui::pinConstant(*box, label, ui::Attribute::Height, 22);
  ui::pin(*box, label, ui::Attribute::CenterY, box, ui::Attribute::CenterY);
  ui::pin(*box, label, ui::Attribute::Left, icon, ui::Attribute::Right, 15);

  alertView_ = overlay;
  window->layoutIfNeeded();
}

void ORVOAlertViewWait::hidenAll() {
  if (alertView_) alertView_->removeFromSuperview();
  alertView_.reset();
}

void ORVOAlertViewWait::click() {
  ins().hidenAll();
}

}  // namespace haldren
