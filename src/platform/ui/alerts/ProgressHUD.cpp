/*
 * Puts a centred box over a whole view, with a spinner, a custom view or nothing above a label and
 * a wrapped details text. Static helpers find the target view (the given one or the key window)
 * and create, find or hide indicators among its direct subviews. The mode decides which indicator
 * view sits in the bezel, through updateIndicator. layoutSubviews sizes the bezel to its content.
 * show and hide take effect at once. A delayed hide runs through a run-loop timer that each show,
 * hide or new delayed hide cancels first.
 */
#include "platform/ui/alerts/ProgressHUD.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/text/TextMeasurer.h"

namespace ui {

namespace {
constexpr double kMargin = 20, kPadding = 4;
}

// The frame copies the given view's bounds, or is empty without one. The flexible mask lets it
// track that view's size once it is added.
ProgressHUD::ProgressHUD(const ViewPtr& view)
    : View(view ? view->bounds() : Rect{}),
      bezel_(std::make_shared<View>()),
      label_(std::make_shared<Label>()),
      details_(std::make_shared<Label>()) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
  setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  bezel_->setBackgroundColor(Color::black().withAlpha(0.8));
  bezel_->setCornerRadius(10);
  label_->setFont(Font::boldSystem(16));
  label_->setTextColor(Color::whiteColor());
  label_->setTextAlignment(TextAlignment::Center);
  details_->setFont(Font::boldSystem(12));
  details_->setTextColor(Color::whiteColor());
  details_->setTextAlignment(TextAlignment::Center);
  // Zero lines lets the details wrap; layoutSubviews measures them against the same maximum width.
  details_->setNumberOfLines(0);
  addSubview(bezel_);
  bezel_->addSubview(label_);
  bezel_->addSubview(details_);
  // The default mode is Indeterminate, so a new indicator already holds a running spinner.
  updateIndicator();
}

ProgressHUD::~ProgressHUD() {
  hideTimer_.cancel();
}

ViewPtr ProgressHUD::resolve(ViewPtr view) {
  if (view) return view;
  auto window = Application::shared().keyWindow();
  if (!window) sys::Log::write("progress indicator: no view given and no key window");
  return window;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(ViewPtr view, bool animated) {
  // A null view falls back to the key window, and the call logs when there is none of either.
  view = resolve(std::move(view));
  if (!view) return nullptr;
  auto hud = std::make_shared<ProgressHUD>(view);
  hud->setRemoveFromSuperViewOnHide(true);
  view->addSubview(hud);
  hud->show(animated);
  return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::allHUDsForView(ViewPtr view) {
  std::vector<std::shared_ptr<ProgressHUD>> out;
  view = resolve(std::move(view));
  if (!view) return out;
  // Only direct subviews are searched, so an indicator nested deeper is not found.
  for (auto& sub : view->subviews())
    if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub)) out.push_back(hud);
  return out;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(ViewPtr view) {
  auto all = allHUDsForView(std::move(view));
  // The last match in subview order, which is the one added most recently when subviews keep their
  // order of addition.
  return all.empty() ? nullptr : all.back();
}

bool ProgressHUD::hideHUDForView(ViewPtr view, bool animated) {
  auto hud = HUDForView(std::move(view));
  if (!hud) return false;
  // This is forced on so the indicator leaves its view even if it was built with the flag off.
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(animated);
  return true;
}

long ProgressHUD::hideAllHUDsForView(ViewPtr view, bool animated) {
  auto all = allHUDsForView(std::move(view));
  for (auto& hud : all) {
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
  }
  // The count includes indicators that were already hidden, because hide returns early for those
  // without undoing the count.
  return static_cast<long>(all.size());
}

std::shared_ptr<ProgressHUD> ProgressHUD::showText(ViewPtr view, const std::string& text,
                                                   double seconds) {
  auto hud = showHUDAddedTo(std::move(view), true);
  if (!hud) return nullptr;
  // Text mode drops the spinner that showHUDAddedTo created.
  hud->setMode(ProgressHUDMode::Text);
  hud->setLabelText(text);
  hud->hide(true, seconds);
  return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showIcon(ViewPtr view, const std::string& text,
                                                   const std::string& pictureName, double seconds) {
  auto hud = showHUDAddedTo(std::move(view), true);
  if (!hud) return nullptr;
  // The custom view is set while the mode is still Indeterminate, so it only enters the bezel when
  // setMode runs next, and the spinner is removed at the same moment.
  hud->setCustomView(std::make_shared<ImageView>(Image::named(pictureName)));
  hud->setMode(ProgressHUDMode::CustomView);
  hud->setLabelText(text);
  hud->hide(true, seconds);
  return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showSpinner(ViewPtr view, const std::string& text,
                                                      bool dimBackground) {
  auto hud = showHUDAddedTo(std::move(view), true);
  if (!hud) return nullptr;
  hud->setLabelText(text);
  hud->setDimBackground(dimBackground);
  return hud;
}

void ProgressHUD::setMode(ProgressHUDMode m) {
  mode_ = m;
  updateIndicator();
}

void ProgressHUD::setLabelText(const std::string& t) {
  labelText_ = t;
  label_->setText(t);
  setNeedsLayout();
}

void ProgressHUD::setDetailsLabelText(const std::string& t) {
  detailsText_ = t;
  details_->setText(t);
  setNeedsLayout();
}

void ProgressHUD::setCustomView(ViewPtr v) {
  // An old custom view is taken out of the bezel only when it is actually there.
  if (customView_ && customView_->superview().get() == bezel_.get())
    customView_->removeFromSuperview();
  customView_ = std::move(v);
  updateIndicator();
}

void ProgressHUD::setDimBackground(bool d) {
  dimBackground_ = d;
  setBackgroundColor(d ? Color::black().withAlpha(0.5) : Color::clear());
}

// Keeps the bezel's children in line with mode_. A spinner exists only in Indeterminate mode and
// is created lazily. The custom view is a bezel subview only in CustomView mode.
void ProgressHUD::updateIndicator() {
  bool wantSpinner = mode_ == ProgressHUDMode::Indeterminate;
  if (wantSpinner && !spinner_) {
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    bezel_->addSubview(spinner_);
    spinner_->startAnimating();
  } else if (!wantSpinner && spinner_) {
    spinner_->stopAnimating();
    spinner_->removeFromSuperview();
    spinner_.reset();
  }
  if (customView_) {
    if (mode_ == ProgressHUDMode::CustomView) {
      if (customView_->superview().get() != bezel_.get()) bezel_->addSubview(customView_);
    } else if (customView_->superview().get() == bezel_.get()) {
      customView_->removeFromSuperview();
    }
  }
  setNeedsLayout();
}

void ProgressHUD::show(bool animated) {
  // Cancelling here stops an earlier delayed hide from removing an indicator that has just been
  // shown again.
  hideTimer_.cancel();
  showing_ = true;
  shownAnimated_ = animated;
  setHidden(false);
  setAlpha(1);
  // Re-fits to the superview in case it was resized while the indicator was hidden.
  if (auto sv = superview()) setFrame(sv->bounds());  // the part of it on screen
  setNeedsLayout();
  layoutIfNeeded();
}

void ProgressHUD::hide(bool animated) {
  hideTimer_.cancel();
  // A second hide is a no-op, so the completion and removal happen once.
  if (!showing_) return;
  // Holds a strong reference until done() finishes, since removing it from its superview can drop
  // the last other owner.
  auto keep = self<ProgressHUD>();
  showing_ = false;
  hiddenAnimated_ = animated;
  done();
}

void ProgressHUD::hide(bool animated, double delay) {
  hideTimer_.cancel();
  // The timer holds only a weak reference, so it does not keep a discarded indicator alive. The
  // destructor cancels the timer as well.
  Weak<ProgressHUD> weak(this);
  hideTimer_ = sys::RunLoop::main().after(delay, [weak, animated] {
    if (ProgressHUD* hud = weak.get()) hud->hide(animated);
  });
}

void ProgressHUD::done() {
  if (spinner_) spinner_->stopAnimating();
  if (removeOnHide_)
    removeFromSuperview();
  else
    setAlpha(0);
  // The moved-from function is cleared explicitly before it is called, so it runs only once. A
  // completion that sets a new block keeps that block for the next hide.
  if (auto f = std::move(completion_)) {
    completion_ = nullptr;
    f();
  }
}

void ProgressHUD::layoutSubviews() {
  Rect b = bounds();
  // Example: bounds 320×480 give a maximum text width of 320−80=240.
  double maxWidth = std::max(0.0, b.width() - 4 * kMargin);
  Size indicator;
  ViewPtr indicatorView;
  if (spinner_)
    indicatorView = spinner_;
  else if (mode_ == ProgressHUDMode::CustomView && customView_)
    indicatorView = customView_;
  if (indicatorView) indicator = indicatorView->frame().size;

  Size labelSize;
  if (!labelText_.empty()) {
    labelSize = ceilSize(TextMeasurer::size(labelText_, label_->font()));
    labelSize.width = std::min(labelSize.width, maxWidth);
  }
  Size detailsSize;
  if (!detailsText_.empty())
    detailsSize = ceilSize(TextMeasurer::boundingBox(detailsText_, details_->font(), maxWidth));

  // Example: a label alone, measured at 100×20, gives width 100 and height 20. The box is then
  // 140×60, placed at x=round((320−140)/2)=90 and y=round((480−60)/2)=210.
  double width = std::max({indicator.width, labelSize.width, detailsSize.width});
  double height = indicator.height;
  // Padding goes only between pieces that are present, never above the first one.
  if (labelSize.height > 0) height += (height > 0 ? kPadding : 0) + labelSize.height;
  if (detailsSize.height > 0) height += (height > 0 ? kPadding : 0) + detailsSize.height;
  Size box{width + 2 * kMargin, height + 2 * kMargin};
  bezel_->setFrame({std::round((b.width() - box.width) / 2),
                    std::round((b.height() - box.height) / 2), box.width, box.height});
  double y = kMargin;
  if (indicatorView) {
    indicatorView->setFrame(
        {(box.width - indicator.width) / 2, y, indicator.width, indicator.height});
    y += indicator.height + kPadding;
  }
  label_->setHidden(labelText_.empty());
  if (!labelText_.empty()) {
    label_->setFrame({(box.width - labelSize.width) / 2, y, labelSize.width, labelSize.height});
    y += labelSize.height + kPadding;
  }
  details_->setHidden(detailsText_.empty());
  if (!detailsText_.empty())
    details_->setFrame(
        {(box.width - detailsSize.width) / 2, y, detailsSize.width, detailsSize.height});
}

std::string ProgressHUD::displayText() const {
  // Either text alone when the other is empty; both are joined by a single space.
  if (detailsText_.empty()) return labelText_;
  if (labelText_.empty()) return detailsText_;
  return labelText_ + " " + detailsText_;
}

std::string ProgressHUD::dumpDetails() const {
  std::string s;
  // Every mode has a case, and each one begins the string with a space.
  switch (mode_) {
    case ProgressHUDMode::Indeterminate:
      s = " mode=spinner";
      break;
    case ProgressHUDMode::Determinate:
      s = " mode=determinate";
      break;
    case ProgressHUDMode::AnnularDeterminate:
      s = " mode=annular";
      break;
    case ProgressHUDMode::CustomView:
      s = " mode=custom";
      break;
    case ProgressHUDMode::Text:
      s = " mode=text";
      break;
  }
  if (dimBackground_) s += " dimmed";
  if (!detailsText_.empty()) s += " details=\"" + detailsText_ + "\"";
  return s;
}

}  // namespace ui
