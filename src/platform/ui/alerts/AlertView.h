#pragma once
// Alerts. A shown alert is held by the application until a button closes it;
// alerts shown in quick succession stack, the latest on top. Buttons are
// numbered as the platform numbers them: the cancel button first (index 0)
// when there is one, then the other buttons in order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/text/TextField.h"
#include "platform/ui/views/Object.h"

namespace ui {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButton(AlertView&, int /*index*/) {}
  virtual void alertViewCancel(AlertView&) {}
  virtual void willPresentAlertView(AlertView&) {}
  virtual void didPresentAlertView(AlertView&) {}
  virtual void alertViewWillDismiss(AlertView&, int /*index*/) {}
  virtual void alertViewDidDismiss(AlertView&, int /*index*/) {}
  virtual bool alertViewShouldEnableFirstOtherButton(AlertView&) { return true; }
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertView : public Object, public std::enable_shared_from_this<AlertView> {
 public:
  AlertView(std::string title, std::string message, Weak<AlertViewDelegate> delegate = {},
            std::optional<std::string> cancelButtonTitle = std::nullopt,
            std::vector<std::string> otherButtonTitles = {});
  ~AlertView() override;

  // Convenience: build and show.
  static std::shared_ptr<AlertView> show(std::string title, std::string message,
                                         Weak<AlertViewDelegate> delegate,
                                         std::optional<std::string> cancelButtonTitle,
                                         std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  void setTitle(const std::string& t) { title_ = t; }
  const std::string& message() const { return message_; }
  void setMessage(const std::string& m) { message_ = m; }
  long tag() const { return tag_; }
  void setTag(long t) { tag_ = t; }
  Weak<AlertViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<AlertViewDelegate> d) { delegate_ = std::move(d); }
  // Called after the delegate with the tapped index (for screens that prefer
  // a closure).
  void setOnClick(std::function<void(AlertView&, int)> f) { onClick_ = std::move(f); }

  int addButtonWithTitle(const std::string& title);  // returns its index
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  const std::vector<std::string>& buttonTitles() const { return buttons_; }
  int cancelButtonIndex() const { return cancelIndex_; }  // -1 when none
  void setCancelButtonIndex(int i) { cancelIndex_ = i; }
  int firstOtherButtonIndex() const;

  AlertViewStyle alertViewStyle() const { return style_; }
  void setAlertViewStyle(AlertViewStyle s);
  // 0 (and 1 for login and password); nullptr when the style has none.
  std::shared_ptr<TextField> textFieldAtIndex(int index) const;

  void show();
  bool isVisible() const { return visible_; }
  // A button tap: clicked, will-dismiss, the alert leaves, did-dismiss.
  void dismissWithClickedButtonIndex(int index, bool animated = true);
  // Tap by title; false when no button has it.
  bool tapButton(const std::string& title);

  // Visible alerts, oldest first; the last one is on top.
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
  static void dismissAll();  // tests, without delegate calls

  virtual std::string describe() const;  // for ui::dump

 private:
  std::string title_, message_;
  Weak<AlertViewDelegate> delegate_;
  std::function<void(AlertView&, int)> onClick_;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;
  long tag_ = 0;
  AlertViewStyle style_ = AlertViewStyle::Default;
  std::vector<std::shared_ptr<TextField>> fields_;
  bool visible_ = false;
};

}  // namespace ui
