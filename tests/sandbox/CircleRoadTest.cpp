// The road of a moment through the sandbox: the member opens the friends'
// moments, publishes one of his projects from the show-off tabs with a quick
// phrase, finds it in the list with its words, and deletes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "SandboxClientFixture.h"
#include "circle/CircleCell.h"
#include "circle/MomentsController.h"
#include "circle/OtherTypeCell.h"
#include "circle/PublishingViewController.h"
#include "circle/ShowViewController.h"
#include "shell/MainViewController.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::CircleCell;
using haldren::MomentsController;
using haldren::OtherTypeCell;
using haldren::PublishingViewController;
using haldren::ShowViewController;
namespace drive = ui::testing;

class CircleRoadTest : public sandboxtest::SandboxClientFixture {
 protected:
  bool settled(const MomentsController& screen) {
    const auto& table = screen.momentsTableView();
    return waitFor([&] {
      return !table->refreshHeader()->isRefreshing() && !table->loadMoreFooter()->isLoading();
    });
  }
  static std::vector<long long> ids(const MomentsController& screen) {
    std::vector<long long> out;
    for (const auto& m : screen.data()) out.push_back(m->momentId().get<long long>());
    return out;
  }
};

TEST_F(CircleRoadTest, PublishedMomentIsListedWithItsWordsAndCanBeDeleted) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  ASSERT_TRUE(drive::tapText("好友圈")) << screenText();
  auto moments = std::dynamic_pointer_cast<MomentsController>(topScreen());
  ASSERT_TRUE(moments);
  ASSERT_TRUE(settled(*moments));
  ASSERT_EQ(ids(*moments), (std::vector<long long>{5003, 5002, 5001}));
  EXPECT_TRUE(drive::isShown("稳盈二十五号净值又涨了！")) << screenText();

  // The show-off tabs: his raising Corvix project 2015 is a row of "全部".
  ASSERT_TRUE(drive::tap(moments->navigationItem()->rightBarButtonItem()->customView()));
  auto showOff = std::dynamic_pointer_cast<PublishingViewController>(topScreen());
  ASSERT_TRUE(showOff);
  auto all = showOff->oneViewController();
  auto hasRows = [&] { return !all->data().empty(); };
  ASSERT_TRUE(waitFor(hasRows)) << screenText();
  long row = -1;
  ASSERT_TRUE(waitFor([&] {
    for (std::size_t i = 0; i < all->data().size(); ++i) {
      const auto& r = all->data()[i];
      if (r->projectId() == 2015 && r->markStr() == "6140") row = static_cast<long>(i);
    }
    return row >= 0;
  }));
  auto cell = std::dynamic_pointer_cast<OtherTypeCell>(drive::showRow(all->tableView(), {0, row}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->type(), 2);
  const std::string raised = cell->label(1)->text();
  ASSERT_TRUE(drive::tap(cell->pubButton()));
  auto composer = std::dynamic_pointer_cast<ShowViewController>(drive::presented().back());
  ASSERT_TRUE(composer);
  ASSERT_TRUE(drive::tap(composer->phraseButton(2)));
  ASSERT_TRUE(drive::tapText("发送"));
  ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }, 10));
  EXPECT_EQ(drive::topAlert()->message(), "发布成功");
  ASSERT_TRUE(drive::tapAlertButton("确认"));

  // Back on the moments, a pull shows the new moment first with its words.
  ASSERT_TRUE(drive::tapBack());
  ASSERT_TRUE(drive::pullToRefresh(moments->momentsTableView()));
  ASSERT_TRUE(settled(*moments));
  ASSERT_EQ(moments->data().size(), 4u);
  auto top =
      std::dynamic_pointer_cast<CircleCell>(drive::showRow(moments->momentsTableView(), {0, 0}));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->userSendLabel()->text(), "开心");
  EXPECT_EQ(top->whatLabel()->text(), "Corvix 稳盈十五号");
  EXPECT_EQ(top->label(1)->text(), raised);
  EXPECT_EQ(top->label(4)->text(), "募集进度");
  EXPECT_TRUE(drive::isShown("开心"));

  // His own moment can be deleted; it is gone on the server too.
  const long long published = ids(*moments)[0];
  ASSERT_FALSE(top->deleteBtn()->isHidden());
  ASSERT_TRUE(drive::tap(top->deleteBtn()));
  ASSERT_TRUE(drive::tapAlertButton("删除"));
  ASSERT_TRUE(waitFor([&] { return moments->data().size() == 3; }, 10));
  EXPECT_EQ(ids(*moments), (std::vector<long long>{5003, 5002, 5001}));
  ASSERT_TRUE(drive::pullToRefresh(moments->momentsTableView()));
  ASSERT_TRUE(settled(*moments));
  const auto after = ids(*moments);
  EXPECT_EQ(std::find(after.begin(), after.end(), published), after.end());
}

}  // namespace
