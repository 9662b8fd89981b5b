/*
 * Shows a project's investor records as a three-column grouped table. viewDidLoad builds the table
 * and its header, then loadData sends projectInvestorsList once, with the project's type and id. A
 * succeeded answer replaces investRecordDatas_ and reloads the table. A refused answer shows the
 * refusal, and a failure is only logged, leaving the rows as they were. Cells are reused and fill
 * their three tag-found columns from one record each.
 */
#include "projects/InvestRecordViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {
// Tags of the three column labels; each tag's offset from kNameTag is its column index.
constexpr long kNameTag = 300;
constexpr long kAmountTag = 301;
constexpr long kTimeTag = 302;
}  // namespace

InvestRecordViewController::InvestRecordViewController() {
  // Set at construction, before any push, so the tab bar is hidden for this screen.
  setHidesBottomBarWhenPushed(true);
}

void InvestRecordViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("投资记录");
  const double W = ui::Screen::main().bounds().width();
  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, W, 44));
  header->setBackgroundColor(ui::Color::white(0.9));
  const char* titles[] = {"投资人", "投资金额", "投资时间"};
  for (int k = 0; k < 3; ++k) {
    auto title = std::make_shared<ui::Label>(ui::Rect(k * W / 3, 0, W / 3, 44));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setTextColor(projectstyle::kAccent);
    title->setText(titles[k]);
    header->addSubview(title);
  }
  tableView_->setTableHeaderView(header);
  view()->addSubview(tableView_);
  loadData();
}

void InvestRecordViewController::loadData() {
  sys::Value secondDic = sys::Value::object();
  // Without a base model, projectType and projectId go as null values; a null type goes as the
  // text (null), any other type as its described text.
  const sys::Value type = baseModel_ ? baseModel_->projectType() : sys::Value();
  secondDic["projectType"] =
      type.is_null() ? sys::Value("(null)") : sys::Value(sys::describe(type));
  secondDic["projectId"] = baseModel_ ? baseModel_->projectId() : sys::Value();
  secondDic["type"] = static_cast<int>('2');
  // The success callback holds this strong reference, keeping the screen alive until it has run;
  // the failure handler holds none.
  auto screen = self<InvestRecordViewController>();
  PZDataService::send(
      Command::projectInvestorsList, secondDic,
      [screen](const std::optional<sys::Value>& answer) {
        if (!projecttext::answerSucceeded(answer, AbsentCode::isFailure)) {
          projecttext::showRefusal(answer);
          return;
        }
        std::vector<InvestRecordModel> records;
        // Element 0 carries no record, so an answer of one element empties the list.
        for (std::size_t i = 1; i < answer->size(); ++i) {
          InvestRecordModel record;
          record.setValuesForKeysWithDictionary((*answer)[i]);
          records.push_back(std::move(record));
        }
        screen->investRecordDatas_ = std::move(records);
        screen->tableView_->reloadData();
      },
      [](const net::Error& error) { sys::Log::write("error:" + error.description()); });
}

long InvestRecordViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(investRecordDatas_.size());
}

std::optional<double> InvestRecordViewController::heightForHeaderInSection(ui::TableView&,
                                                                           long section) {
  // Section 0 gets an almost zero header; every other section gets 5.
  return section == 0 ? 0.01 : 5;
}

std::shared_ptr<ui::TableViewCell> InvestRecordViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  auto cell = table.dequeueReusableCell("Cell");
  // Only a new cell builds its labels; a reused cell already has them and finds them by tag.
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    for (long tag : {kNameTag, kAmountTag, kTimeTag}) {
      auto column = std::make_shared<ui::Label>(
          ui::Rect((tag - kNameTag) * W / 3, 0, W / 3, table.rowHeight()));
      column->setFont(ui::Font::system(14));
      column->setTextAlignment(ui::TextAlignment::Center);
      column->setTag(tag);
      cell->contentView()->addSubview(column);
    }
  }
  // path.row indexes the records directly and stays within the count numberOfRowsInSection
  // reports.
  const InvestRecordModel& record = investRecordDatas_[static_cast<std::size_t>(path.row)];
  auto text = [&](long tag, const std::string& value) {
    // A label missing under the tag is skipped.
    if (auto column = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(tag)))
      column->setText(value);
  };
  text(kNameTag, shownText(record.userName()));
  text(kAmountTag, shownFigure(record.investAmount(), "￥", ""));
  text(kTimeTag, projecttext::prefix(record.investTime(), 10));
  return cell;
}

}  // namespace haldren
