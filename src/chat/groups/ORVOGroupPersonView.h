#pragma once
// A tile of the group settings' header (56 by 75): the avatar as a round
// button, the name below it and a delete badge over its corner. The tile's
// kind travels in the head button's tag: the add tile, the delete tile, or
// 1000 plus the member's position.
#include <memory>

#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Object.h"
#include "platform/ui/views/View.h"

namespace haldren {

class ORVOGroupPersonView;

class GroupPersonDelegate {
 public:
  virtual ~GroupPersonDelegate() = default;
  virtual void groupPersonBtnClick(ORVOGroupPersonView& view) = 0;
};

class ORVOGroupPersonView : public ui::View {
 public:
  static constexpr long kAddTag = 10000;
  static constexpr long kDeleteTag = 20000;
  static constexpr long kMemberTag = 1000;
  static constexpr double kWidth = 56;
  static constexpr double kHeight = 75;
  static constexpr double kHeadSide = 46;

  ORVOGroupPersonView();

  const std::shared_ptr<ui::Button>& headViewBtn() const { return headViewBtn_; }
  const std::shared_ptr<ui::Label>& memberLable() const { return memberLable_; }
  const std::shared_ptr<ui::Button>& deletePersonBtn() const { return deletePersonBtn_; }
  void setDelegate(ui::Weak<GroupPersonDelegate> delegate) { delegate_ = std::move(delegate); }

  void headViewBtnClick();
  void deleteBtnClick();

 private:
  std::shared_ptr<ui::Button> headViewBtn_;
  std::shared_ptr<ui::Label> memberLable_;
  std::shared_ptr<ui::Button> deletePersonBtn_;
  ui::Weak<GroupPersonDelegate> delegate_;
};

}  // namespace haldren
