#pragma once
// The full-screen viewer of a conversation's pictures. The conversation
// screen hands it a QXPhoto for every image row, the position of the tapped
// one and the conversation, and calls show(): the viewer lays its view over
// the key window (and itself under the window's root controller, which holds
// it while it is open), hides the status bar, and pages sideways through the
// pictures, one zoomable page each. Only the pages in sight exist; pages
// that scroll out wait for reuse (two at most) and their records drop their
// large pictures. The toolbar at the bottom shows "n / m" and saves the
// picture on screen. A single tap shrinks the picture back into its bubble
// and closes the viewer.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/pictures/QXPhoto.h"
#include "chat/pictures/QXPhotoToolbar.h"
#include "chat/pictures/QXPhotoView.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/lists/ScrollView.h"

namespace haldren {

// An optional listener of the viewer.
class QXPhotoBrowserDelegate {
 public:
  virtual ~QXPhotoBrowserDelegate() = default;
  // The viewer starts to close.
  virtual void CellPhotoImageReload() {}
};

class QXPhotoBrowser : public ui::ViewController,
                       public QXPhotoViewDelegate,
                       public QXPhotoToolbarDelegate,
                       public ui::ScrollViewDelegate {
 public:
  static constexpr int kPageTagBase = 1000;
  static constexpr double kToolbarHeight = 44;
  static constexpr std::size_t kReusablePages = 2;

  QXPhotoBrowser() = default;

  ui::Weak<QXPhotoBrowserDelegate> delegate() const { return delegate_; }
  void setDelegate(ui::Weak<QXPhotoBrowserDelegate> d) { delegate_ = std::move(d); }
  const std::vector<QXPhotoPtr>& photos() const { return photos_; }
  void setPhotos(std::vector<QXPhotoPtr> photos);
  std::size_t currentPhotoIndex() const { return currentPhotoIndex_; }
  void setCurrentPhotoIndex(std::size_t index);
  const std::optional<services::ChatConversation>& conversation() const { return conversation_; }
  void setConversation(std::optional<services::ChatConversation> c) {
    conversation_ = std::move(c);
  }

  void loadView() override;
  void viewDidLoad() override;
  // Lays the viewer over the key window.
  void show();

  void showPhotos();
  void showPhotoViewAtIndex(long index);
  bool isShowingPhotoViewAtIndex(long index) const;
  std::shared_ptr<QXPhotoView> dequeueReusablePhotoView();
  void loadImageNearIndex(long index);
  void updateTollbarState();
  // Warms the image loader's cache with the picture at `url` (nothing for
  // an empty address).
  static void downloadWithURL(const std::string& url);

  void scrollViewDidScroll(ui::ScrollView&) override;

  void photoViewImageFinishLoad(QXPhotoView& photoView) override;
  void photoViewSingleTap(QXPhotoView& photoView) override;
  void photoViewDidEndZoom(QXPhotoView& photoView) override;

  void DeleteThisImage(std::size_t index) override;
  // Does nothing: the viewer offers no saving (the toolbar's saveImage()
  // is the way to save, for whoever needs it).
  void downLoadThisImage(std::size_t index) override;

  const std::shared_ptr<ui::ScrollView>& photoScrollView() const { return photoScrollView_; }
  const std::vector<std::shared_ptr<QXPhotoView>>& visiblePhotoViews() const { return visible_; }
  const std::vector<std::shared_ptr<QXPhotoView>>& reusablePhotoViews() const { return reusable_; }
  const std::shared_ptr<QXPhotoToolbar>& toolbar() const { return toolbar_; }
  // The page of the picture at `index`, when it exists.
  std::shared_ptr<QXPhotoView> photoViewAtIndex(long index) const;
  bool statusBarHiddenInited() const { return statusBarHiddenInited_; }

 private:
  void createScrollView();
  void createToolbar();
  void markFirstShow();

  ui::Weak<QXPhotoBrowserDelegate> delegate_;
  std::vector<QXPhotoPtr> photos_;
  std::size_t currentPhotoIndex_ = 0;
  std::optional<services::ChatConversation> conversation_;
  bool statusBarHiddenInited_ = false;
  std::shared_ptr<ui::ScrollView> photoScrollView_;
  std::vector<std::shared_ptr<QXPhotoView>> visible_;
  std::vector<std::shared_ptr<QXPhotoView>> reusable_;
  std::shared_ptr<QXPhotoToolbar> toolbar_;
};

}  // namespace haldren
