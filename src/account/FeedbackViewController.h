#pragma once
// The feedback screen: the member leaves a message for the platform
// (`leaveMessage`) and sees the conversation as bubbles. The log lives in the
// object store "Message" (file "LeaveMessage.rdb" in Documents); each entry
// is written before its message is sent, and the platform's acknowledgement
// once the server has accepted it.
//
// The log belongs to the member who wrote it: every entry keeps the member's
// `userId`, and the screen shows only the entries of the member logged in
// now, in the order written. A message refused (or not delivered) and sent
// again unchanged is sent again, not written twice.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "shell/BaseViewController.h"

namespace haldren {

class FeedbackViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
 public:
  static constexpr const char* kStoreFile = "LeaveMessage.rdb";
  static constexpr const char* kAcknowledgement =
      "感谢您的反馈，我们已经记录了您的问题，并且尽快给您回复，请您注意查收新留言。";
  static constexpr const char* kPlaceholder = " 我想说...";
  static constexpr double kSlideDuration = 0.25;

  // The store's model: entity Message {content, type, time, userId}.
  static const store::ObjectModel& model();

  FeedbackViewController();
  ~FeedbackViewController() override;

  void viewDidLoad() override;

  // Opens the store.
  void openStoreMedia();
  // Reads the member's log into the list and scrolls to its end.
  void queryData();
  // Writes one entry, then reads the log again; the entry written.
  store::ObjectPtr addData(const std::string& content, long long type, const std::string& time);
  // "提交".
  void submitAction();
  static std::string getSystemTime();

  const std::vector<sys::Value>& array() const { return array_; }
  const std::shared_ptr<ui::TableView>& table() const { return table_; }
  const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<ui::Label>& placeholderLabel() const { return placeholderLabel_; }
  const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }

  long numberOfRowsInSection(ui::TableView&, long) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

  // The input's delegate steps: each edit shows or hides the placeholder;
  // the return key closes the keyboard instead of breaking the line.
  void textViewDidChange(ui::TextView& view);
  bool shouldChangeText(ui::TextView& view, ui::TextRange range, const std::string& text);

  void keyboardWillShow(double keyboardHeight);
  void tapAction();

 private:
  void _sendFeedback(const std::string& question, const store::ObjectPtr& entry);
  void closeKeyboard();
  sys::Value memberId() const;

  std::shared_ptr<store::ObjectStore> context_;
  std::vector<sys::Value> array_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  std::shared_ptr<ui::Button> submitButton_;
  std::shared_ptr<ui::TapGestureRecognizer> tableTap_;
  class InputDelegate;
  std::shared_ptr<InputDelegate> inputDelegate_;
  // The member's last message that the server has not accepted.
  store::ObjectPtr unacknowledged_;
};

}  // namespace haldren
