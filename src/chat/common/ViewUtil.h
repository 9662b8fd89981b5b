#pragma once
// Views from interface files and cached one-colour pictures.
#include <memory>
#include <string>

#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/View.h"

namespace haldren {

class ViewUtil {
 public:
  // The first top-level view of the interface file `nibName`, or nullptr.
  static ui::ViewPtr nib(const std::string& nibName);
  // The same; the owner is not used by the headless toolkit's files.
  static ui::ViewPtr nib(const std::string& nibName, const void* owner);
  // A cell dequeued under the nib's name, or else the nib's first view.
  static ui::ViewPtr table(ui::TableView& table, const std::string& nibName);
  // Registers the nib for the reuse identifier of its own name.
  static void table_registerNib(ui::TableView& table, const std::string& nibName);
  // A picture of the frame's size (origin ignored) filled with `color`,
  // cached under the colour and the size truncated to whole points.
  static ui::ImagePtr colorImage(const ui::Color& color, const ui::Rect& frame);
  // Asks the IM client for `userName`'s avatar and shows it in `imageView`
  // when it comes (while the view lives): the picture, or "默认头像50px.png"
  // without one. A failure keeps what is shown and is logged as
  // `failureLine`.
  static void showUserAvatar(const std::shared_ptr<ui::ImageView>& imageView,
                             const std::string& userName, const std::string& failureLine);
};

}  // namespace haldren
