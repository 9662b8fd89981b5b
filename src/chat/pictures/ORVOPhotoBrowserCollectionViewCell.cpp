/*
 * Shows one full-screen photo inside a scroll view that zooms between 1× and 2×.
 * `setDataWithModel` resets the zoom and clears the image first, then loads the picture by one of
 * two roads: an asset URL resolved through the photo library, or a request to the model's caching
 * manager. Because the cell is reused, each callback checks that the model still refers to the
 * same URL or identifier before it sets the image. `viewForZooming` makes the image view the thing
 * that zooms, `scrollViewDidZoom` keeps it centred, and a double tap animates back to 1×.
 */
#include "chat/pictures/ORVOPhotoBrowserCollectionViewCell.h"

#include "platform/foundation/Log.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ORVOPhotoBrowserCollectionViewCell::ORVOPhotoBrowserCollectionViewCell()
    : ui::CollectionViewCell(ui::Screen::main().bounds()) {
  imageContent_ = std::make_shared<ui::ScrollView>(bounds());
  imageContent_->setDelegate(ui::Weak<ui::ScrollViewDelegate>(this));
  imageContent_->setMinimumZoomScale(1.0);
  // Pinching can enlarge the picture up to twice its fitted size and no further out than the
  // fitted size.
  imageContent_->setMaximumZoomScale(2.0);
  imageContent_->setDecelerationRate(0.99);
  imageContent_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                     ui::Autoresizing::FlexibleHeight);
  imageContent_->setScrollEnabled(true);
  imageContent_->setUserInteractionEnabled(true);
  contentView()->addSubview(imageContent_);
  largeImage_ = std::make_shared<ui::ImageView>(imageContent_->bounds());
  largeImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
  largeImage_->setUserInteractionEnabled(true);
  imageContent_->addSubview(largeImage_);
  setBackgroundColor(ui::Color::black());
  setUserInteractionEnabled(true);
  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
  // Only a double tap triggers the reset; single taps are left to the scroll view.
  doubleTap->setNumberOfTapsRequired(2);
  doubleTap->addTarget(this, &ORVOPhotoBrowserCollectionViewCell::tapPhotoAction);
  imageContent_->addGestureRecognizer(doubleTap);
}

void ORVOPhotoBrowserCollectionViewCell::setDataWithModel(const ORVOPhotoModelPtr& model) {
  photoModel_ = model;
  // Frame, content size, zoom and transform are all put back to the unzoomed page before loading,
  // so a reused cell does not inherit the previous photo's zoom.
  imageContent_->setFrame(bounds());
  imageContent_->setContentSize(bounds().size);
  imageContent_->setZoomScale(1.0);
  largeImage_->setTransform(ui::Transform{});
  largeImage_->setFrame(imageContent_->bounds());
  // The old picture is cleared at once, so the page stays black until the new image arrives rather
  // than showing another photo.
  largeImage_->setImage(nullptr);
  if (!model) return;
  if (model->asset()) {
    const std::string url = model->imgURL();
    services::PhotoLibrary::client().assetForURL(
        url,
        ui::whileAlive(this, ui::keepAlive,
                       [this, url](const services::PhotoAsset* found) {
                         // The reply is dropped if the asset is missing or the cell has moved on
                         // to a model with a different URL.
                         if (!found || !photoModel_ || photoModel_->imgURL() != url) return;
                         largeImage_->setImage(
                             services::PhotoLibrary::client().fullScreenImage(*found));
                       }),
        [](const services::PhotoLibraryError& error) {
          sys::Log::write("error=" + error.description);
        });
    return;
  }
  const auto& asset = model->photoAsset();
  if (!asset || !model->cachingManager()) return;
  // The requested side is in pixels: for example, a 320-point-wide page at scale 2 asks for a 640
  // × 640 image.
  const double side = bounds().width() * ui::Screen::main().scale();
  const std::string id = asset->localIdentifier;
  model->cachingManager()->requestImage(
      *asset, {side, side}, services::ImageContentMode::AspectFill, false,
      ui::whileAlive(this, ui::keepAlive, [this, id](const ui::ImagePtr& image) {
        // The local identifier is compared because a late reply for an earlier model must not
        // overwrite the current page.
        if (!photoModel_ || !photoModel_->photoAsset() ||
            photoModel_->photoAsset()->localIdentifier != id)
          return;
        largeImage_->setImage(image);
      }));
}

void ORVOPhotoBrowserCollectionViewCell::tapPhotoAction(ui::TapGestureRecognizer&) {
  // Back to the unzoomed page: the picture's own size, at the top left.
  auto scroll = imageContent_;
  ui::animate(kUnzoomSeconds, [scroll] {
    scroll->setZoomScale(1.0);
    scroll->setContentOffset({0, 0});
  });
}

std::shared_ptr<ui::View> ORVOPhotoBrowserCollectionViewCell::viewForZooming(ui::ScrollView&) {
  // The image view, not the scroll view's content as a whole, is what scales when the member
  // pinches.
  return largeImage_;
}

void ORVOPhotoBrowserCollectionViewCell::scrollViewDidZoom(ui::ScrollView& scroll) {
  const ui::Size content = scroll.contentSize();
  const ui::Rect b = scroll.bounds();
  // When the zoomed content is smaller than the page, half the gap is added to centre it. For
  // example, with a 320-point page and 160 points of content, dx is 80 and the centre x is 160; at
  // 640 points of content dx is 0 and the centre x is 320.
  const double dx = b.width() > content.width ? (b.width() - content.width) / 2 : 0;
  const double dy = b.height() > content.height ? (b.height() - content.height) / 2 : 0;
  largeImage_->setCenter({content.width / 2 + dx, content.height / 2 + dy});
}

}  // namespace haldren
