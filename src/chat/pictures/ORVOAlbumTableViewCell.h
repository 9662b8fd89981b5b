#pragma once
// A row of the album picker's list: the poster, filled and clipped, and the
// album's title (no count).
#include <memory>
#include <string>

#include "chat/pictures/ORVOAlbumModel.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOAlbumTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ORVOAlbumTableViewCell";

  ORVOAlbumTableViewCell();
  ORVOAlbumTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

  void layoutWithAlbumModel(const ORVOAlbumModelPtr& model);
  void setSelected(bool selected, bool animated = false) override;

  const std::shared_ptr<ui::ImageView>& albumImage() const { return albumImage_; }
  const std::shared_ptr<ui::Label>& albumTittle() const { return albumTittle_; }

 private:
  std::shared_ptr<ui::ImageView> albumImage_;
  std::shared_ptr<ui::Label> albumTittle_;
};

}  // namespace haldren
