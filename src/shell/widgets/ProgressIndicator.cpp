/*
 * Static wrappers over ui::ProgressHUD. Each show call builds a notice through one ProgressHUD
 * factory and passes the result through removingOnHide before returning it, so every returned
 * notice detaches from its view once hidden.
 */
#include "shell/widgets/ProgressIndicator.h"

#include "platform/ui/controllers/Application.h"

namespace haldren {

namespace {
// Each notice removes itself from its view when it hides, whoever hides it.
std::shared_ptr<ui::ProgressHUD> removingOnHide(std::shared_ptr<ui::ProgressHUD> hud) {
  // A null notice is returned unchanged.
  if (hud) hud->setRemoveFromSuperViewOnHide(true);
  return hud;
}
}  // namespace

std::shared_ptr<ui::ProgressHUD> ProgressIndicator::showMessage(const std::string& text,
                                                                const ui::ViewPtr& view) {
  return removingOnHide(ui::ProgressHUD::showText(view, text, kNoticeSeconds));
}

std::shared_ptr<ui::ProgressHUD> ProgressIndicator::showSuccess(const std::string& text,
                                                                const ui::ViewPtr& view) {
  return show(text, "success.png", view);
}

std::shared_ptr<ui::ProgressHUD> ProgressIndicator::showError(const std::string& text,
                                                              const ui::ViewPtr& view) {
  return show(text, "error.png", view);
}

std::shared_ptr<ui::ProgressHUD> ProgressIndicator::show(const std::string& text,
                                                         const std::string& icon,
                                                         const ui::ViewPtr& view) {
  // The icon name gets the bundle prefix, so "error.png" becomes
  // "ProgressIndicator.bundle/error.png"; the notice hides after kNoticeSeconds, 1.5.
  return removingOnHide(ui::ProgressHUD::showIcon(view, text, bundlePicture(icon), kNoticeSeconds));
}

std::shared_ptr<ui::ProgressHUD> ProgressIndicator::showMessageToView(const std::string& text,
                                                                      const ui::ViewPtr& view) {
  // No duration is passed here, unlike the other notices.
  return removingOnHide(ui::ProgressHUD::showSpinner(view, text, false));
}

long ProgressIndicator::hideAll(const ui::ViewPtr& view, bool animated) {
  ui::ViewPtr target = view;
  // A null view resolves to the key window, and 0 is returned when there is none; otherwise the
  // count comes from hideAllHUDsForView.
  if (!target) target = ui::Application::shared().keyWindow();
  if (!target) return 0;
  return ui::ProgressHUD::hideAllHUDsForView(target, animated);
}

}  // namespace haldren
