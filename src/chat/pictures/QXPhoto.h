#pragma once
// One picture of the image viewer: the chat row it belongs to, the bubble it
// grows out of and shrinks back into, and the large picture once loaded.
//
// Setting the bubble (`setSrcImageView`) takes what the bubble shows as the
// placeholder and, for a bubble that clips to its bounds, a snapshot of it
// (`capture`), which the shrinking picture shows so that it matches the
// clipped bubble.
#include <cstdint>
#include <memory>
#include <string>

#include "chat/common/ORVOChatModel.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"

namespace haldren {

class QXPhoto {
 public:
  QXPhoto() = default;

  // The address of the picture for the image loader; the chat leaves it
  // empty.
  const std::string& url() const { return url_; }
  void setUrl(std::string url) { url_ = std::move(url); }
  // The large picture; dropped when its page is recycled.
  const ui::ImagePtr& image() const { return image_; }
  void setImage(ui::ImagePtr image) { image_ = std::move(image); }
  // The chat row of the image message.
  const ORVOChatModelPtr& message() const { return message_; }
  void setMessage(ORVOChatModelPtr message) { message_ = std::move(message); }
  const std::shared_ptr<ui::ImageView>& srcImageView() const { return srcImageView_; }
  void setSrcImageView(std::shared_ptr<ui::ImageView> view);
  const ui::ImagePtr& placeholder() const { return placeholder_; }
  const ui::ImagePtr& capture() const { return capture_; }
  bool firstShow() const { return firstShow_; }
  void setFirstShow(bool f) { firstShow_ = f; }
  // Saved to the photo album.
  bool save() const { return save_; }
  void setSave(bool s) { save_ = s; }
  std::int32_t index() const { return index_; }
  void setIndex(std::int32_t i) { index_ = i; }

  // The view as it shows on screen: an opaque picture of its bounds' size at
  // the main screen's scale (its picture stretched over it, or its
  // background colour without one).
  static ui::ImagePtr capture(const ui::ImageView& view);

 private:
  std::string url_;
  ui::ImagePtr image_;
  ORVOChatModelPtr message_;
  std::shared_ptr<ui::ImageView> srcImageView_;
  ui::ImagePtr placeholder_;
  ui::ImagePtr capture_;
  bool firstShow_ = false;
  bool save_ = false;
  std::int32_t index_ = 0;
};

using QXPhotoPtr = std::shared_ptr<QXPhoto>;

}  // namespace haldren
