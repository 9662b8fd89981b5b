#pragma once
// The image picker: a navigation controller presented modally whose first
// screen lists the pictures of its source (the photo library or the
// camera's shots); a screen may push onto it. The pictures come from the
// installed ImagePickerSource (the photo library of the services layer
// installs itself as one); without a source the list is empty.
//
// A finger picks item N (1 is the first row) or cancels: the delegate hears
// finished-picking with the media type, the original picture and, when
// editing is allowed, the edited one (the centred square), or cancelled. A
// delegate that does not answer lets the picker dismiss itself, as the
// platform's picker does.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/Image.h"

namespace ui {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

inline const std::string kMediaTypeImage = "public.image";
inline const std::string kMediaTypeMovie = "public.movie";

// One picture or film the picker offers.
struct ImagePickerItem {
  std::string title;  // what the row shows (the file name)
  std::string mediaType = kMediaTypeImage;
  std::function<ImagePtr()> load;  // the picture (a film's still)
};

class ImagePickerSource {
 public:
  virtual ~ImagePickerSource() = default;
  virtual std::vector<ImagePickerItem> pickerItems(ImagePickerSourceType type) = 0;
};

struct ImagePickerInfo {
  std::string mediaType;
  ImagePtr originalImage;
  ImagePtr editedImage;  // only when editing is allowed
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  // Default: the picker dismisses itself.
  virtual void imagePickerDidFinishPicking(ImagePickerController& picker,
                                           const ImagePickerInfo& info);
  virtual void imagePickerDidCancel(ImagePickerController& picker);
};

class ImagePickerController : public NavigationController {
 public:
  ImagePickerController();

  // Whether the device offers the source (the camera: a device fact).
  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  // The media types a source offers.
  static std::vector<std::string> availableMediaTypes(ImagePickerSourceType type);

  static void setSource(std::shared_ptr<ImagePickerSource> source);
  static std::shared_ptr<ImagePickerSource> source();

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType t);
  // Only items of these types are listed ("public.image" at first).
  const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
  void setMediaTypes(std::vector<std::string> types);
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool a) { allowsEditing_ = a; }
  bool showsCameraControls() const { return showsCameraControls_; }
  void setShowsCameraControls(bool s) { showsCameraControls_ = s; }
  Weak<ImagePickerControllerDelegate> pickerDelegate() const { return pickerDelegate_; }
  void setPickerDelegate(Weak<ImagePickerControllerDelegate> d) { pickerDelegate_ = std::move(d); }

  // The items offered now, in row order.
  std::vector<ImagePickerItem> items() const;
  // Picks row `number` (1 is the first); false when there is no such row.
  bool pick(int number);
  // The cancel button.
  void cancel();

  void viewDidLoad() override;

 private:
  void reloadList();

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  std::vector<std::string> mediaTypes_{kMediaTypeImage};
  bool allowsEditing_ = false;
  bool showsCameraControls_ = true;
  Weak<ImagePickerControllerDelegate> pickerDelegate_;
  std::shared_ptr<ViewController> list_;
};

}  // namespace ui
