#pragma once
// Short notices on the progress indicator (ui::ProgressHUD). A null view
// means the application's key window; nothing is shown (and nullptr is
// returned) when there is no key window either. Every indicator removes
// itself from its view when it hides.
//
//   showMessage(text, view)        the text alone; hides after 1.5 s
//   showSuccess(text, view)        "success.png" and the text; after 1.5 s
//   showError(text, view)          "error.png" and the text; after 1.5 s
//   show(text, icon, view)         the named picture and the text; after 1.5 s
//   showMessageToView(text, view)  the spinner and the text, background not
//                                  dimmed; stays until the caller hides it
//
// The pictures are those of the indicator's resource bundle
// ("ProgressIndicator.bundle/<name>").
#include <memory>
#include <string>

#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/views/View.h"

namespace haldren {

class ProgressIndicator {
 public:
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr const char* kBundle = "ProgressIndicator.bundle/";

  // The platform's showMessage:view:.
  static std::shared_ptr<ui::ProgressHUD> showMessage(const std::string& text,
                                                      const ui::ViewPtr& view = nullptr);
  static std::shared_ptr<ui::ProgressHUD> showSuccess(const std::string& text,
                                                      const ui::ViewPtr& view = nullptr);
  static std::shared_ptr<ui::ProgressHUD> showError(const std::string& text,
                                                    const ui::ViewPtr& view = nullptr);
  static std::shared_ptr<ui::ProgressHUD> show(const std::string& text, const std::string& icon,
                                               const ui::ViewPtr& view = nullptr);
  // The platform's showMessage:toView:.
  static std::shared_ptr<ui::ProgressHUD> showMessageToView(const std::string& text,
                                                            const ui::ViewPtr& view = nullptr);
  // Hides every indicator of `view` (the key window when null); how many.
  static long hideAll(const ui::ViewPtr& view = nullptr, bool animated = true);

  // The resource name of a picture of the indicator's bundle.
  static std::string bundlePicture(const std::string& name) { return kBundle + name; }
};

}  // namespace haldren
