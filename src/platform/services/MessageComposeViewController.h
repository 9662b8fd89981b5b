#pragma once
// The phone's SMS composer: a navigation screen presented modally with its
// recipients and body, whose result (cancelled, sent, failed) goes to its
// delegate; the presenting screen dismisses it.
//
// In this build no message leaves the machine. The composer shows the
// recipients and the body with "取消" and "发送" in its bar; the member's
// answer (a bar tap, the front end's `sms send|cancel|fail`, or a test's
// answerShowing()) is recorded in the outbox and told to the delegate once.
// Whether the device can send text messages is a settable fact.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/text/Label.h"

namespace services {

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

const char* messageComposeResultName(MessageComposeResult result);

class MessageComposeViewController;

class MessageComposeViewControllerDelegate {
 public:
  virtual ~MessageComposeViewControllerDelegate() = default;
  virtual void messageComposeViewController(MessageComposeViewController& controller,
                                            MessageComposeResult result) = 0;
};

class MessageComposeViewController : public ui::NavigationController {
 public:
  MessageComposeViewController();

  static bool canSendText();

  const std::vector<std::string>& recipients() const { return recipients_; }
  void setRecipients(std::vector<std::string> recipients);
  const std::string& body() const { return body_; }
  void setBody(const std::string& body);
  // Held weakly.
  void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // The member's answer: recorded and told to the delegate. Only the first
  // answer counts; false for a later one.
  bool finish(MessageComposeResult result);
  bool isAnswered() const { return answered_; }

  // --- the device (tests and the front end) ---

  struct Message {
    std::vector<std::string> recipients;
    std::string body;
    MessageComposeResult result;
  };
  static void setCanSendText(bool canSend);
  // Every answered composer, oldest first.
  static const std::vector<Message>& outbox();
  // The unanswered composer the key window presents, or nullptr.
  static std::shared_ptr<MessageComposeViewController> showing();
  // Answers showing(); false (with the reason in `why`) when none is open.
  static bool answerShowing(MessageComposeResult result, std::string* why = nullptr);
  // Can send again, empty outbox (between tests).
  static void resetDevice();

 private:
  void refresh();

  std::vector<std::string> recipients_;
  std::string body_;
  std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
  std::shared_ptr<ui::Label> recipientsLabel_;
  std::shared_ptr<ui::Label> bodyLabel_;
  bool answered_ = false;
};

}  // namespace services
