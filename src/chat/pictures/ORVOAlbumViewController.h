#pragma once
// The album picker's list "相簿": the camera roll first, then the member's
// albums with an asset or more (films count), each with its poster and
// title; on the older road only groups with a still picture. On opening it
// shows the grid of its first album at once (on the older road 0.1 second
// later, when the groups may have come), so the member lands in the grid and
// reaches the list with the grid's back button. "取消" closes the picker
// without a result.
#include <cstdint>
#include <memory>
#include <vector>

#include "chat/pictures/ORVOAlbumModel.h"
#include "chat/pictures/ORVOPhotoPickerViewControllerDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

class ORVOAlbumViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "相簿";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr double kRowHeight = 55;
  static constexpr double kOpenFirstDelay = 0.1;

  ORVOAlbumViewController() = default;

  ui::Weak<ORVOPhotoPickerViewControllerDelegate> photoDelegate() const { return photoDelegate_; }
  void setPhotoDelegate(ui::Weak<ORVOPhotoPickerViewControllerDelegate> d) {
    photoDelegate_ = std::move(d);
  }

  void viewDidLoad() override;

  void prepareAlbumArrWithPhotosFramework();
  void prepareAlbumArrWithAssert();
  // Opens the grid of the album at `index` (ignored past the rows).
  void pushToSelectPhotoVCWithIndex(std::int64_t index);
  void cancel();

  const std::vector<ORVOAlbumModelPtr>& albumArr() const { return albumArr_; }
  const std::shared_ptr<ui::TableView>& albumTable() const { return albumTable_; }
  std::int64_t getDataschedule() const { return getDataschedule_; }

  long numberOfRowsInSection(ui::TableView&, long) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath&) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

 private:
  void groupEnumerationEnded();
  void openFirstAlbum();

  ui::Weak<ORVOPhotoPickerViewControllerDelegate> photoDelegate_;
  std::shared_ptr<ui::TableView> albumTable_;
  std::vector<ORVOAlbumModelPtr> albumArr_;
  std::int64_t getDataschedule_ = 0;
  sys::TimerHandle openFirstTimer_;
};

}  // namespace haldren
