/*
 * Declares a delegate interface whose callbacks all default to doing nothing, and the ActionSheet
 * class that holds the title, buttons, cancel and destructive indices and a visibility flag, with
 * static access to the shown sheets. The index setters accept any value unchecked, and that value
 * changes what firstOtherButtonIndex returns and where addButtonWithTitle puts new buttons.
 */
#pragma once
// An action sheet: a title and a column of buttons, numbered as the platform
// numbers them: the destructive button first when there is one, then the
// other buttons, then the cancel button last.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/views/View.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  // Called first on dismissal, before onClick and the will and did dismiss calls.
  virtual void actionSheetClickedButton(ActionSheet&, int /*index*/) {}
  virtual void actionSheetCancel(ActionSheet&) {}
  virtual void willPresentActionSheet(ActionSheet&) {}
  virtual void didPresentActionSheet(ActionSheet&) {}
  virtual void actionSheetWillDismiss(ActionSheet&, int /*index*/) {}
  virtual void actionSheetDidDismiss(ActionSheet&, int /*index*/) {}
};

// enable_shared_from_this is needed because showing and dismissing take shared ownership of the
// sheet.
class ActionSheet : public Object, public std::enable_shared_from_this<ActionSheet> {
 public:
  ActionSheet(std::string title, Weak<ActionSheetDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::optional<std::string> destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles = {});
  ~ActionSheet() override;

  const std::string& title() const { return title_; }
  void setTitle(const std::string& t) { title_ = t; }
  long tag() const { return tag_; }
  void setTag(long t) { tag_ = t; }
  Weak<ActionSheetDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<ActionSheetDelegate> d) { delegate_ = std::move(d); }
  void setOnClick(std::function<void(ActionSheet&, int)> f) { onClick_ = std::move(f); }

  int addButtonWithTitle(const std::string& title);
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  const std::vector<std::string>& buttonTitles() const { return buttons_; }
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int i) { cancelIndex_ = i; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  void setDestructiveButtonIndex(int i) { destructiveIndex_ = i; }
  int firstOtherButtonIndex() const;

  // Shown over `view` (which may be null: the key window).
  void showInView(const ViewPtr& view);
  bool isVisible() const { return visible_; }
  // Null once the view the sheet was shown over has been destroyed, since only a weak reference is
  // kept.
  std::shared_ptr<View> shownInView() const { return shownIn_.lock(); }
  void dismissWithClickedButtonIndex(int index, bool animated = true);
  bool tapButton(const std::string& title);

  static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();
  static void dismissAll();

  std::string describe() const;

 private:
  std::string title_;
  // Checked for null before every callback.
  Weak<ActionSheetDelegate> delegate_;
  std::function<void(ActionSheet&, int)> onClick_;
  std::vector<std::string> buttons_;
  std::optional<std::string> pendingCancel_;
  // -1 means no cancel button; the same holds for destructiveIndex_.
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  // Zero leaves the tag out of describe().
  long tag_ = 0;
  // Guards showInView and dismissal, so repeated calls do nothing.
  bool visible_ = false;
  std::weak_ptr<View> shownIn_;
};

}  // namespace ui
