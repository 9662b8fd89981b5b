#pragma once
// The project rows of the lists, built in code and filled from their record
// at every layout pass (the table lays a cell out whenever it shows it):
//
// - SquareCell: the square's row (and the member project lists'): name,
//   product line, annual and share rates, period, amount, collateral and
//   the raising bar.
// - FollowCell: a friend's project of a product line other than 1 and 3:
//   avatar and name (a link to the friend's profile), start time, the
//   collateral sentence and a framed box with the figures and the bar.
// - FinancingCell: a friend's project of product lines 1 (Corvix) and 3
//   (Pellion): like FollowCell, with the two rates of the product line.
//
// A reused cell shows only its new row: every label and the bar are set (or
// emptied) at each pass. A raise above the amount applied for reads
// "全部完成" with a full bar; a row with nothing applied for shows an empty
// bar and no share.
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "projects/ProgressView.h"
#include "shell/models/SquareModel.h"
#include "shell/utilities/AvatarAddress.h"
#include "shell/widgets/ZoomImageView.h"

namespace haldren {

// "迷你简细圆", the font of figures and names.
ui::Font figureFont(double size);
// The blue of member names and links in the rows.
ui::Color linkBlue();
// Opens the profile page of member `userId` on the navigation stack of the
// screen that shows `view` (through the screen registry).
void openProfile(const ui::View& view, const sys::Value& userId);

class SquareCell : public ui::TableViewCell {
 public:
  SquareCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<PZBaseModel>& squareModel() const { return squareModel_; }
  void setSquareModel(std::shared_ptr<PZBaseModel> model) { squareModel_ = std::move(model); }

  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& projectNameLabel() const { return projectNameLabel_; }
  const std::shared_ptr<ui::Label>& projectTypeLabel() const { return projectTypeLabel_; }
  const std::shared_ptr<ui::Label>& yearRateLabel() const { return yearRateLabel_; }
  const std::shared_ptr<ui::Label>& shareRateLabel() const { return shareRateLabel_; }
  const std::shared_ptr<ui::Label>& projectPeriodLabel() const { return projectPeriodLabel_; }
  const std::shared_ptr<ui::Label>& applyAmountLabel() const { return applyAmountLabel_; }
  const std::shared_ptr<ui::Label>& pledgeLabel() const { return pledgeLabel_; }
  const std::shared_ptr<ProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<ui::Label>& percentLabel() const { return percentLabel_; }

 private:
  std::shared_ptr<PZBaseModel> squareModel_;
  std::shared_ptr<ui::Label> projectNameLabel_, projectTypeLabel_, yearRateLabel_, shareRateLabel_,
      projectPeriodLabel_, applyAmountLabel_, pledgeLabel_, percentLabel_;
  std::shared_ptr<ProgressView> progressView_;
};

// What FollowCell and FinancingCell share: the member line, the collateral
// sentence and the box with the name, the bar and the share.
class FriendProjectCell : public ui::TableViewCell {
 public:
  const std::shared_ptr<PZBaseModel>& friendsProjectModel() const { return model_; }
  void setFriendsProjectModel(std::shared_ptr<PZBaseModel> model) { model_ = std::move(model); }

  const std::shared_ptr<ZoomImageView>& userPhoto() const { return userPhoto_; }
  const std::shared_ptr<ui::Button>& nickNameBtn() const { return nickNameBtn_; }
  const std::shared_ptr<ui::Label>& createTime() const { return createTime_; }
  const std::shared_ptr<ui::Label>& pledgeLabel() const { return pledgeLabel_; }
  const std::shared_ptr<ui::View>& boxView() const { return box_; }
  const std::shared_ptr<ui::Label>& projectName() const { return projectName_; }
  const std::shared_ptr<ProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<ui::Label>& percentLabel() const { return percentLabel_; }

  // The nickname's tap: the profile of the row's member.
  void nickNameAction();

 protected:
  FriendProjectCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  // The member line, the sentence naming `lineName`, the name and the raise.
  void fillCommon(const std::string& lineName);
  std::shared_ptr<ui::Label> boxLabel(const ui::Rect& frame, const ui::Font& font,
                                      const ui::Color& color);

  std::shared_ptr<PZBaseModel> model_;
  std::shared_ptr<ZoomImageView> userPhoto_;
  std::shared_ptr<ui::Button> nickNameBtn_;
  std::shared_ptr<ui::Label> createTime_, pledgeLabel_, projectName_, percentLabel_;
  std::shared_ptr<ui::View> box_;
  std::shared_ptr<ProgressView> progressView_;
  std::string shownAvatar_;
};

class FollowCell : public FriendProjectCell {
 public:
  FollowCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  void layoutSubviews() override;
  void nickButtonAction() { nickNameAction(); }

  const std::shared_ptr<ui::Label>& yearRate() const { return yearRate_; }
  const std::shared_ptr<ui::Label>& projectPeriod() const { return projectPeriod_; }
  const std::shared_ptr<ui::Label>& applyAmount() const { return applyAmount_; }

 private:
  std::shared_ptr<ui::Label> yearRate_, projectPeriod_, applyAmount_;
};

class FinancingCell : public FriendProjectCell {
 public:
  FinancingCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& yearRate() const { return yearRate_; }
  const std::shared_ptr<ui::Label>& shareRate() const { return shareRate_; }
  const std::shared_ptr<ui::Label>& projectPeriod() const { return projectPeriod_; }
  const std::shared_ptr<ui::Label>& applyAmount() const { return applyAmount_; }
  const std::shared_ptr<ui::Label>& label1() const { return label1_; }
  const std::shared_ptr<ui::Label>& label2() const { return label2_; }

 private:
  std::shared_ptr<ui::Label> yearRate_, shareRate_, projectPeriod_, applyAmount_, label1_, label2_;
};

// The empty square: seven screen-wide pictures "滑动1.png" to "滑动7.png" to
// swipe through, one page each.
class NoDataScrollView : public ui::ScrollView {
 public:
  explicit NoDataScrollView(const ui::Rect& frame);
};

}  // namespace haldren
