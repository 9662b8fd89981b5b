/*
 * Builds the album row from two subviews placed at fixed positions: a 55-point square poster that
 * fills its frame and is clipped, and a 16-point title label beside it. `layoutWithAlbumModel`
 * copies the model's poster and title into these views.
 */
#include "chat/pictures/ORVOAlbumTableViewCell.h"

#include "platform/ui/views/Font.h"

namespace haldren {

ORVOAlbumTableViewCell::ORVOAlbumTableViewCell()
    : ORVOAlbumTableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

ORVOAlbumTableViewCell::ORVOAlbumTableViewCell(ui::TableViewCellStyle style,
                                               const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  albumImage_ = std::make_shared<ui::ImageView>(ui::Rect{10, 0, 55, 55});
  albumImage_->setContentMode(ui::ContentMode::ScaleAspectFill);
  albumImage_->setClipsToBounds(true);
  contentView()->addSubview(albumImage_);
  albumTittle_ = std::make_shared<ui::Label>(ui::Rect{75, 0, 280, 55});
  albumTittle_->setFont(ui::Font::system(16));
  contentView()->addSubview(albumTittle_);
}

void ORVOAlbumTableViewCell::layoutWithAlbumModel(const ORVOAlbumModelPtr& model) {
  // A null model clears both the image and the text, so a reused cell never keeps another album's
  // values.
  albumImage_->setImage(model ? model->albumImage() : nullptr);
  albumTittle_->setText(model ? model->albumTittle() : std::string());
}

void ORVOAlbumTableViewCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  // The background is set back to white after every selection change, whatever the base class
  // applied.
  setBackgroundColor(ui::Color::whiteColor());
}

}  // namespace haldren
