/*
 * Shows the current member's feedback log as a table of chat bubbles, backed by an object store
 * that viewDidLoad opens. queryData rebuilds array_ from the store entries whose userId matches
 * the stored member id, then scrolls to the end. addData inserts one entry, saves it and calls
 * queryData, so the table is re-read from the store after every write. submitAction writes the
 * member's text as type 2, unless it repeats the unacknowledged text, and _sendFeedback posts it;
 * a successful answer clears the input and writes the acknowledgement as type 1. MessageCell::show
 * lays out one row, taking its width from bubbleWidth and its height from heightForLabel, the same
 * value the row height callback uses.
 */
#include "account/FeedbackViewController.h"

#include <algorithm>

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

namespace {
// Height of the input bar at the bottom; the table is shortened by it, and the bar starts where
// the table ends.
constexpr double kBarHeight = 50;
// One font serves both measuring and drawing, so heightForLabel's measured height matches the text
// the labels render.
const ui::Font kTextFont = ui::Font::system(17);

// Read from the main screen on every call rather than cached.
double screenWidth() {
  return ui::Screen::main().bounds().width();
}
}  // namespace

// --- cell ---------------------------------------------------------------------------

MessageCell::MessageCell() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(ui::Color::clear());
  const double width = screenWidth();
  bubble_ = std::make_shared<ui::View>();
  bubble_->setCornerRadius(10);
  contentView()->addSubview(bubble_);
  // The time label is centred: x = width/2 − 70 with width 140, so on a 375-wide screen it spans
  // 117.5 to 257.5.
  timeLabel_ = std::make_shared<ui::Label>(ui::Rect(width / 2 - 70, 10, 140, 20));
  timeLabel_->setCornerRadius(5);
  timeLabel_->setTextAlignment(ui::TextAlignment::Center);
  timeLabel_->setFont(ui::Font::system(12));
  timeLabel_->setTextColor(ui::Color::gray());
  contentView()->addSubview(timeLabel_);
  // Both sender labels are created once; show hides whichever one the row's type does not use.
  veltranaLabel_ = std::make_shared<ui::Label>();
  veltranaLabel_->setNumberOfLines(0);
  veltranaLabel_->setFont(kTextFont);
  contentView()->addSubview(veltranaLabel_);
  meLabel_ = std::make_shared<ui::Label>();
  meLabel_->setNumberOfLines(0);
  meLabel_->setFont(kTextFont);
  meLabel_->setTextColor(ui::Color::whiteColor());
  contentView()->addSubview(meLabel_);
}

// Sizes the cell to height + 60, which matches heightForRowAtIndexPath, and places the bubble at
// the left for type 1 or the right otherwise. A missing type reads as 0: it takes the right-hand
// branch, but both labels stay hidden.
void MessageCell::show(const sys::Value& dic, double height) {
  const double width = screenWidth();
  const long long type = sys::integerValue(dic.value("type", sys::Value(0)));
  const std::string content = sys::stringAt(dic, "content").value_or("");
  // The bubble width comes from the character-count estimate, not from measured text.
  const double w = FeedbackViewController::bubbleWidth(content);
  setFrame({0, 0, width, height + 60});
  timeLabel_->setText(sys::stringAt(dic, "time").value_or(""));
  if (type == 1) {
    bubble_->setFrame({5, 40, w, height + 10});
    bubble_->setBackgroundColor(ui::Color::rgb255(223, 222, 229));
  } else {
    // The bubble's right edge sits 10 from the screen edge, and it is 2 wider than the estimate.
    bubble_->setFrame({width - w - 10, 40, w + 2, height + 10});
    bubble_->setBackgroundColor(ui::Color::rgb255(17, 108, 253));
  }
  // Both labels take the bubble frame inset by 8 horizontally and 5 vertically.
  const ui::Rect text = bubble_->frame().insetBy(8, 5);
  veltranaLabel_->setFrame(text);
  meLabel_->setFrame(text);
  veltranaLabel_->setText(type == 1 ? content : "");
  veltranaLabel_->setHidden(type != 1);
  meLabel_->setText(type == 2 ? content : "");
  meLabel_->setHidden(type != 2);
  // Uses the same 17-per-character threshold as bubbleWidth. Past it the bubble is capped, so the
  // text wraps and is left-aligned; shorter texts align right. With width 375 the threshold is
  // 275: 16 characters give 272, aligned right, and 17 give 289, aligned left.
  const bool long_ = 17.0 * static_cast<double>(ui::utf16Length(content)) > width - 100;
  meLabel_->setTextAlignment(long_ ? ui::TextAlignment::Left : ui::TextAlignment::Right);
}

// --- screen -------------------------------------------------------------------------

const store::ObjectModel& FeedbackViewController::model() {
  // Built once on first use: one entity, "Message", whose userId attribute is what queryData
  // filters on.
  static const store::ObjectModel model{"Message",
                                        {{"Message",
                                          {{"content", store::AttributeType::Text},
                                           {"type", store::AttributeType::Integer},
                                           {"time", store::AttributeType::Text},
                                           {"userId", store::AttributeType::Integer}}}}};
  return model;
}

// The observer captures `this`; the destructor removes it under the same key.
FeedbackViewController::FeedbackViewController() {
  setHidesBottomBarWhenPushed(true);
  sys::NotificationCenter::standard().addObserver(
      this, ui::kKeyboardWillShowNotification,
      [this](const sys::Notification&) { keyboardWillShow(); });
}

FeedbackViewController::~FeedbackViewController() {
  sys::NotificationCenter::standard().removeObserver(this);
}

// Minute precision, so two messages sent in the same minute show the same time.
std::string FeedbackViewController::getSystemTime() {
  return sys::DateFormatter("yyyy-MM-dd HH:mm").stringFromDate(sys::CalendarClock::now());
}

// The same stored id is written on every entry and used as the fetch filter, so a different login
// sees a different log.
long long FeedbackViewController::currentUserId() {
  return sys::integerValue(SessionKeys::stored(SessionKeys::kUserId));
}

// Measures the text within screen width − 80, caps the height at 500 and adds 20. A text measuring
// 820 gives 520; a text measuring 40 gives 60.
double FeedbackViewController::heightForLabel(const std::string& content) {
  const ui::Size box = ui::TextMeasurer::boundingBox(content, kTextFont, screenWidth() - 80);
  return std::min(box.height, 500.0) + 20;
}

// Estimates 17 points per UTF-16 unit. With width 375, 10 units give 170, while 20 units give 340,
// which exceeds 275, so the width is 285.
double FeedbackViewController::bubbleWidth(const std::string& content) {
  const double width = 17.0 * static_cast<double>(ui::utf16Length(content));
  return width > screenWidth() - 100 ? screenWidth() - 90 : width;
}

void FeedbackViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Laid out on the screen below the navigation bar, the bar at its bottom.
  const ui::Rect bounds = ui::Screen::main().bounds();
  view()->setBackgroundColor(ui::Color::rgb(1.0, 0.988, 0.988));

  // Logs only the file path and whether it opened; the rest of the screen uses context_ either
  // way.
  context_ = store::ObjectStore::open(model(), kStoreFile);
  sys::Log::write(context_->file().string());
  if (context_->isOpen())
    sys::Log::write("打开数据库文件成功");
  else
    sys::Log::write("打开数据库文件失败：" + context_->openError());

  // The table's height leaves 64 plus the bar height; the bar below is placed at exactly that y.
  table_ = std::make_shared<ui::TableView>(
      ui::Rect(0, 0, bounds.width(), bounds.height() - 64 - kBarHeight),
      ui::TableViewStyle::Grouped);
  table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table_->setBackgroundColor(ui::Color::clear());
  table_->setDataSource(this);
  table_->setDelegate(this);
  // A tap anywhere on the table dismisses the keyboard and moves the view back down.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &FeedbackViewController::closeKeyboard);
  table_->addGestureRecognizer(tap);
  view()->addSubview(table_);

  auto bar = std::make_shared<ui::View>(
      ui::Rect(0, bounds.height() - 64 - kBarHeight, bounds.width(), kBarHeight));
  bar->setBackgroundColor(ui::Color::white(0.965));
  textView_ = std::make_shared<ui::TextView>(ui::Rect(10, 5, bounds.width() - 90, 40));
  textView_->setFont(ui::Font::system(17));
  textView_->setBackgroundColor(ui::Color::whiteColor());
  textView_->setBorderWidth(0.5);
  textView_->setBorderColor(ui::Color::white(0.6));
  textView_->setCornerRadius(5);
  textView_->setDelegate(this);
  bar->addSubview(textView_);
  // Overlays the text view with the same frame. Interaction is disabled so taps reach the text
  // view, and textViewDidChange shows it only while the text is empty.
  placeholderLabel_ = std::make_shared<ui::Label>(textView_->frame());
  placeholderLabel_->setText(" 我想说...");
  placeholderLabel_->setTextColor(ui::Color::lightGray());
  placeholderLabel_->setUserInteractionEnabled(false);
  bar->addSubview(placeholderLabel_);
  // The text view ends at width − 80 and the button starts at width − 70, which leaves a 10-point
  // gap.
  auto submit = std::make_shared<ui::Button>(ui::Rect(bounds.width() - 70, 5, 60, 40));
  submit->setTitle("提交");
  submit->setTitleColor(ui::Color::whiteColor());
  submit->setBackgroundColor(ui::Color::orange());
  submit->setCornerRadius(5);
  submit->addTarget(this, &FeedbackViewController::submitAction, ui::ControlEvent::TouchUpInside);
  bar->addSubview(submit);
  view()->addSubview(bar);

  // Runs only after table_ exists, since queryData reloads and scrolls it.
  queryData();
}

void FeedbackViewController::queryData() {
  array_.clear();
  // Copies only type, content and time into each dictionary, in the order fetch returns them;
  // userId is dropped once it has been used as the filter.
  for (const auto& entry : context_->fetch("Message", "userId", currentUserId())) {
    sys::Value dic = sys::Value::object();
    dic["type"] = entry->value("type");
    dic["content"] = entry->value("content");
    dic["time"] = entry->value("time");
    array_.push_back(std::move(dic));
  }
  // With no entries it returns before reloading or scrolling.
  if (array_.empty()) return;
  table_->reloadData();
  // Scrolls to the last row: content height minus visible height, floored at 0 when the content
  // fits.
  const double end = table_->contentSize().height - table_->bounds().height();
  table_->setContentOffset({0, std::max(0.0, end)});
}

// A failed save is only logged; queryData still runs and shows whatever the store returns.
void FeedbackViewController::addData(const std::string& content, int type) {
  auto entry = context_->insert("Message");
  entry->setValue("content", content);
  entry->setValue("type", type);
  entry->setValue("time", getSystemTime());
  entry->setValue("userId", currentUserId());
  std::string error;
  if (context_->save(&error))
    sys::Log::write("同步成功");
  else
    sys::Log::write("同步失败：" + error);
  queryData();
}

void FeedbackViewController::submitAction() {
  // The keyboard closes even when the text turns out to be empty.
  closeKeyboard();
  const std::string text = textView_->text();
  if (text.empty()) return;
  // Resending the same text after a refusal or failure sends it again without writing a second
  // entry. Any other text is written first, before the network call.
  if (text != unacknowledged_) addData(text, 2);
  // Stays set until a successful answer clears it.
  unacknowledged_ = text;
  _sendFeedback(text);
}

void FeedbackViewController::_sendFeedback(const std::string& text) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  // The question is percent-escaped; the stored entry keeps the unescaped text.
  secondDic["question"] = sys::addingPercentEscapes(text);
  secondDic["type"] = 49;
  // The callbacks hold a shared pointer, so the controller stays alive until the answer arrives.
  auto self = std::static_pointer_cast<FeedbackViewController>(shared_from_this());
  PZDataService::send(
      Command::leaveMessage, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        sys::Log::write("leaveMessage answered " +
                        (answer ? sys::describe(*answer) : std::string("(null)")));
        // A missing answer code counts as failure; a failure only shows its message and leaves the
        // text and unacknowledged_ in place.
        const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
        if (!read.succeeded()) {
          read.showFailure();
          return;
        }
        // Cleared so that the same text typed later is written again as a new entry.
        self->unacknowledged_.clear();
        self->textView_->setText("");
        self->placeholderLabel_->setHidden(false);
        self->addData(kAcknowledgement, 1);
      },
      [](const net::Error& error) {
        sys::Log::write("leaveMessage failed: " + error.description());
      });
}

// A new cell per row with no reuse; it receives the same height the row callback reports.
std::shared_ptr<ui::TableViewCell> FeedbackViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  auto cell = std::make_shared<MessageCell>();
  const auto& dic = array_[static_cast<std::size_t>(path.row)];
  cell->show(dic, heightForLabel(sys::stringAt(dic, "content").value_or("")));
  return cell;
}

std::optional<double> FeedbackViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath& path) {
  const auto& dic = array_[static_cast<std::size_t>(path.row)];
  // The 60 covers the time label and margins above the bubble, matching the height + 60 frame in
  // show.
  return heightForLabel(sys::stringAt(dic, "content").value_or("")) + 60;
}

bool FeedbackViewController::shouldChangeText(ui::TextView&, ui::TextRange,
                                              const std::string& text) {
  // Only a replacement that is exactly "\n" (the return key) closes the keyboard and is refused;
  // pasted text containing newlines passes.
  if (text == "\n") {
    closeKeyboard();
    return false;
  }
  return true;
}

void FeedbackViewController::textViewDidChange(ui::TextView& view) {
  placeholderLabel_->setHidden(!view.text().empty());
}

// Raises the whole root view by the keyboard height: with a 216-high keyboard, y becomes 64 − 216
// = −152.
void FeedbackViewController::keyboardWillShow() {
  if (!isViewLoaded()) return;
  const double height = ui::Keyboard::height();
  auto root = view();
  ui::animate(0.25, [root, height] {
    ui::Rect frame = root->frame();
    frame.origin.y = 64 - height;
    root->setFrame(frame);
  });
}

// Resets y to 64, undoing keyboardWillShow; this runs on table taps, on return and on submit.
void FeedbackViewController::closeKeyboard() {
  view()->endEditing(true);
  auto root = view();
  ui::animate(0.25, [root] {
    ui::Rect frame = root->frame();
    frame.origin.y = 64;
    root->setFrame(frame);
  });
}

}  // namespace haldren
