// The road of a moment through the sandbox: the member opens the friends'
// moments and drags them to their second page, publishes one of his projects
// from the show-off tabs with a quick phrase, finds it in the list with its
// words (and so does a member who follows him), and deletes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "SandboxClientFixture.h"
#include "circle/CircleCell.h"
#include "circle/MomentsController.h"
#include "circle/OtherTypeCell.h"
#include "circle/PublishingViewController.h"
#include "circle/ShowViewController.h"
#include "shell/start/MainViewController.h"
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
  // The first page of `mobile`'s friends' moments, as the sandbox answers it.
  std::vector<long long> firstPageOf(const std::string& mobile, const std::string& password) {
    std::vector<long long> out;
    auto login = sandbox.login(mobile, password);
    if (!login) return out;
    auto list = sandbox.command(
        "momentsList", 6402,
        {{"token", login->first}, {"userId", login->second}, {"page", 1}, {"size", 10}});
    for (std::size_t i = 2; list.answer && i < list.answer->size(); ++i) {
      out.push_back((*list.answer)[i]["momentId"].get<long long>());
    }
    return out;
  }
};

const std::vector<long long> kFirstPage = {5003, 5002, 5001, 5005, 5006,
                                           5007, 5008, 5009, 5010, 5011};

TEST_F(CircleRoadTest, PublishedMomentIsListedWithItsWordsAndCanBeDeleted) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  ASSERT_TRUE(drive::tapText("好友圈")) << screenText();
  auto moments = std::dynamic_pointer_cast<MomentsController>(topScreen());
  ASSERT_TRUE(moments);
  ASSERT_TRUE(settled(*moments));
  ASSERT_EQ(ids(*moments), kFirstPage);
  EXPECT_TRUE(drive::isShown("稳盈二十五号净值又涨了！")) << screenText();
  // Dragged to its end, the list brings the second page, the last.
  const auto& table = moments->momentsTableView();
  EXPECT_FALSE(table->loadMoreFooter()->isHidden());
  ASSERT_TRUE(drive::scrollToEnd(table)) << drive::listError();
  ASSERT_TRUE(waitFor([&] { return moments->data().size() == 12; }, 10)) << screenText();
  ASSERT_TRUE(settled(*moments));
  EXPECT_EQ(ids(*moments)[11], 5013);
  EXPECT_TRUE(table->loadMoreFooter()->isHidden());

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
  ASSERT_EQ(moments->data().size(), 10u);
  EXPECT_FALSE(table->loadMoreFooter()->isHidden());
  auto top =
      std::dynamic_pointer_cast<CircleCell>(drive::showRow(moments->momentsTableView(), {0, 0}));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->userSendLabel()->text(), "开心");
  EXPECT_EQ(top->whatLabel()->text(), "Corvix 稳盈十五号");
  EXPECT_EQ(top->label(1)->text(), raised);
  EXPECT_EQ(top->label(4)->text(), "募集进度");
  EXPECT_TRUE(drive::isShown("开心"));

  // A member who follows him finds it first too.
  const long long published = ids(*moments)[0];
  EXPECT_EQ(firstPageOf("13900000002", "test2016").at(0), published);

  // His own moment can be deleted; it is gone on the server too.
  ASSERT_FALSE(top->deleteBtn()->isHidden());
  ASSERT_TRUE(drive::tap(top->deleteBtn()));
  ASSERT_TRUE(drive::tapAlertButton("删除"));
  ASSERT_TRUE(waitFor([&] { return moments->data().size() == 9; }, 10));
  EXPECT_EQ(ids(*moments), std::vector<long long>(kFirstPage.begin(), kFirstPage.end() - 1));
  ASSERT_TRUE(drive::pullToRefresh(moments->momentsTableView()));
  ASSERT_TRUE(settled(*moments));
  const auto after = ids(*moments);
  EXPECT_EQ(std::find(after.begin(), after.end(), published), after.end());
}

}  // namespace
