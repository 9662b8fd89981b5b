/*
 * Builds an 80-point square grid cell whose image view fills the content, with a select button
 * that layoutSubviews pins to the top-right corner. setDataWithModel remembers the model and holds
 * the grid controller weakly. It sets the mark from the model's selection, clears the old
 * thumbnail and asks for a new one. The request goes to the caching manager by asset, or to the
 * photo library by URL. Both answers check that the cell still holds the same picture before
 * drawing, since cells are reused. Tapping the mark flips the model's selection through the grid,
 * which may refuse a new one.
 */
#include "chat/pictures/ThumbImageCollectionViewCell.h"

#include "chat/pictures/ORVOPhotoSelectViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ThumbImageCollectionViewCell::ThumbImageCollectionViewCell()
    : ui::CollectionViewCell(ui::Rect{0, 0, 80, 80}) {
  thumbImage_ = std::make_shared<ui::ImageView>(bounds());
  thumbImage_->setContentMode(ui::ContentMode::ScaleAspectFill);
  thumbImage_->setClipsToBounds(true);
  thumbImage_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                   ui::Autoresizing::FlexibleHeight);
  contentView()->addSubview(thumbImage_);
  seletStatusBtn_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  seletStatusBtn_->setImage(ui::Image::named(kUnselectedMark), ui::ControlState::Normal);
  seletStatusBtn_->setImage(ui::Image::named(kSelectedMark), ui::ControlState::Selected);
  seletStatusBtn_->addTarget(this, &ThumbImageCollectionViewCell::selectedStatusChange,
                             ui::ControlEvent::TouchUpInside);
  contentView()->addSubview(seletStatusBtn_);
  // Called here so the mark has its place before the cell is first laid out.
  layoutSubviews();
}

void ThumbImageCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Rect b = bounds();
  // The mark is 26×26 at the top right: in an 80-wide cell it sits at x 54.
  seletStatusBtn_->setFrame({b.width() - kMarkSide, 0, kMarkSide, kMarkSide});
}

void ThumbImageCollectionViewCell::setDataWithModel(const ORVOPhotoModelPtr& model,
                                                    ORVOPhotoSelectViewController* delegate) {
  thumbImageModel_ = model;
  SelectImagedelegate_ = ui::Weak<ORVOPhotoSelectViewController>(delegate);
  // A null model shows the unselected mark.
  seletStatusBtn_->setSelected(model && model->isSelected());
  // Cleared before the fetch so a reused cell does not show its last picture while it waits.
  thumbImage_->setImage(nullptr);
  if (!model) return;
  if (const auto& asset = model->photoAsset(); asset && model->cachingManager()) {
    // The request is in pixels: an 80-point cell at scale 2 asks for 160×160.
    const double side = bounds().width() * ui::Screen::main().scale();
    // The identifier is copied so the answer can be checked against whatever the cell holds when
    // it arrives.
    const std::string id = asset->localIdentifier;
    model->cachingManager()->requestImage(
        *asset, {side, side}, services::ImageContentMode::AspectFill, false,
        ui::whileAlive(this, ui::checkOnly, [this, id](const ui::ImagePtr& image) {
          // The cell may show another picture by now.
          if (!thumbImageModel_ || !thumbImageModel_->photoAsset() ||
              thumbImageModel_->photoAsset()->localIdentifier != id)
            return;
          thumbImage_->setImage(image);
        }));
  } else if (model->asset()) {
    // The URL path is taken only when there is no photo asset or no caching manager.
    const std::string url = model->imgURL();
    services::PhotoLibrary::client().assetForURL(
        url,
        ui::whileAlive(this, ui::checkOnly,
                       [this, url](const services::PhotoAsset* found) {
                         // A missing asset, or a cell now showing another URL, leaves the image
                         // empty.
                         if (!found || !thumbImageModel_ || thumbImageModel_->imgURL() != url)
                           return;
                         thumbImage_->setImage(services::PhotoLibrary::client().thumbnail(*found));
                       }),
        [](const services::PhotoLibraryError& error) {
          // A failed lookup is only logged; the cell stays blank.
          sys::Log::write("error=" + error.description);
        });
  }
}

void ThumbImageCollectionViewCell::selectedStatusChange(ui::Button& button) {
  auto* grid = SelectImagedelegate_.get();
  if (!thumbImageModel_ || !grid) return;
  // The grid refuses a tenth picture before anything is fetched for it.
  if (!thumbImageModel_->isSelected() && !grid->canSelectMore()) {
    // The mark is forced back to unselected; the model is left as it was and the grid is not told.
    button.setSelected(false);
    return;
  }
  // The model flips first and the mark follows it; the grid then gets the model with its new
  // state.
  thumbImageModel_->setIsSelected(!thumbImageModel_->isSelected());
  button.setSelected(thumbImageModel_->isSelected());
  grid->didSelectStatusChange(thumbImageModel_);
}

}  // namespace haldren
