#pragma once
// The progress indicator ("HUD"): a box in the middle of a view with a
// spinner, a picture or nothing, over a short text. It covers the whole view
// it is added to and takes the touches meant for what lies under it, as on
// the phone, until it hides.
//
// Showing and hiding land at once (the fade is recorded in the animated
// flags, not played), so a notice shown for 1.5 seconds is on screen until
// the loop's clock has moved 1.5 seconds and gone from then on.
//
// The short notices the screens use:
//   showText(view, text)               text alone, hides itself after 1.5 s
//   showIcon(view, text, pictureName)  picture and text, hides after 1.5 s
//   showSpinner(view, text)            spinner and text, background not
//                                      dimmed; stays until hidden
// A null view means the application's key window (nullptr is returned when
// there is none). A hidden indicator removes itself from its view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace ui {

enum class ProgressHUDMode { Indeterminate, Determinate, AnnularDeterminate, CustomView, Text };

class ProgressHUD : public View {
 public:
  static constexpr double kNoticeSeconds = 1.5;

  // Sized to `view`'s bounds; not added to it.
  explicit ProgressHUD(const ViewPtr& view = nullptr);
  ~ProgressHUD() override;

  // A new spinning indicator added to `view` (or the key window) and shown.
  static std::shared_ptr<ProgressHUD> showHUDAddedTo(ViewPtr view, bool animated);
  // Hides the indicator added last to `view`; false when it has none.
  static bool hideHUDForView(ViewPtr view, bool animated);
  // Hides every indicator of `view`; returns how many.
  static long hideAllHUDsForView(ViewPtr view, bool animated);
  static std::shared_ptr<ProgressHUD> HUDForView(ViewPtr view);
  static std::vector<std::shared_ptr<ProgressHUD>> allHUDsForView(ViewPtr view);

  static std::shared_ptr<ProgressHUD> showText(ViewPtr view, const std::string& text,
                                               double seconds = kNoticeSeconds);
  static std::shared_ptr<ProgressHUD> showIcon(ViewPtr view, const std::string& text,
                                               const std::string& pictureName,
                                               double seconds = kNoticeSeconds);
  static std::shared_ptr<ProgressHUD> showSpinner(ViewPtr view, const std::string& text,
                                                  bool dimBackground = false);

  ProgressHUDMode mode() const { return mode_; }
  void setMode(ProgressHUDMode m);
  const std::string& labelText() const { return labelText_; }
  void setLabelText(const std::string& t);
  const std::string& detailsLabelText() const { return detailsText_; }
  void setDetailsLabelText(const std::string& t);
  const ViewPtr& customView() const { return customView_; }
  void setCustomView(ViewPtr v);
  bool dimBackground() const { return dimBackground_; }
  void setDimBackground(bool d);
  double progress() const { return progress_; }
  void setProgress(double p) { progress_ = p; }
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool r) { removeOnHide_ = r; }
  // Runs once, when the indicator hides.
  void setCompletionBlock(std::function<void()> f) { completion_ = std::move(f); }

  void show(bool animated);
  void hide(bool animated);
  // Hides after `delay` seconds of the loop's clock (a later call replaces
  // an earlier one).
  void hide(bool animated, double delay);
  bool isShowing() const { return showing_; }
  // Showing, and set to hide itself on a timer (a notice, not a spinner
  // waiting for its work).
  bool hidesLater() const { return showing_ && hideTimer_.active(); }
  bool wasShownAnimated() const { return shownAnimated_; }
  bool wasHiddenAnimated() const { return hiddenAnimated_; }
  // The box, its label and its spinner (tests read their looks).
  const std::shared_ptr<View>& bezel() const { return bezel_; }
  const std::shared_ptr<Label>& label() const { return label_; }
  const std::shared_ptr<Label>& detailsLabel() const { return details_; }
  const std::shared_ptr<ActivityIndicatorView>& spinner() const { return spinner_; }

  void layoutSubviews() override;
  void touchesBegan(const std::vector<Touch>&) override {}
  void touchesMoved(const std::vector<Touch>&) override {}
  void touchesEnded(const std::vector<Touch>&) override {}
  void touchesCancelled(const std::vector<Touch>&) override {}
  std::string dumpDetails() const override;
  // What a member reads on it: the label, then the details.
  std::string displayText() const override;

 private:
  static ViewPtr resolve(ViewPtr view);
  void updateIndicator();
  void done();

  ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
  std::string labelText_, detailsText_;
  ViewPtr customView_;
  bool dimBackground_ = false;
  double progress_ = 0;
  bool removeOnHide_ = false;
  bool showing_ = false;
  bool shownAnimated_ = false, hiddenAnimated_ = false;
  std::function<void()> completion_;
  sys::TimerHandle hideTimer_;
  std::shared_ptr<View> bezel_;
  std::shared_ptr<Label> label_, details_;
  std::shared_ptr<ActivityIndicatorView> spinner_;
};

}  // namespace ui
