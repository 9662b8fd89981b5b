/*
 * Builds this build's SMS composer: the constructor makes one page with recipient and body labels
 * and a cancel and a send bar button, both of which call finish. A single process-wide Device
 * holds whether text can be sent and the outbox of answered messages, shared by every composer.
 * finish records only the first answer, then tells the delegate. showing looks through the key
 * window's presented chain for the topmost unanswered composer, and answerShowing answers it as a
 * test or the front end would.
 */
#include "platform/services/MessageComposeViewController.h"

#include <utility>

#include "platform/ui/controllers/Application.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"

namespace services {

namespace {

// Created once, on first use, by device(); resetDevice assigns a fresh Device, so canSend is true
// again and the outbox is empty.
struct Device {
  bool canSend = true;
  std::vector<MessageComposeViewController::Message> outbox;
};

Device& device() {
  static Device d;
  return d;
}

// Comma-joins the recipients for the label, e.g. {"a","b"} gives "a, b"; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

const char* messageComposeResultName(MessageComposeResult result) {
  switch (result) {
    case MessageComposeResult::Cancelled:
      return "cancelled";
    case MessageComposeResult::Sent:
      return "sent";
    case MessageComposeResult::Failed:
      return "failed";
  }
  // Reached only for a value outside the three named results, which reads as cancelled.
  return "cancelled";
}

MessageComposeViewController::MessageComposeViewController() {
  auto page = std::make_shared<ui::ViewController>();
  page->setTitle("新信息");
  const double width = ui::Screen::main().bounds().size.width;
  // Labels span the screen less a 15-point margin on each side, e.g. 345 wide on a 375-wide
  // screen.
  recipientsLabel_ = std::make_shared<ui::Label>(ui::Rect{15, 74, width - 30, 30});
  bodyLabel_ = std::make_shared<ui::Label>(ui::Rect{15, 114, width - 30, 200});
  bodyLabel_->setNumberOfLines(0);
  page->view()->addSubview(recipientsLabel_);
  page->view()->addSubview(bodyLabel_);
  // The bar keeps the composer weakly: the composer owns the bar.
  auto* self = this;
  page->navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      "取消", ui::BarButtonItemStyle::Plain,
      [self] { self->finish(MessageComposeResult::Cancelled); }));
  page->navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      "发送", ui::BarButtonItemStyle::Done, [self] { self->finish(MessageComposeResult::Sent); }));
  setViewControllers({page});
  // Fills the labels at once, so a new composer shows the recipients prefix and an empty body
  // before any setter runs.
  refresh();
}

bool MessageComposeViewController::canSendText() {
  return device().canSend;
}

void MessageComposeViewController::setCanSendText(bool canSend) {
  device().canSend = canSend;
}

const std::vector<MessageComposeViewController::Message>& MessageComposeViewController::outbox() {
  return device().outbox;
}

void MessageComposeViewController::resetDevice() {
  device() = Device{};
}

void MessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
  recipients_ = std::move(recipients);
  refresh();
}

void MessageComposeViewController::setBody(const std::string& body) {
  body_ = body;
  refresh();
}

void MessageComposeViewController::refresh() {
  recipientsLabel_->setText("收件人：" + joined(recipients_));
  bodyLabel_->setText(body_);
}

bool MessageComposeViewController::finish(MessageComposeResult result) {
  if (answered_) return false;
  answered_ = true;
  // Recorded before the delegate runs, so the outbox already holds this answer when the delegate
  // looks.
  device().outbox.push_back({recipients_, body_, result});
  // Alive until the delegate has run, even if it dismisses us.
  auto keep = weak_from_this().lock();
  if (auto delegate = delegate_.lock()) delegate->messageComposeViewController(*this, result);
  return true;
}

std::shared_ptr<MessageComposeViewController> MessageComposeViewController::showing() {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return nullptr;
  const auto chain = window->presentedChain();
  // Walks from the newest presentation down, skipping composers already answered but not yet
  // dismissed.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto composer = std::dynamic_pointer_cast<MessageComposeViewController>(*it);
    if (composer && !composer->isAnswered()) return composer;
  }
  return nullptr;
}

bool MessageComposeViewController::answerShowing(MessageComposeResult result, std::string* why) {
  auto composer = showing();
  if (!composer) {
    if (why) *why = "no SMS composer is open";
    return false;
  }
  return composer->finish(result);
}

}  // namespace services
