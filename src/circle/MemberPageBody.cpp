/*
 * Implements the shared body of a member's page. The constructor adds the header, and a subclass's
 * constructor then calls buildTabsAndPages, which needs the header's frame to place the tab row 10
 * points below it and the page container 50 points below it. Tab buttons switch the container
 * through selectBtnAction and then pass their tag to the subclass's tabTapped. loadUserInfo and
 * loadProjects send requests through PZDataService. Their answers set the header's record or fill
 * the left and right project tables, and a generation counter keeps only the answer of the newest
 * project load.
 */
#include "circle/MemberPageBody.h"

#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/models/SquareModel.h"

namespace haldren {

namespace {
const ui::Color kSelectedTitle = ui::Color::rgb(0.99, 0.17, 0.03);
}  // namespace

MemberPageBody::MemberPageBody(const ui::Rect& frame, std::shared_ptr<MemberHeaderView> header)
    : ui::View(frame), header_(std::move(header)) {
  addSubview(header_);
}

double MemberPageBody::pageHeight() const {
  // Example: on a 667-point screen with the header ending at 100, each page is 667 − 100 − 100 =
  // 467 points high.
  return ui::Screen::main().bounds().height() - header_->frame().maxY() - 100;
}

void MemberPageBody::buildTabsAndPages(const std::vector<std::string>& titles,
                                       const std::vector<ui::ViewPtr>& pages) {
  const double width = ui::Screen::main().bounds().width();
  // Tabs split the screen width evenly: three titles on a 375-point screen give 125 points each.
  const double tabWidth = width / static_cast<double>(titles.size());
  const double top = header_->frame().maxY() + 10;
  // The indicator starts under the first tab, matching the first button being selected and page 0
  // being shown.
  indicator_ = std::make_shared<ui::ImageView>(ui::Rect(0, top, tabWidth, kTabHeight));
  indicator_->setImage(ui::Image::named("u19.png"));
  addSubview(indicator_);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto button = std::make_shared<ui::Button>(
        ui::Rect(tabWidth * static_cast<double>(i), top, tabWidth, kTabHeight));
    // Tags count up from kFirstTabTag, so selectBtnAction gets the page index back as the tag less
    // 50.
    button->setTag(kFirstTabTag + static_cast<long>(i));
    button->setTitle(titles[i], ui::ControlState::Normal);
    button->titleLabel()->setFont(ui::Font::system(17));
    button->setTitleColor(ui::Color::black(), ui::ControlState::Normal);
    button->setTitleColor(kSelectedTitle, ui::ControlState::Selected);
    button->setSelected(i == 0);
    button->addTarget(this, &MemberPageBody::selectBtnAction, ui::ControlEvent::TouchUpInside);
    addSubview(button);
    tabs_.push_back(button);
  }
  pageView_ =
      std::make_shared<KTRPageView>(ui::Rect(0, header_->frame().maxY() + 50, width, pageHeight()));
  pageView_->setBackgroundColor(ui::Color::clear());
  // With swiping off, the page changes only through the buttons, which keeps the indicator and the
  // selection in step with it.
  pageView_->setEnableToSwipe(false);
  // Pages beyond the third are ignored, and a missing or null entry leaves its slot empty.
  if (pages.size() > 0 && pages[0]) pageView_->setLeftView(pages[0]);
  if (pages.size() > 1 && pages[1]) pageView_->setCenterView(pages[1]);
  if (pages.size() > 2 && pages[2]) pageView_->setRightView(pages[2]);
  pageView_->setCurrentPage(0);
  addSubview(pageView_);
}

void MemberPageBody::selectBtnAction(ui::Button& button) {
  auto frame = indicator_->frame();
  frame.origin.x = button.frame().minX();
  indicator_->setFrame(frame);
  // Only the tapped button ends selected; buttons are compared by address.
  for (const auto& tab : tabs_) tab->setSelected(tab.get() == &button);
  pageView_->setCurrentPage(static_cast<std::int32_t>(button.tag() - kFirstTabTag));
  // tabTapped runs after the page has switched and gets the raw tag, not the index.
  tabTapped(button.tag());
}

void MemberPageBody::loadUserInfo(const sys::Value& shareId,
                                  std::function<std::shared_ptr<PZBaseModel>()> makeRecord) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["shareId"] = shareId;
  auto self = this->self<MemberPageBody>();
  PZDataService::send(
      Command::userInfo, secondDic,
      [self, makeRecord](const std::optional<sys::Value>& answer) {
        if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) {
          CircleSupport::showFailure(answer, AbsentCode::isFailure);
          return;
        }
        // Element 1 of the answer is the member; if it is missing or not an object, the header
        // keeps its record.
        const sys::Value* member = sys::at(*answer, 1);
        if (!member || !member->is_object()) return;
        // makeRecord lets each page choose the model class, as HomePageView does with MineModel.
        auto record = makeRecord();
        record->setValuesForKeysWithDictionary(*member);
        self->header_->setRecord(record);
        // layoutIfNeeded writes the record into the labels at once instead of at the next pass.
        self->header_->layoutIfNeeded();
      },
      [](const net::Error& error) { sys::Log::write("error:" + error.message); });
}

void MemberPageBody::loadProjects(Command command, const sys::Value& shareId) {
  // The pages have no paging: the first page is all that is asked for or shown.
  constexpr int kPageSize = 10;
  // Each call takes a new generation, and the callback compares it with the field when the answer
  // arrives. Example: loads 1 and 2 are in flight; answer 1 arrives carrying 1 while the field
  // holds 2, so it is ignored.
  const std::uint64_t generation = ++projectsGeneration_;
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["shareType"] = 48;
  secondDic["shareId"] = shareId;
  secondDic["sts"] = 37;
  secondDic["page"] = 1;
  secondDic["size"] = kPageSize;
  secondDic["projectType"] = "0";
  auto self = this->self<MemberPageBody>();
  PZDataService::send(
      command, secondDic,
      [self, generation](const std::optional<sys::Value>& answer) {
        if (generation != self->projectsGeneration_) return;  // a newer load runs
        if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) {
          CircleSupport::showFailure(answer, AbsentCode::isFailure);
          return;
        }
        const sys::Value rows = CircleSupport::rowsFrom(answer, 2, kPageSize);
        // An empty result leaves both tables with their previous lists.
        if (!rows.empty()) self->showProjects({rows.begin(), rows.end()});
      },
      [](const net::Error& error) { sys::Log::write("error:" + error.message); });
}

void MemberPageBody::showProjects(const std::vector<sys::Value>& rows) {
  MemberProjectsTableView::ProjectList operation, history;
  for (const auto& row : rows) {
    auto project = std::make_shared<SquareModel>();
    project->setValuesForKeysWithDictionary(row);
    // Each row becomes a SquareModel and goes to the operation or the history list by its sts; a
    // row that matches no case is dropped.
    switch (sys::intValue(project->sts())) {
      case '1':  // running
      case '2':  // raising
      case '3':  // under review (a transfer offered)
      case '5':  // under review or raising
        operation.push_back(project);
        break;
      case '0':  // stopped
      case '4':  // settled
        history.push_back(project);
        break;
      default:
        break;
    }
  }
  // Both lists replace what the tables showed, and both tables reload even when one of the lists
  // is empty.
  left_->setOperationProjectList(std::move(operation));
  right_->setHistoryProjectList(std::move(history));
  left_->reloadData();
  right_->reloadData();
}

}  // namespace haldren
