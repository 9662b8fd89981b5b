/*
 * Runs the partner picker. viewDidLoad builds a self-made 64-point header, the table and a
 * spinner, then sends one `subscribeList` request. applyAnswer fills two parallel arrays:
 * manArray_ holds the rows and selectedArray_ holds each row's IM name and tick flag, with
 * selectedNum_ counting the ticks. Row taps flip a flag and the count, and updateConfirm then
 * enables or greys out "确定". rightButtonAction reads the ticked names from selectedArray_.
 */
#include "chat/list/ChooseChatManController.h"

#include "chat/list/ChooseChatManCell.h"
#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/AvatarAddress.h"

namespace haldren {

void ChooseChatManController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::whiteColor());
  _createViews();
  _loadData();
}

void ChooseChatManController::_createViews() {
  const ui::Rect screen = ui::Screen::main().bounds();
  const double w = screen.width(), h = screen.height();

  // The header stands in for a navigation bar. The title, "取消" and "确定" are added to view() and
  // placed over the header by their frames.
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, w, 64));
  header->setBackgroundColor(ui::Color::white(0.995));
  auto line = std::make_shared<ui::View>(ui::Rect(0, 63.5, w, 0.5));
  line->setBackgroundColor(ui::Color::gray());
  header->addSubview(line);
  view()->addSubview(header);

  auto title = std::make_shared<ui::Label>(ui::Rect(w / 2 - 50, 24, 100, 40));
  title->setText("发起聊天");
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setTextColor(ui::Color::white(0.3255));
  view()->addSubview(title);

  auto cancel = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(10, 29, 50, 30));
  cancel->setTitle("取消");
  cancel->titleLabel()->setFont(ui::Font::system(15));
  cancel->setTitleColor(ui::Color::rgb(0.99, 0.17, 0.03));
  cancel->addTarget(this, &ChooseChatManController::leftButtonAction,
                    ui::ControlEvent::TouchUpInside);
  view()->addSubview(cancel);

  rightButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(w - 60, 29, 50, 30));
  rightButton_->setTitle("确定");
  rightButton_->titleLabel()->setFont(ui::Font::system(15));
  rightButton_->setTitleColor(ui::Color::whiteColor());
  rightButton_->setBackgroundColor(ui::Color::rgb(0.9843, 0.3019, 0.3255));
  rightButton_->setCornerRadius(5);
  rightButton_->setClipsToBounds(true);
  // "确定" starts untouchable. rightView_, a translucent gray 50×30 view, covers the whole button so
  // it looks disabled. updateConfirm switches both together.
  rightButton_->setUserInteractionEnabled(false);
  rightButton_->addTarget(this, &ChooseChatManController::rightButtonAction,
                          ui::ControlEvent::TouchUpInside);
  rightView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 50, 30));
  rightView_->setBackgroundColor(ui::Color::gray().withAlpha(0.4));
  rightView_->setUserInteractionEnabled(false);
  rightButton_->addSubview(rightView_);
  view()->addSubview(rightButton_);

  table_ = std::make_shared<ui::TableView>(ui::Rect(0, 64, w, h - 64), ui::TableViewStyle::Plain);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->registerClass<ChooseChatManCell>(ChooseChatManCell::kIdentifier);
  view()->addSubview(table_);

  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  indicator_->setFrame(ui::Rect(w / 2 - 40, h / 2 - 80, 80, 80));
  indicator_->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  indicator_->setCornerRadius(5);
  indicator_->setClipsToBounds(true);
  // Because the spinner hides when stopped, stopAnimating in either answer path is enough to
  // remove it.
  indicator_->setHidesWhenStopped(true);
  view()->addSubview(indicator_);
}

void ChooseChatManController::_loadData() {
  // The table stays hidden while the request runs, and both callbacks show it again. On failure it
  // shows whatever rows it already had, which is none on the first load.
  table_->setHidden(true);
  indicator_->startAnimating();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["shareId"] = CircleSupport::userId();
  // Page 1 with kPageSize 10000 asks for the whole list in a single page.
  secondDic["page"] = 1;
  secondDic["size"] = kPageSize;
  PZDataService::send(
      Command::subscribeList, secondDic,
      ui::whileAlive(this, ui::keepAlive,
                     [this](const std::optional<sys::Value>& answer) { applyAnswer(answer); }),
      ui::whileAlive(this, ui::keepAlive, [this](const net::Error& error) {
        indicator_->stopAnimating();
        table_->setHidden(false);
        sys::Log::write("subscribeList failed: " + error.message);
      }));
}

void ChooseChatManController::applyAnswer(const std::optional<sys::Value>& answer) {
  indicator_->stopAnimating();
  table_->setHidden(false);
  const auto code = CircleSupport::returnCode(answer, AbsentCode::isFailure);
  if (code != 0) {
    // A refusal shows its code's alert; an answer without a readable header
    // passes code 0, which shows nothing.
    PZAlertView::showAlertView(code.value_or(0));
    return;
  }
  // An answer of two or fewer entries is treated as having no rows. The arrays, the count and the
  // confirm button then stay as they were.
  if (answer->size() <= 2) return;
  sys::Value rows = sys::Value::array();
  sys::Value selection = sys::Value::array();
  // Rows without a userId, and the member's own row, are skipped. Each kept row pushes to both
  // arrays together, so index i refers to the same member in manArray_ and selectedArray_.
  // cellForRowAtIndexPath relies on this when it reads selectedArray_[row].
  for (const auto& row : CircleSupport::rowsFrom(answer, 2)) {
    const sys::Value* userId = sys::find(row, "userId");
    if (!userId || CircleSupport::isOwnUserId(*userId)) continue;
    rows.push_back(row);
    // The IM name is "HDQ" followed by the id as sys::describe writes it. Every row starts
    // unticked.
    selection.push_back({{"OrvoId", "HDQ" + sys::describe(*userId)}, {"isSelected", 0}});
  }
  manArray_ = std::move(rows);
  selectedArray_ = std::move(selection);
  // A reload discards all earlier ticks: the count returns to 0 and "确定" is greyed out again.
  selectedNum_ = 0;
  updateConfirm();
  table_->reloadData();
}

long ChooseChatManController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(manArray_.size());
}

std::shared_ptr<ui::TableViewCell> ChooseChatManController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ChooseChatManCell>(
      table.dequeueReusableCell(ChooseChatManCell::kIdentifier, path));
  const auto row = static_cast<std::size_t>(path.row);
  // The tag is the row plus kCellTagBase, so row 3 gets tag 103.
  cell->setTag(path.row + kCellTagBase);
  if (row >= manArray_.size()) return cell;
  const sys::Value& man = manArray_[row];
  cell->nameLabel()->setText(CircleSupport::decoded(man.value("userName", sys::Value())));
  ui::ImageLoader::shared().setImage(
      *cell->headImg(), avatarAddress(man.value("headImg", sys::Value())), "默认头像50px.png");
  // The tick is read from selectedArray_ each time, so a reused cell shows its new row's state and
  // not the old one's.
  cell->selectButton()->setSelected(sys::integerValue(selectedArray_[row]["isSelected"]) != 0);
  return cell;
}

void ChooseChatManController::didSelectRowAtIndexPath(ui::TableView& table,
                                                      const ui::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= selectedArray_.size()) return;
  // Flips the row: a flag of 0 becomes 1 and adds 1 to the count; a flag of 1 becomes 0 and
  // subtracts 1. For example, ticking two rows and then unticking one leaves the count at 1.
  const bool ticked = sys::integerValue(selectedArray_[row]["isSelected"]) == 0;
  selectedArray_[row]["isSelected"] = ticked ? 1 : 0;
  selectedNum_ += ticked ? 1 : -1;
  // Only a cell the table returns for the row is updated; there is no reload. Other rows pick up
  // their state from cellForRowAtIndexPath.
  if (auto cell = std::dynamic_pointer_cast<ChooseChatManCell>(table.cellForRowAtIndexPath(path))) {
    cell->selectButton()->setSelected(ticked);
  }
  updateConfirm();
}

void ChooseChatManController::updateConfirm() {
  // A count of 0 shows the gray overlay and blocks touches. Any positive count hides the overlay
  // and lets "确定" through.
  rightView_->setHidden(selectedNum_ > 0);
  rightButton_->setUserInteractionEnabled(selectedNum_ > 0);
}

void ChooseChatManController::rightButtonAction() {
  std::vector<std::string> names;
  // Collects the names in row order, taking only the entries whose flag is 1.
  for (const auto& entry : selectedArray_) {
    if (sys::integerValue(entry["isSelected"]) == 1)
      names.push_back(entry["OrvoId"].get<std::string>());
  }
  if (names.empty()) return;
  // Keep the screen until the block has run: it may present or push.
  auto keep = shared_from_this();
  // The block runs before the dismissal starts, so whatever it presents or pushes is set up while
  // the picker is still on screen.
  if (returnSelectedMan_) returnSelectedMan_(names);
  dismissViewController(true);
}

// Cancel closes the picker without calling returnSelectedMan_.
void ChooseChatManController::leftButtonAction() {
  dismissViewController(true);
}

}  // namespace haldren
