#pragma once
// The splash screen shown while the start-up checks a stored token: the
// launch picture "750x1334.png" with a spinner on top. A base screen, so a
// push message of type 3 replaces it with a tab shell.
#include <memory>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/images/ImageView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class FirstShowController : public BaseViewController {
 public:
  FirstShowController() = default;

  void viewDidLoad() override;

  const std::shared_ptr<ui::ImageView>& launchImageView() const { return launchImage_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }

 private:
  std::shared_ptr<ui::ImageView> launchImage_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
};

}  // namespace haldren
