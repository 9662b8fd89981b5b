#pragma once
// What the body of the own home page (HomePageView) and of the member profile
// (ProfileView) share: the header, the row of tab buttons over the page
// container (swiping off, only the buttons change pages), the two project
// lists, and the requests that fill them (`userInfo` for the header, the
// first page of a project list split by state: '1' running, '2' raising, '3'
// under review and '5' under review or raising are in operation, '0' stopped
// and '4' settled are history; the pages have no paging).
//
// Answers change the page only with `returnCode` 0 and rows; a refusal shows
// its code's alert, an unreadable answer the default one; a failed connection
// is only logged.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "circle/MemberHeaderView.h"
#include "circle/MemberProjectsTableView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/View.h"
#include "shared/command/CommandTable.h"
#include "shell/widgets/KTRPageView.h"

namespace haldren {

class MemberPageBody : public ui::View {
 public:
  static constexpr long kFirstTabTag = 50;
  static constexpr double kTabHeight = 40;

  const std::shared_ptr<ProfileLeftTableView>& profileLeftTableView() const { return left_; }
  const std::shared_ptr<ProfileRightTableView>& profileRightTableView() const { return right_; }
  const std::shared_ptr<KTRPageView>& pageView() const { return pageView_; }
  const std::vector<std::shared_ptr<ui::Button>>& tabButtons() const { return tabs_; }
  const std::shared_ptr<ui::ImageView>& indicator() const { return indicator_; }

  // A tab button's touch-up-inside: moves the indicator under it, selects it
  // and shows its page, then tabTapped().
  void selectBtnAction(ui::Button& button);

 protected:
  MemberPageBody(const ui::Rect& frame, std::shared_ptr<MemberHeaderView> header);
  // Builds the tab row (tags from 50) and the page container with its pages
  // (left, centre, right as given; the third may be null).
  void buildTabsAndPages(const std::vector<std::string>& titles,
                         const std::vector<ui::ViewPtr>& pages);
  virtual void tabTapped(long tag) = 0;
  // The height of each page: the screen's height less the header's bottom
  // edge and 100 points.
  double pageHeight() const;

  // `userInfo` for `shareId`: element 1 becomes the header's record.
  void loadUserInfo(const sys::Value& shareId,
                    std::function<std::shared_ptr<PZBaseModel>()> makeRecord);
  // The first page (10 rows) of a project list of `shareId` (every state,
  // every line); the tables change once it is in. A new load drops the
  // answer of the one before.
  void loadProjects(Command command, const sys::Value& shareId);

  std::shared_ptr<MemberHeaderView> header_;
  std::shared_ptr<ProfileLeftTableView> left_;
  std::shared_ptr<ProfileRightTableView> right_;

 private:
  void showProjects(const std::vector<sys::Value>& rows);

  std::uint64_t projectsGeneration_ = 0;
  std::vector<std::shared_ptr<ui::Button>> tabs_;
  std::shared_ptr<ui::ImageView> indicator_;
  std::shared_ptr<KTRPageView> pageView_;
};

}  // namespace haldren
