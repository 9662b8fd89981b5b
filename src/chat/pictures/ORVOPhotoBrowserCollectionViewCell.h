#pragma once
// A page of the picker's preview: the picture fitted to the page in a
// scroll view that zooms from 1 to 2; a double tap returns it to the
// unzoomed page.
#include <memory>

#include "chat/pictures/ORVOPhotoModel.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/ScrollView.h"

namespace haldren {

class ORVOPhotoBrowserCollectionViewCell : public ui::CollectionViewCell,
                                           public ui::ScrollViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "ORVOPhotoBrowserCollectionViewCell";
  static constexpr double kUnzoomSeconds = 0.4;

  ORVOPhotoBrowserCollectionViewCell();

  void setDataWithModel(const ORVOPhotoModelPtr& model);
  void tapPhotoAction(ui::TapGestureRecognizer& tap);

  std::shared_ptr<ui::View> viewForZooming(ui::ScrollView&) override;
  void scrollViewDidZoom(ui::ScrollView&) override;

  const std::shared_ptr<ui::ScrollView>& imageContent() const { return imageContent_; }
  const std::shared_ptr<ui::ImageView>& largeImage() const { return largeImage_; }
  const ORVOPhotoModelPtr& photoModel() const { return photoModel_; }

 private:
  std::shared_ptr<ui::ScrollView> imageContent_;
  std::shared_ptr<ui::ImageView> largeImage_;
  ORVOPhotoModelPtr photoModel_;
};

}  // namespace haldren
