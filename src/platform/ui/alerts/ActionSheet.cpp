/*
 * Keeps an action sheet's button titles in platform order and moves the sheet into and out of a
 * process-wide list of shown sheets, telling the delegate before and after each change. The list
 * holds shared pointers, so a shown sheet needs no other owner, but the sheet must already be
 * owned by a shared_ptr when shown or dismissed. tapButton dismisses by title, and a reset hook
 * clears the list without any delegate calls.
 */
#include "platform/ui/alerts/ActionSheet.h"

#include <algorithm>

#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"

namespace ui {

namespace {
std::vector<std::shared_ptr<ActionSheet>>& shownSheets() {
  static std::vector<std::shared_ptr<ActionSheet>> v;
  return v;
}
}  // namespace

ActionSheet::ActionSheet(std::string title, Weak<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
  // Example: destructive "Delete", others {"A", "B"} and cancel "Cancel" give [Delete, A, B,
  // Cancel], with destructive index 0 and cancel index 3.
  if (destructiveButtonTitle) {
    buttons_.push_back(*destructiveButtonTitle);
    destructiveIndex_ = 0;
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
  if (cancelButtonTitle) {
    buttons_.push_back(*cancelButtonTitle);
    cancelIndex_ = static_cast<int>(buttons_.size()) - 1;
  }
}

ActionSheet::~ActionSheet() = default;

int ActionSheet::addButtonWithTitle(const std::string& title) {
  // Buttons added later go before the cancel button, as the platform lays
  // them out when the cancel button came with the constructor.
  if (cancelIndex_ >= 0 && cancelIndex_ == static_cast<int>(buttons_.size()) - 1) {
    buttons_.insert(buttons_.begin() + cancelIndex_, title);
    ++cancelIndex_;
    return cancelIndex_ - 1;
  }
  buttons_.push_back(title);
  return static_cast<int>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<std::size_t>(index)];
}

int ActionSheet::firstOtherButtonIndex() const {
  // Returns -1 when there are no buttons or every button is the cancel or destructive one.
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  return -1;
}

void ActionSheet::showInView(const ViewPtr& view) {
  if (visible_) return;
  auto self = shared_from_this();
  shownIn_ = view ? view : ViewPtr(Application::shared().keyWindow());
  visible_ = true;
  shownSheets().push_back(self);
  // delegate_ is read afresh before each call, so a callback that clears or replaces the delegate
  // is honoured by the next call.
  if (auto* d = delegate_.get()) d->willPresentActionSheet(*this);
  if (auto* d = delegate_.get()) d->didPresentActionSheet(*this);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
  if (!visible_) return;
  // Keeps the sheet alive through the remaining callbacks after the list below drops its
  // reference; index reaches the callbacks without a range check.
  auto self = shared_from_this();
  if (auto* d = delegate_.get()) d->actionSheetClickedButton(*this, index);
  if (onClick_) onClick_(*this, index);
  if (auto* d = delegate_.get()) d->actionSheetWillDismiss(*this, index);
  visible_ = false;
  auto& list = shownSheets();
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  if (auto* d = delegate_.get()) d->actionSheetDidDismiss(*this, index);
  sys::RunLoop::main().releaseLater(self);
}

bool ActionSheet::tapButton(const std::string& title) {
  auto it = std::find(buttons_.begin(), buttons_.end(), title);
  // Duplicate titles resolve to the first match.
  if (it == buttons_.end() || !visible_) return false;
  dismissWithClickedButtonIndex(static_cast<int>(it - buttons_.begin()), true);
  return true;
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
  return shownSheets();
}

void ActionSheet::dismissAll() {
  // No delegate or onClick calls are made, and clearing the list may destroy sheets that nobody
  // else owns.
  for (auto& s : shownSheets()) s->visible_ = false;
  shownSheets().clear();
}

std::string ActionSheet::describe() const {
  std::string s = "ActionSheet \"" + title_ + "\" buttons=[";
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (i) s += ", ";
    s += "\"" + buttons_[i] + "\"";
  }
  s += "]";
  // Example: title "T", buttons A and B, tag 5 give ActionSheet "T" buttons=["A", "B"] tag=5.
  if (tag_) s += " tag=" + std::to_string(tag_);
  return s;
}

namespace {
const sys::ResetRegistration sheetReset("action sheets", sys::ResetStage::presented,
                                        [] { ActionSheet::dismissAll(); });
}  // namespace

}  // namespace ui
