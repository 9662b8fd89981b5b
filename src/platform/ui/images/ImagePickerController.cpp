/*
 * Shows the installed picture source's items as numbered rows inside a navigation controller and
 * reports a pick or a cancel to the weak picker delegate. The source sits in one process-wide slot
 * shared by every picker. items() asks the source afresh on each call and keeps only the allowed
 * media types, so reloadList and pick both read the list as it is when they run. reloadList builds
 * the first screen on load and rebuilds it after each source-type or media-type change. The row
 * buttons and the cancel button reach the picker only through a weak handle.
 */
#include "platform/ui/images/ImagePickerController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/views/Screen.h"

namespace ui {

namespace {
// A function-local static, so the slot is created on first use and shared by every picker;
// setSource and source() both go through it.
std::shared_ptr<ImagePickerSource>& installedSource() {
  static std::shared_ptr<ImagePickerSource> source;
  return source;
}

constexpr double kRowHeight = 44;

// The centred square of a picture: what the platform's editing step gives
// when the member moves nothing.
ImagePtr centredSquare(const ImagePtr& image) {
  // A null picture, or one without pixels, comes back unchanged.
  if (!image || !image->hasPixels()) return image;
  auto up = image->normalized();
  const int side = std::min(up->pixelWidth(), up->pixelHeight());
  // Example: a 300 by 200 picture gives side 200 and the crop rect (50, 0, 200, 200).
  return up->cropped(
      Rect((up->pixelWidth() - side) / 2, (up->pixelHeight() - side) / 2, side, side));
}
}  // namespace

void ImagePickerControllerDelegate::imagePickerDidFinishPicking(ImagePickerController& picker,
                                                                const ImagePickerInfo&) {
  picker.dismissViewController(true);
}

void ImagePickerControllerDelegate::imagePickerDidCancel(ImagePickerController& picker) {
  picker.dismissViewController(true);
}

ImagePickerController::ImagePickerController() {
  list_ = std::make_shared<ViewController>();
  setViewControllers({list_});
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  // Only the camera depends on the device; every other source type counts as available.
  return type != ImagePickerSourceType::Camera || Device::current().hasCamera();
}

std::vector<std::string> ImagePickerController::availableMediaTypes(ImagePickerSourceType type) {
  if (!isSourceTypeAvailable(type)) return {};
  return {kMediaTypeImage, kMediaTypeMovie};
}

void ImagePickerController::setSource(std::shared_ptr<ImagePickerSource> source) {
  installedSource() = std::move(source);
}

std::shared_ptr<ImagePickerSource> ImagePickerController::source() {
  return installedSource();
}

void ImagePickerController::setSourceType(ImagePickerSourceType t) {
  sourceType_ = t;
  if (isViewLoaded()) reloadList();
}

void ImagePickerController::setMediaTypes(std::vector<std::string> types) {
  mediaTypes_ = std::move(types);
  if (isViewLoaded()) reloadList();
}

std::vector<ImagePickerItem> ImagePickerController::items() const {
  std::vector<ImagePickerItem> out;
  auto source = installedSource();
  // No source, or an unavailable source type, yields an empty list, so no rows are shown.
  if (!source || !isSourceTypeAvailable(sourceType_)) return out;
  for (auto& item : source->pickerItems(sourceType_))
    if (std::find(mediaTypes_.begin(), mediaTypes_.end(), item.mediaType) != mediaTypes_.end())
      out.push_back(std::move(item));
  return out;
}

void ImagePickerController::viewDidLoad() {
  NavigationController::viewDidLoad();
  reloadList();
}

void ImagePickerController::reloadList() {
  list_->setTitle(sourceType_ == ImagePickerSourceType::Camera ? "相机" : "照片");
  Weak<ImagePickerController> weak(this);
  list_->navigationItem()->setRightBarButtonItem(
      std::make_shared<BarButtonItem>("取消", BarButtonItemStyle::Plain, [weak] {
        if (auto* picker = weak.get()) picker->cancel();
      }));
  auto view = list_->view();
  // Walks a copy of the subview list, since each removeFromSuperview changes the original.
  for (auto& old : std::vector<ViewPtr>(view->subviews())) old->removeFromSuperview();
  auto scroll = std::make_shared<ScrollView>(view->bounds());
  const auto offered = items();
  const double width = view->bounds().width();
  for (std::size_t i = 0; i < offered.size(); ++i) {
    // Rows are 44 points tall below a 64-point top band, so the third row (i = 2) sits at y 152.
    auto row = std::make_shared<Button>(
        Rect(0, kRowHeight * static_cast<double>(i) + 64, width, kRowHeight));
    row->setTitle(std::to_string(i + 1) + ". " + offered[i].title);
    row->setTitleColor(Color::black());
    // The tag is the 1-based row number that pick expects.
    row->setTag(static_cast<long>(i) + 1);
    row->addAction(ControlEvent::TouchUpInside, [weak](Control& c) {
      if (auto* picker = weak.get()) picker->pick(static_cast<int>(c.tag()));
    });
    scroll->addSubview(row);
  }
  // Example: five rows give a content height of 5 × 44 + 64 = 284.
  scroll->setContentSize({width, kRowHeight * static_cast<double>(offered.size()) + 64});
  view->addSubview(scroll);
}

bool ImagePickerController::pick(int number) {
  const auto offered = items();
  // Out-of-range numbers, including 0, return false and nothing is reported.
  if (number < 1 || number > static_cast<int>(offered.size())) return false;
  const auto& item = offered[static_cast<std::size_t>(number - 1)];
  ImagePickerInfo info;
  info.mediaType = item.mediaType;
  // An item without a loader gives a null original picture.
  info.originalImage = item.load ? item.load() : nullptr;
  if (allowsEditing_ && info.mediaType == kMediaTypeImage)
    info.editedImage = centredSquare(info.originalImage);
  // Holds a strong reference so the picker outlives a delegate that dismisses and releases it
  // during the call.
  auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  // Without a delegate the picker dismisses itself; the default delegate methods do the same.
  if (auto* d = pickerDelegate_.get())
    d->imagePickerDidFinishPicking(*this, info);
  else
    dismissViewController(true);
  return true;
}

void ImagePickerController::cancel() {
  auto self = shared_from_this();
  if (auto* d = pickerDelegate_.get())
    d->imagePickerDidCancel(*this);
  else
    dismissViewController(true);
}

}  // namespace ui
