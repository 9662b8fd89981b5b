/*
 * Models alert views with a title, a message, buttons and optional text fields, and tracks them
 * while on screen in a process-wide list of shared pointers that keeps them alive. show adds an
 * alert to the list and tells the delegate. dismissWithClickedButtonIndex ends editing in the
 * fields, reports the click, removes the alert from the list and then reports the dismissal.
 * Unlike the action sheet, the cancel button comes first, and tapButton asks the delegate before
 * the first other button may dismiss.
 */
#include "platform/ui/alerts/AlertView.h"

#include <algorithm>

#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"

namespace ui {

namespace {
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
  static std::vector<std::shared_ptr<AlertView>> v;
  return v;
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, Weak<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  // Example: cancel "Cancel" and others {"OK"} give [Cancel, OK] with cancel 0 and first other 1;
  // with no cancel, [OK] has cancel -1 and first other 0.
  if (cancelButtonTitle) {
    buttons_.push_back(*cancelButtonTitle);
    cancelIndex_ = 0;
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

AlertView::~AlertView() = default;

std::shared_ptr<AlertView> AlertView::show(std::string title, std::string message,
                                           Weak<AlertViewDelegate> delegate,
                                           std::optional<std::string> cancelButtonTitle,
                                           std::vector<std::string> otherButtonTitles) {
  // make_shared gives the shared ownership that show() needs for shared_from_this.
  auto alert =
      std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                  std::move(cancelButtonTitle), std::move(otherButtonTitles));
  alert->show();
  return alert;
}

int AlertView::addButtonWithTitle(const std::string& title) {
  // Always appended; there is no cancel-button reordering here, unlike ActionSheet.
  buttons_.push_back(title);
  return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<std::size_t>(index)];
}

int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) return i;
  return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle s) {
  style_ = s;
  // The fields are rebuilt on every call, so text in earlier fields is lost, and Default leaves
  // none.
  fields_.clear();
  auto make = [this](bool secure, const std::string& placeholder) {
    auto f = std::make_shared<TextField>(Rect{0, 0, 260, 29});
    f->setSecureTextEntry(secure);
    f->setPlaceholder(placeholder);
    fields_.push_back(f);
  };
  switch (s) {
    case AlertViewStyle::Default:
      break;
    case AlertViewStyle::SecureTextInput:
      make(true, "");
      break;
    case AlertViewStyle::PlainTextInput:
      make(false, "");
      break;
    case AlertViewStyle::LoginAndPasswordInput:
      // Login is field 0 with plain entry, and Password is field 1 with secure entry.
      make(false, "Login");
      make(true, "Password");
      break;
  }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
  return fields_[static_cast<std::size_t>(index)];
}

void AlertView::show() {
  if (visible_) return;
  auto self = shared_from_this();
  visible_ = true;
  shownAlerts().push_back(self);
  if (auto* d = delegate_.get()) d->willPresentAlertView(*this);
  if (auto* d = delegate_.get()) d->didPresentAlertView(*this);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
  if (!visible_) return;
  auto self = shared_from_this();  // alive until the delegate calls end
  // The fields stop editing before any delegate hears of the click.
  for (auto& f : fields_) f->endEditing(true);
  if (auto* d = delegate_.get()) d->alertViewClickedButton(*this, index);
  if (onClick_) onClick_(*this, index);
  if (auto* d = delegate_.get()) d->alertViewWillDismiss(*this, index);
  visible_ = false;
  auto& list = shownAlerts();
  // Removal compares pointers, so only this alert leaves the list.
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  if (auto* d = delegate_.get()) d->alertViewDidDismiss(*this, index);
  sys::RunLoop::main().releaseLater(self);
}

bool AlertView::tapButton(const std::string& title) {
  auto it = std::find(buttons_.begin(), buttons_.end(), title);
  if (it == buttons_.end() || !visible_) return false;
  int index = static_cast<int>(it - buttons_.begin());
  // The first other button dismisses only if the delegate, when present, allows it; with no
  // delegate it is always allowed.
  if (index == firstOtherButtonIndex())
    if (auto* d = delegate_.get())
      if (!d->alertViewShouldEnableFirstOtherButton(*this)) return false;
  dismissWithClickedButtonIndex(index, true);
  return true;
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
  return shownAlerts();
}

void AlertView::dismissAll() {
  // Each alert is marked hidden before the list drops it, with no endEditing on its fields and no
  // callbacks.
  for (auto& a : shownAlerts()) a->visible_ = false;
  shownAlerts().clear();
}

std::string AlertView::describe() const {
  std::string s = "AlertView \"" + title_ + "\"";
  if (!message_.empty()) s += " message=\"" + message_ + "\"";
  s += " buttons=[";
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (i) s += ", ";
    s += "\"" + buttons_[i] + "\"";
  }
  s += "]";
  if (tag_) s += " tag=" + std::to_string(tag_);
  // Each text field adds a field="..." entry with its display text, in field order.
  for (auto& f : fields_) s += " field=\"" + f->displayText() + "\"";
  return s;
}

namespace {
// Tests: alerts on screen go without their delegates hearing of it.
const sys::ResetRegistration alertReset("alerts", sys::ResetStage::presented,
                                        [] { AlertView::dismissAll(); });
}  // namespace

}  // namespace ui
