/*
 * Shifts the grid's offset down by each growth of its content height, so the pictures in view stay
 * put.
 */
#include "chat/pictures/ORVOSelectImgCollectionView.h"

namespace haldren {

ORVOSelectImgCollectionView::ORVOSelectImgCollectionView(const ui::Rect& frame,
                                                         const ui::CollectionViewFlowLayout& layout)
    : ui::CollectionView(frame, layout) {}

void ORVOSelectImgCollectionView::contentSizeWillChange(ui::Size oldSize, ui::Size newSize) {
  // A 0×0 old size is the first layout, with nothing in view to keep.
  if (oldSize.width == 0 && oldSize.height == 0) return;
  if (newSize.height > oldSize.height) {
    const ui::Point offset = contentOffset();
    setContentOffset({offset.x, offset.y + (newSize.height - oldSize.height)});
  }
}

}  // namespace haldren
