#pragma once
// The header of a member's page (100 points high): avatar (a tap enlarges
// it), nickname, masked real name, registration date and number of
// successful loans. The own home page's MineView and the profile's UserView
// are this header; the profile's adds the follow button.
//
// The record is shown at every layout pass once it is set: the avatar from
// the picture server, the date as the first ten characters of
// `registerTime`, the real name with its "\u" escapes decoded and masked (its
// first character, then one asterisk per further character).
#include <memory>
#include <string>

#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"
#include "shell/models/PZBaseModel.h"
#include "shell/widgets/ZoomImageView.h"

namespace haldren {

class MemberHeaderView : public ui::View {
 public:
  static constexpr double kHeight = 100;

  // `missingRealName`: what the name label shows when the record has none.
  MemberHeaderView(const ui::Rect& frame, std::string missingRealName);

  const std::shared_ptr<PZBaseModel>& record() const { return record_; }
  void setRecord(std::shared_ptr<PZBaseModel> record);
  void layoutSubviews() override;

  const std::shared_ptr<ZoomImageView>& userPhoto() const { return userPhoto_; }
  const std::shared_ptr<ui::Label>& nickNameLabel() const { return nickNameLabel_; }
  const std::shared_ptr<ui::Label>& realNameLabel() const { return realNameLabel_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& loanNumberLabel() const { return loanNumberLabel_; }

  // A real name as the header shows it ("张三丰" → "张**").
  static std::string maskedName(const std::string& name);

 private:
  std::string missingRealName_;
  std::shared_ptr<PZBaseModel> record_;
  std::shared_ptr<ZoomImageView> userPhoto_;
  std::shared_ptr<ui::Label> nickNameLabel_, realNameLabel_, timeLabel_, loanNumberLabel_;
};

// The own home page's header.
class MineView : public MemberHeaderView {
 public:
  explicit MineView(const ui::Rect& frame) : MemberHeaderView(frame, "-") {}
  std::shared_ptr<PZBaseModel> mineModel() const { return record(); }
  void setMineModel(std::shared_ptr<PZBaseModel> model) { setRecord(std::move(model)); }
};

}  // namespace haldren
