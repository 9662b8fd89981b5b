#pragma once
// The album picker's grid view. When its content grows (pictures added
// above, a reload with more rows), its offset moves down by as much first,
// so the pictures in view stay in view.
#include "platform/ui/lists/CollectionView.h"

namespace haldren {

class ORVOSelectImgCollectionView : public ui::CollectionView {
 public:
  explicit ORVOSelectImgCollectionView(const ui::Rect& frame = {},
                                       const ui::CollectionViewFlowLayout& layout = {});

 protected:
  void contentSizeWillChange(ui::Size oldSize, ui::Size newSize) override;
};

}  // namespace haldren
