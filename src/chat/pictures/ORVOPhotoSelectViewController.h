#pragma once
// The album picker's grid: the pictures of one album as square thumbnails
// (a film by its still, sent as that still; the older road's groups hold
// pictures only), oldest first, scrolled to the newest. The member selects up to
// nine with the marks (a tenth is refused with "最多选择9张图片" before
// anything is fetched for it), opens the preview on a picture or on his
// selection, and sends: the large pictures go to the picker's receiver in
// the order he selected them, and the picker closes. A picture whose large
// picture cannot be had is named in a notice; the others still go.
//
// It reads the album on the road of the system version: from version 8 the
// all-pictures fetch or a collection handed in, below 8 the group handed in
// (the saved photos when none was).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/pictures/ORVOPhotoModel.h"
#include "chat/pictures/ORVOPhotoPickerViewControllerDelegate.h"
#include "chat/pictures/ORVOSelectImgCollectionView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOPhotoSelectViewController : public ui::ViewController,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegate,
                                      public ui::AlertViewDelegate {
 public:
  static constexpr std::size_t kMaxSelection = 9;
  static constexpr const char* kLimitText = "最多选择9张图片";
  static constexpr const char* kCameraRollTitle = "相机胶卷";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kPreviewTitle = "预览";
  static constexpr const char* kSendTitle = "发送";
  static constexpr const char* kAccessTitle = "提示";
  static constexpr const char* kAccessMessage =
      "请允许访问相册,方可使用此功能!\n您可以在\"设置->隐私->照片\"中启用";
  static constexpr const char* kSettingsTitle = "设置";
  static constexpr double kItemSide = 80;
  static constexpr double kBottomBarHeight = 44;
  static constexpr double kScrollDelay = 0.1;

  ORVOPhotoSelectViewController() = default;

  // Whether the newer photo road is taken (system version 8 or later).
  static bool usesPhotosFramework();

  // What the album list hands in.
  void setAllFetchResult(std::vector<services::PhotoAsset> assets) {
    allFetchResult_ = std::move(assets);
  }
  void setPhotoCollection(services::PhotoCollection c) { photoCollection_ = std::move(c); }
  void setAssetsGroup(services::AssetsGroup g) { assetsGroup_ = std::move(g); }
  ui::Weak<ORVOPhotoPickerViewControllerDelegate> photoDelegate() const { return photoDelegate_; }
  void setPhotoDelegate(ui::Weak<ORVOPhotoPickerViewControllerDelegate> d) {
    photoDelegate_ = std::move(d);
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void getAllPhotoWithPhotosFramework();
  void getAllPhotoWithAssert();
  void scrollPhotoGridToBottom();

  // Whether one more picture may be selected; says why not when full.
  bool canSelectMore();
  // A picture's selection flipped (by its mark or in the preview).
  void didSelectStatusChange(const ORVOPhotoModelPtr& model);
  // Sends the selection (or `model` alone when nothing is selected) and
  // closes the picker.
  void finshToSelectPhoto(const ORVOPhotoModelPtr& model);
  void sendSelectedPhotos();
  void clickToBrowserSelectedPhotos();
  void cancel();

  const std::vector<ORVOPhotoModelPtr>& allPhotoArr() const { return allPhotoArr_; }
  // The selection, in the order it was made.
  const std::vector<ORVOPhotoModelPtr>& selectedPhotos() const { return selected_; }
  const std::shared_ptr<ORVOSelectImgCollectionView>& photoGridView() const { return grid_; }
  const std::shared_ptr<ui::Button>& browserBtn() const { return browserBtn_; }
  const std::shared_ptr<ui::Button>& sendBtn() const { return sendBtn_; }
  const std::shared_ptr<ui::Label>& selectedPhotoLabel() const { return selectedPhotoLabel_; }

  long numberOfItemsInSection(ui::CollectionView&, long) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath&) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView&,
                                                 const ui::IndexPath&) override;

 private:
  void setUpGrid();
  void updateSelectionViews();
  void openPreview(std::vector<ORVOPhotoModelPtr> photos, long index);
  void addAssets(const std::vector<services::PhotoAsset>& assets, bool photosRoad);
  void deliver();
  void close();
  std::size_t selectedIndex(const ORVOPhotoModel& model) const;

  std::optional<std::vector<services::PhotoAsset>> allFetchResult_;
  std::optional<services::PhotoCollection> photoCollection_;
  std::optional<services::AssetsGroup> assetsGroup_;
  ui::Weak<ORVOPhotoPickerViewControllerDelegate> photoDelegate_;
  std::vector<ORVOPhotoModelPtr> allPhotoArr_;
  std::vector<ORVOPhotoModelPtr> selected_;
  std::shared_ptr<ORVOSelectImgCollectionView> grid_;
  std::shared_ptr<ui::View> bottomBar_;
  std::shared_ptr<ui::Button> browserBtn_;
  std::shared_ptr<ui::Button> sendBtn_;
  std::shared_ptr<ui::Label> selectedPhotoLabel_;
  std::shared_ptr<ui::AlertView> accessAlert_;
  sys::TimerHandle scrollTimer_;
  bool sending_ = false;
};

}  // namespace haldren
