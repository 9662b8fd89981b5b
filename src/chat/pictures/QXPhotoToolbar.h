#pragma once
// The strip at the bottom of the image viewer: the page number ("2 / 5")
// when there are two pictures or more, and a save button that stays hidden:
// the member cannot save or delete pictures from the viewer. Saving
// (saveImage(), which nothing in the viewer calls) writes the picture on
// screen to the photo album; the album answers later, on the main loop, and
// the toolbar says how it went.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/pictures/QXPhoto.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace haldren {

// The toolbar's hooks into the viewer.
class QXPhotoToolbarDelegate {
 public:
  virtual ~QXPhotoToolbarDelegate() = default;
  virtual void DeleteThisImage(std::size_t index) = 0;
  virtual void downLoadThisImage(std::size_t index) = 0;
};

class QXPhotoToolbar : public ui::View {
 public:
  static constexpr const char* kSaveIcon = "QXPhotoBrowser.bundle/save_icon.png";
  static constexpr const char* kSaveIconHighlighted =
      "QXPhotoBrowser.bundle/save_icon_highlighted.png";
  static constexpr const char* kTrashcan = "photo-gallery-trashcan.png";
  static constexpr const char* kSavedText = "成功保存到相册";
  static constexpr const char* kSaveFailedText = "保存失败";

  QXPhotoToolbar();
  explicit QXPhotoToolbar(const ui::Rect& frame);

  const std::vector<QXPhotoPtr>& photos() const { return photos_; }
  // Builds the content: the page label (two pictures or more) and the
  // hidden save button.
  void setPhotos(std::vector<QXPhotoPtr> photos);
  std::size_t currentPhotoIndex() const { return currentPhotoIndex_; }
  // The page label reads "index + 1 / count".
  void setCurrentPhotoIndex(std::size_t index);
  const std::string& DeleteImage() const { return deleteImage_; }
  void setDeleteImage(std::string s) { deleteImage_ = std::move(s); }
  ui::Weak<QXPhotoToolbarDelegate> Delegate() const { return delegate_; }
  void setDelegate(ui::Weak<QXPhotoToolbarDelegate> d) { delegate_ = std::move(d); }

  // Keeps the save button hidden; it is disabled once the current picture
  // was saved.
  void updateSaveButton();

  // The hidden save button's action: hands the current index to the
  // viewer's downLoadThisImage(), which does nothing.
  void downLoadImg();
  void deleteThisImage();
  // Writes the current picture to the album (no control calls it).
  void saveImage();
  // The album's answer for `photo`.
  void image(const QXPhotoPtr& photo, const std::optional<services::PhotoLibraryError>& error);

  const std::shared_ptr<ui::Label>& indexLabel() const { return indexLabel_; }
  const std::shared_ptr<ui::Button>& saveImageBtn() const { return saveImageBtn_; }

 private:
  QXPhotoPtr currentPhoto() const;

  std::vector<QXPhotoPtr> photos_;
  std::size_t currentPhotoIndex_ = 0;
  std::string deleteImage_;
  ui::Weak<QXPhotoToolbarDelegate> delegate_;
  std::shared_ptr<ui::Label> indexLabel_;
  std::shared_ptr<ui::Button> saveImageBtn_;
};

}  // namespace haldren
