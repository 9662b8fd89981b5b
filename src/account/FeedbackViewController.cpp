#include "account/FeedbackViewController.h"

#include "account/CommandAnswer.h"
#include "account/MessageCell.h"
#include "account/SessionKeys.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "shell/PZDataService.h"

namespace haldren {

namespace {
constexpr double kBarHeight = 50;
constexpr double kViewTop = 64;
}  // namespace

// The input's delegate (the screen is already the table's, and both kinds of
// delegate share a base).
class FeedbackViewController::InputDelegate : public ui::Object, public ui::TextViewDelegate {
 public:
  explicit InputDelegate(FeedbackViewController* screen) : screen_(screen) {}
  void textViewDidChange(ui::TextView& view) override {
    if (auto* screen = screen_.get()) screen->textViewDidChange(view);
  }
  bool shouldChangeText(ui::TextView& view, ui::TextRange range, const std::string& text) override {
    auto* screen = screen_.get();
    return screen ? screen->shouldChangeText(view, range, text) : true;
  }

 private:
  ui::Weak<FeedbackViewController> screen_;
};

const store::ObjectModel& FeedbackViewController::model() {
  static const store::ObjectModel message{"Message",
                                          {{"Message",
                                            {{"content", store::AttributeType::Text},
                                             {"type", store::AttributeType::Integer},
                                             {"time", store::AttributeType::Text},
                                             {"userId", store::AttributeType::Text}}}}};
  return message;
}

FeedbackViewController::FeedbackViewController() {
  sys::NotificationCenter::standard().addObserver(
      this, ui::kKeyboardWillShowNotification, [this](const sys::Notification& notification) {
        keyboardWillShow(ui::Keyboard::endFrame(notification).size.height);
      });
}

FeedbackViewController::~FeedbackViewController() {
  sys::NotificationCenter::standard().removeObserver(this);
}

void FeedbackViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  openStoreMedia();
  view()->setBackgroundColor(ui::Color::rgb(1.0, 0.988, 0.988));
  const double W = ui::Screen::main().bounds().width();
  // The view starts under the opaque navigation bar.
  const double H = ui::Screen::main().bounds().height() - kViewTop;

  table_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, W, H - kBarHeight),
                                           ui::TableViewStyle::Grouped);
  table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table_->setBackgroundColor(ui::Color::clear());
  table_->registerClass<MessageCell>(MessageCell::kIdentifier);
  table_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  table_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  tableTap_ = std::make_shared<ui::TapGestureRecognizer>();
  tableTap_->addTarget(this, &FeedbackViewController::tapAction);
  table_->addGestureRecognizer(tableTap_);
  view()->addSubview(table_);

  auto bar = std::make_shared<ui::View>(ui::Rect(0, H - kBarHeight, W, kBarHeight));
  bar->setBackgroundColor(ui::Color::white(0.965));
  view()->addSubview(bar);

  submitButton_ = std::make_shared<ui::Button>(ui::Rect(W - 10 - 60, 5, 60, 40));
  submitButton_->setTitle("提交");
  submitButton_->setTitleColor(ui::Color::whiteColor());
  submitButton_->setBackgroundColor(ui::Color::rgb(1.0, 0.5, 0.0));
  submitButton_->setCornerRadius(5);
  submitButton_->addTarget(this, &FeedbackViewController::submitAction,
                           ui::ControlEvent::TouchUpInside);
  bar->addSubview(submitButton_);

  textView_ = std::make_shared<ui::TextView>(ui::Rect(10, 5, W - 10 - 60 - 10 - 10, 40));
  textView_->setFont(ui::Font::system(17));
  textView_->setBackgroundColor(ui::Color::whiteColor());
  textView_->setBorderWidth(0.5);
  textView_->setBorderColor(ui::Color::white(0.6));
  textView_->setCornerRadius(5);
  inputDelegate_ = std::make_shared<InputDelegate>(this);
  textView_->setDelegate(ui::Weak<ui::TextViewDelegate>(inputDelegate_));
  bar->addSubview(textView_);

  placeholderLabel_ = std::make_shared<ui::Label>(textView_->frame());
  placeholderLabel_->setText(kPlaceholder);
  placeholderLabel_->setTextColor(ui::Color::lightGray());
  placeholderLabel_->setUserInteractionEnabled(false);
  bar->addSubview(placeholderLabel_);

  queryData();
}

void FeedbackViewController::openStoreMedia() {
  const auto path = sys::AppHome::documents() / kStoreFile;
  sys::Log::write(path.string());
  try {
    context_ = store::ObjectStore::open(model(), kStoreFile);
  } catch (const std::exception& error) {
    sys::Log::write(std::string("打开数据库文件失败：") + error.what());
    context_.reset();
    return;
  }
  if (context_->isOpen()) {
    sys::Log::write("打开数据库文件成功");
  } else {
    sys::Log::write("打开数据库文件失败：" + context_->openError());
  }
}

sys::Value FeedbackViewController::memberId() const {
  const sys::Value userId = SessionKeys::stored(SessionKeys::kUserId);
  return userId.is_null() ? sys::Value("") : sys::Value(sys::describe(userId));
}

void FeedbackViewController::queryData() {
  array_.clear();
  if (context_) {
    for (const auto& entry : context_->fetch("Message", "userId", memberId())) {
      sys::Value dic = sys::Value::object();
      dic["type"] = entry->value("type");
      dic["content"] = entry->value("content");
      dic["time"] = entry->value("time");
      array_.push_back(std::move(dic));
    }
  }
  if (!table_ || array_.empty()) return;
  table_->reloadData();
  const double end = table_->contentSize().height - table_->bounds().height();
  if (end > 0) table_->setContentOffset(ui::Point(0, end));
}

store::ObjectPtr FeedbackViewController::addData(const std::string& content, long long type,
                                                 const std::string& time) {
  if (!context_) return nullptr;
  auto entry = context_->insert("Message");
  entry->setValue("content", content);
  entry->setValue("type", type);
  entry->setValue("time", time);
  entry->setValue("userId", memberId());
  std::string error;
  if (context_->save(&error)) {
    sys::Log::write("同步成功");
  } else {
    sys::Log::write("同步失败：" + error);
  }
  queryData();
  return entry;
}

std::string FeedbackViewController::getSystemTime() {
  return sys::DateFormatter("yyyy-MM-dd HH:mm").stringFromDate(sys::CalendarClock::now());
}

void FeedbackViewController::submitAction() {
  closeKeyboard();
  const std::string question = textView_->text();
  if (question.empty()) return;
  store::ObjectPtr entry = unacknowledged_;
  const bool again =
      entry && !entry->isDeleted() && entry->value("content") == sys::Value(question);
  if (!again) entry = addData(question, 2, getSystemTime());
  unacknowledged_ = entry;
  _sendFeedback(question, entry);
}

void FeedbackViewController::_sendFeedback(const std::string& question,
                                           const store::ObjectPtr& entry) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["question"] = sys::addingPercentEscapes(question);
  secondDic["type"] = 49;
  auto self = std::static_pointer_cast<FeedbackViewController>(shared_from_this());
  PZDataService::send(
      Command::leaveMessage, secondDic,
      [self, entry](const std::optional<sys::Value>& answer) {
        sys::Log::write(
            "leaveMessage answered " +
            (answer ? sys::JsonText::writeCompact(*answer).value_or("?") : std::string("nothing")));
        const CommandAnswer read = CommandAnswer::read(answer);
        if (!read.succeeded()) {
          read.showFailure();
          return;
        }
        if (self->unacknowledged_ == entry) self->unacknowledged_.reset();
        self->textView_->setText("");
        self->textViewDidChange(*self->textView_);
        self->addData(kAcknowledgement, 1, getSystemTime());
      },
      [](const net::Error& error) {
        sys::Log::write("leaveMessage failed: " + error.description());
      });
}

long FeedbackViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(array_.size());
}

std::optional<double> FeedbackViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath& path) {
  const sys::Value& dic = array_.at(path.row);
  const sys::Value* content = sys::find(dic, "content");
  return MessageCell::textHeight(content && content->is_string() ? content->get<std::string>()
                                                                 : std::string()) +
         60;
}

std::shared_ptr<ui::TableViewCell> FeedbackViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell =
      std::dynamic_pointer_cast<MessageCell>(table.dequeueReusableCell(MessageCell::kIdentifier));
  if (!cell) cell = std::make_shared<MessageCell>();
  const sys::Value& dic = array_.at(path.row);
  const sys::Value* content = sys::find(dic, "content");
  cell->setDic(dic,
               MessageCell::textHeight(content && content->is_string() ? content->get<std::string>()
                                                                       : std::string()));
  return cell;
}

void FeedbackViewController::textViewDidChange(ui::TextView& view) {
  placeholderLabel_->setHidden(!view.text().empty());
}

bool FeedbackViewController::shouldChangeText(ui::TextView&, ui::TextRange,
                                              const std::string& text) {
  if (text == "\n") {
    closeKeyboard();
    return false;
  }
  return true;
}

void FeedbackViewController::keyboardWillShow(double keyboardHeight) {
  if (!isViewLoaded()) return;
  auto moved = view();
  ui::Rect frame = moved->frame();
  frame.origin.y = kViewTop - keyboardHeight;
  ui::animate(kSlideDuration, [moved, frame] { moved->setFrame(frame); });
}

void FeedbackViewController::tapAction() {
  closeKeyboard();
}

void FeedbackViewController::closeKeyboard() {
  if (!isViewLoaded()) return;
  textView_->resignFirstResponder();
  auto moved = view();
  ui::Rect frame = moved->frame();
  frame.origin.y = kViewTop;
  ui::animate(kSlideDuration, [moved, frame] { moved->setFrame(frame); });
}

}  // namespace haldren
