#pragma once
// A square cell of the album picker's grid: the picture's thumbnail, filled,
// and the select mark at its top right.
#include <memory>

#include "chat/pictures/ORVOPhotoModel.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/CollectionView.h"

namespace haldren {

class ORVOPhotoSelectViewController;

class ThumbImageCollectionViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ThumbImageCollectionViewCell";
  static constexpr const char* kUnselectedMark = "未选中.png";
  static constexpr const char* kSelectedMark = "已选中.png";
  static constexpr double kMarkSide = 26;

  ThumbImageCollectionViewCell();

  // Shows `model`; the mark follows its selection.
  void setDataWithModel(const ORVOPhotoModelPtr& model, ORVOPhotoSelectViewController* delegate);
  // The mark's action: asks the grid to flip the picture's selection.
  void selectedStatusChange(ui::Button& button);

  const std::shared_ptr<ui::ImageView>& thumbImage() const { return thumbImage_; }
  const std::shared_ptr<ui::Button>& seletStatusBtn() const { return seletStatusBtn_; }
  const ORVOPhotoModelPtr& thumbImageModel() const { return thumbImageModel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> thumbImage_;
  std::shared_ptr<ui::Button> seletStatusBtn_;
  ORVOPhotoModelPtr thumbImageModel_;
  ui::Weak<ORVOPhotoSelectViewController> SelectImagedelegate_;
};

}  // namespace haldren
