#pragma once
// The picker's preview: the grid's pictures full screen, one page each,
// paged sideways. On each page the member selects or deselects the picture
// (the grid's nine-picture limit holds), sets the full-size switch ("原图":
// the original pixels are sent) and sends. Every change goes to the grid's
// records and selection at once, so the grid and the preview always agree.
#include <memory>
#include <vector>

#include "chat/pictures/ORVOPhotoModel.h"
#include "chat/pictures/ORVOPhotoPickerViewControllerDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/IndexPath.h"

namespace haldren {

class ORVOPhotoSelectViewController;

class ORVOPhotoBrowserViewController : public ui::ViewController,
                                       public ui::CollectionViewDataSource,
                                       public ui::CollectionViewDelegate {
 public:
  static constexpr const char* kBackTitle = "返回";
  static constexpr const char* kOriginTitle = "原图";
  static constexpr const char* kSendTitle = "发送";
  static constexpr double kTopBarHeight = 64;
  static constexpr double kBottomBarHeight = 44;
  static constexpr double kUpdateDelay = 0.1;

  ORVOPhotoBrowserViewController() = default;

  const std::vector<ORVOPhotoModelPtr>& allPhotoArr() const { return allPhotoArr_; }
  void setAllPhotoArr(std::vector<ORVOPhotoModelPtr> photos) { allPhotoArr_ = std::move(photos); }
  // The page on screen (the first page until the view is loaded).
  ui::IndexPath currentIndex() const;
  void setCurrentIndex(ui::IndexPath index) { currentIndex_ = index; }
  ui::Weak<ORVOPhotoSelectViewController> selectVCDelegate() const { return selectVCDelegate_; }
  void setSelectVCDelegate(ui::Weak<ORVOPhotoSelectViewController> d) {
    selectVCDelegate_ = std::move(d);
  }
  void setPhotoDelegate(ui::Weak<ORVOPhotoPickerViewControllerDelegate> d) {
    photoDelegate_ = std::move(d);
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void ClickToBack();
  void ClickToSelectImage();
  void clickToSelectOriginImage();
  void ClickToSendImage();
  void updateSelectedBtn();
  void sendNotificationToFinishSelectPhoto(const ORVOPhotoModelPtr& model);

  long numberOfItemsInSection(ui::CollectionView&, long) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath&) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView&,
                                                 const ui::IndexPath&) override;
  void scrollViewDidScroll(ui::ScrollView&) override;

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::View>& topBar() const { return topBar_; }
  const std::shared_ptr<ui::View>& bottomBar() const { return bottomBar_; }
  const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }
  const std::shared_ptr<ui::Button>& selectStatusBtn() const { return selectStatusBtn_; }
  const std::shared_ptr<ui::Button>& selectOriginBtn() const { return selectOriginBtn_; }
  const std::shared_ptr<ui::Button>& sendBtn() const { return sendBtn_; }

 private:
  ORVOPhotoModelPtr currentModel() const;

  std::vector<ORVOPhotoModelPtr> allPhotoArr_;
  ui::IndexPath currentIndex_ = ui::IndexPath::forItem(0, 0);
  ui::Weak<ORVOPhotoSelectViewController> selectVCDelegate_;
  ui::Weak<ORVOPhotoPickerViewControllerDelegate> photoDelegate_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::View> topBar_;
  std::shared_ptr<ui::View> bottomBar_;
  std::shared_ptr<ui::Button> backBtn_;
  std::shared_ptr<ui::Button> selectStatusBtn_;
  std::shared_ptr<ui::Button> selectOriginBtn_;
  std::shared_ptr<ui::Button> sendBtn_;
  sys::TimerHandle updateTimer_;
};

}  // namespace haldren
