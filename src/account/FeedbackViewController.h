#pragma once
// "意见反馈": the member's messages to the platform and its standard
// acknowledgement, as chat bubbles, kept in the object store "Message"
// (Documents/LeaveMessage.rdb). Each message is written before it is sent
// (`leaveMessage`); the acknowledgement is written when the server accepts
// it.
//
// The log belongs to the member who wrote it: each entry keeps the
// `userId`, and a member sees only their own entries, in the order written.
// A refused (or unsent) message sent again with the same text is the same
// entry, not a second one.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

// A row of the log: the time, the platform's text (type 1) or the member's
// (type 2), over its bubble.
class MessageCell : public ui::TableViewCell {
 public:
  MessageCell();
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& veltranaLabel() const { return veltranaLabel_; }
  const std::shared_ptr<ui::Label>& meLabel() const { return meLabel_; }
  const std::shared_ptr<ui::View>& bubble() const { return bubble_; }
  // Shows `dic` ({type, content, time}) with the text height `height`.
  void show(const sys::Value& dic, double height);

 private:
  std::shared_ptr<ui::Label> timeLabel_, veltranaLabel_, meLabel_;
  std::shared_ptr<ui::View> bubble_;
};

class FeedbackViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TextViewDelegate {
 public:
  static constexpr const char* kStoreFile = "LeaveMessage.rdb";
  static constexpr const char* kAcknowledgement =
      "感谢您的反馈，我们已经记录了您的问题，并且尽快给您回复，请您注意查收新留言。";
  static const store::ObjectModel& model();

  FeedbackViewController();
  ~FeedbackViewController() override;

  void viewDidLoad() override;

  // The log as shown: {type, content, time} per entry.
  const std::vector<sys::Value>& entries() const { return array_; }
  const std::shared_ptr<ui::TableView>& table() const { return table_; }
  const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<ui::Label>& placeholderLabel() const { return placeholderLabel_; }

  void submitAction();
  void queryData();
  // Text height of a content (system 17 within screen width − 80, at most
  // 500) plus 20; the row is 60 higher.
  static double heightForLabel(const std::string& content);
  // 17 points per character, or screen width − 90 past screen width − 100.
  static double bubbleWidth(const std::string& content);

  long numberOfRowsInSection(ui::TableView&, long) override {
    return static_cast<long>(array_.size());
  }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

  bool shouldChangeText(ui::TextView& view, ui::TextRange range, const std::string& text) override;
  void textViewDidChange(ui::TextView& view) override;

 private:
  void addData(const std::string& content, int type);
  void _sendFeedback(const std::string& text);
  void keyboardWillShow();
  void closeKeyboard();
  static std::string getSystemTime();
  static long long currentUserId();

  std::shared_ptr<store::ObjectStore> context_;
  std::vector<sys::Value> array_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  // The last message that got no acknowledgement: sent again unchanged, it
  // is not written twice.
  std::string unacknowledged_;
};

}  // namespace haldren
