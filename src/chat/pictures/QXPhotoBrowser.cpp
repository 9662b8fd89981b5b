/*
 * Owns the photo list and pages the scroll view through it, one screen-wide page per photo.
 * Scrolling drives showPhotos, which keeps pages only for the indices under the bounds, recycles
 * the rest into a small pool and makes the missing ones, each of which warms the loader for its
 * neighbours; updateTollbarState then reads the current index back from the offset. The index and
 * the firstShow marks must be set before show(), since the first pages read them. A single tap
 * restores the status bar and drops the toolbar; the page's end of zoom takes the viewer down.
 */
#include "chat/pictures/QXPhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"

namespace haldren {

// Indices are rewritten to match positions, then only the current photo is marked for its first
// show.
void QXPhotoBrowser::setPhotos(std::vector<QXPhotoPtr> photos) {
  photos_ = std::move(photos);
  for (std::size_t i = 0; i < photos_.size(); ++i)
    photos_[i]->setIndex(static_cast<std::int32_t>(i));
  markFirstShow();
}

// Before the view loads only the index is stored; createScrollView reads it for the first offset.
void QXPhotoBrowser::setCurrentPhotoIndex(std::size_t index) {
  currentPhotoIndex_ = index;
  markFirstShow();
  if (isViewLoaded() && photoScrollView_) {
    photoScrollView_->setContentOffset(
        {static_cast<double>(index) * photoScrollView_->frame().width(), 0});
    showPhotos();
  }
}

void QXPhotoBrowser::markFirstShow() {
  for (std::size_t i = 0; i < photos_.size(); ++i)
    photos_[i]->setFirstShow(i == currentPhotoIndex_);
}

void QXPhotoBrowser::loadView() {
  auto& app = ui::Application::shared();
  // The status bar's state is remembered here so that a single tap can restore it.
  statusBarHiddenInited_ = app.isStatusBarHidden();
  app.setStatusBarHidden(true, true);
  auto view = std::make_shared<ui::View>(ui::Screen::main().bounds());
  view->setBackgroundColor(ui::Color::black());
  setView(view);
}

void QXPhotoBrowser::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  createScrollView();
  createToolbar();
}

void QXPhotoBrowser::createScrollView() {
  const ui::Rect frame = view()->bounds();
  photoScrollView_ = std::make_shared<ui::ScrollView>(frame);
  photoScrollView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                        ui::Autoresizing::FlexibleHeight);
  photoScrollView_->setPagingEnabled(true);
  photoScrollView_->setDelegate(ui::Weak<ui::ScrollViewDelegate>(this));
  photoScrollView_->setShowsHorizontalScrollIndicator(false);
  photoScrollView_->setShowsVerticalScrollIndicator(false);
  photoScrollView_->setBackgroundColor(ui::Color::clear());
  // One page width per photo, e.g. 3 photos on a 375-wide screen give a content width of 1125.
  photoScrollView_->setContentSize({frame.width() * static_cast<double>(photos_.size()), 0});
  view()->addSubview(photoScrollView_);
  photoScrollView_->setContentOffset({frame.width() * static_cast<double>(currentPhotoIndex_), 0});
}

void QXPhotoBrowser::createToolbar() {
  const ui::Rect b = view()->bounds();
  toolbar_ = std::make_shared<QXPhotoToolbar>(
      ui::Rect{0, b.height() - kToolbarHeight, b.width(), kToolbarHeight});
  toolbar_->setDelegate(ui::Weak<QXPhotoToolbarDelegate>(this));
  toolbar_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
  toolbar_->setPhotos(photos_);
  view()->addSubview(toolbar_);
  updateTollbarState();
}

void QXPhotoBrowser::show() {
  auto window = ui::Application::shared().keyWindow();
  // Without a key window nothing is shown and no controller takes the viewer in.
  if (!window) return;
  window->addSubview(view());
  if (auto root = window->rootViewController()) {
    root->addChildViewController(ui::sharedOf<ui::ViewController>(this));
  }
  // Pages already made by the first scroll offset stay; the rest come now.
  showPhotos();
  updateTollbarState();
}

void QXPhotoBrowser::showPhotos() {
  if (!photoScrollView_ || photos_.empty()) return;
  const long count = static_cast<long>(photos_.size());
  // A lone photo is shown without reading the bounds, so it appears even while the width is still
  // zero.
  if (count == 1) {
    if (!isShowingPhotoViewAtIndex(0)) showPhotoViewAtIndex(0);
    return;
  }
  const ui::Rect b = photoScrollView_->bounds();
  const double width = b.width();
  // A zero width would divide by zero below; no pages are made until layout gives one.
  if (width <= 0) return;
  // Any page the bounds touch is in range, e.g. width 375: minX 500 gives pages 1 to
  // floor(874/375) = 2, while minX 375 gives only page 1, because the 1 subtracted keeps maxX 750
  // from reaching page 2.
  long first = static_cast<long>(std::floor(b.minX() / width));
  long last = static_cast<long>(std::floor((b.maxX() - 1) / width));
  first = std::clamp(first, 0L, count - 1);
  last = std::clamp(last, 0L, count - 1);

  std::vector<std::shared_ptr<QXPhotoView>> kept;
  for (auto& page : visible_) {
    // Tags hold positions as kPageTagBase + index, so tag 1003 is the page of photo 3.
    const long index = page->tag() - kPageTagBase;
    if (index >= first && index <= last) {
      kept.push_back(page);
      continue;
    }
    // The off-screen photo's large picture is released; its record keeps the url and placeholder.
    if (page->photo()) page->photo()->setImage(nullptr);
    // A waiting page shows nothing: the answers still under way for its
    // picture are dropped.
    page->setPhoto(nullptr);
    page->removeFromSuperview();
    reusable_.push_back(page);
  }
  visible_ = std::move(kept);
  while (reusable_.size() > kReusablePages) reusable_.pop_back();

  // Every index from first to last that lacks a page gets one, so no page in range is left blank.
  for (long index = first; index <= last; ++index) {
    if (!isShowingPhotoViewAtIndex(index)) showPhotoViewAtIndex(index);
  }
}

bool QXPhotoBrowser::isShowingPhotoViewAtIndex(long index) const {
  return photoViewAtIndex(index) != nullptr;
}

std::shared_ptr<QXPhotoView> QXPhotoBrowser::photoViewAtIndex(long index) const {
  for (const auto& page : visible_) {
    if (page->tag() == kPageTagBase + index) return page;
  }
  return nullptr;
}

std::shared_ptr<QXPhotoView> QXPhotoBrowser::dequeueReusablePhotoView() {
  if (reusable_.empty()) return nullptr;
  auto page = reusable_.back();
  reusable_.pop_back();
  return page;
}

void QXPhotoBrowser::showPhotoViewAtIndex(long index) {
  // Out-of-range indices and a missing scroll view are ignored, so callers may pass unclamped
  // indices.
  if (index < 0 || index >= static_cast<long>(photos_.size()) || !photoScrollView_) return;
  // A recycled page keeps the delegate it was given when made; only new pages need it set.
  auto page = dequeueReusablePhotoView();
  if (!page) {
    page = std::make_shared<QXPhotoView>();
    page->setPhotoViewDelegate(ui::Weak<QXPhotoViewDelegate>(this));
  }
  const ui::Rect b = photoScrollView_->bounds();
  // The tag must be set before the page joins visible_, since photoViewAtIndex finds pages by tag.
  page->setTag(static_cast<int>(kPageTagBase + index));
  page->setFrame({static_cast<double>(index) * b.width(), b.y(), b.width(), b.height()});
  page->setPhoto(photos_[static_cast<std::size_t>(index)]);
  page->setConversation(conversation_);
  visible_.push_back(page);
  photoScrollView_->addSubview(page);
  // Only the neighbours at index − 1 and index + 1 are prefetched, so a swipe on finds them in the
  // loader's cache.
  loadImageNearIndex(index);
}

void QXPhotoBrowser::loadImageNearIndex(long index) {
  const long count = static_cast<long>(photos_.size());
  // The bounds checks skip the neighbour that is absent at either end, e.g. index 0 prefetches
  // only photo 1.
  if (index > 0) downloadWithURL(photos_[static_cast<std::size_t>(index - 1)]->url());
  if (index < count - 1) downloadWithURL(photos_[static_cast<std::size_t>(index + 1)]->url());
}

void QXPhotoBrowser::downloadWithURL(const std::string& url) {
  if (url.empty()) return;
  ui::ImageLoader::shared().download(url);
}

void QXPhotoBrowser::updateTollbarState() {
  if (!photoScrollView_ || photos_.empty()) return;
  const double width = photoScrollView_->frame().width();
  if (width <= 0) return;
  // The floored page is clamped into the list, e.g. an overscrolled offset of 1200 on width 375
  // with 3 photos floors to 3 and clamps to 2; a negative bounce offset clamps to 0.
  const double page = std::floor(photoScrollView_->contentOffset().x / width);
  currentPhotoIndex_ =
      static_cast<std::size_t>(std::clamp(page, 0.0, static_cast<double>(photos_.size() - 1)));
  if (toolbar_) toolbar_->setCurrentPhotoIndex(currentPhotoIndex_);
}

void QXPhotoBrowser::scrollViewDidScroll(ui::ScrollView&) {
  showPhotos();
  updateTollbarState();
}

void QXPhotoBrowser::photoViewImageFinishLoad(QXPhotoView&) {
  if (toolbar_) toolbar_->setCurrentPhotoIndex(currentPhotoIndex_);
}

void QXPhotoBrowser::photoViewSingleTap(QXPhotoView&) {
  // Puts the status bar back to the state recorded in loadView, animated.
  ui::Application::shared().setStatusBarHidden(statusBarHiddenInited_, true);
  // The black backdrop is cleared so the conversation shows behind the picture as it shrinks back.
  view()->setBackgroundColor(ui::Color::clear());
  if (toolbar_) toolbar_->removeFromSuperview();
  // The delegate hears of the close while the viewer is still on screen, before the zoom ends.
  if (auto* d = delegate_.get()) d->CellPhotoImageReload();
}

void QXPhotoBrowser::photoViewDidEndZoom(QXPhotoView&) {
  // The parent holds the viewer: keep it until this call is over.
  auto keep = ui::sharedOf<ui::Responder>(this);
  // The view leaves first, then the controller leaves its parent, which may drop the last owner
  // besides keep.
  view()->removeFromSuperview();
  removeFromParentViewController();
}

void QXPhotoBrowser::DeleteThisImage(std::size_t index) {
  sys::Log::write("delete image " + std::to_string(index));
  // An index past the end is logged and otherwise ignored.
  if (index >= photos_.size()) return;
  photos_.erase(photos_.begin() + static_cast<long>(index));
  sys::Log::write("pictures left: " + std::to_string(photos_.size()));
  // The pages show pictures by position: every one is made again.
  for (auto& page : visible_) page->removeFromSuperview();
  visible_.clear();
  reusable_.clear();
  for (std::size_t i = 0; i < photos_.size(); ++i)
    photos_[i]->setIndex(static_cast<std::int32_t>(i));
  if (photoScrollView_) {
    photoScrollView_->setContentSize(
        {photoScrollView_->frame().width() * static_cast<double>(photos_.size()), 0});
  }
  if (toolbar_) toolbar_->setPhotos(photos_);
  // With no photos left the scroll view stays empty and nothing else changes.
  if (photos_.empty()) return;
  // The picture before the deleted one, or the new first.
  const std::size_t next = index == 0 ? 0 : std::min(index - 1, photos_.size() - 1);
  currentPhotoIndex_ = next;
  // All firstShow marks are cleared, so no remade page treats its showing as the first.
  for (auto& photo : photos_) photo->setFirstShow(false);
  if (photoScrollView_) {
    photoScrollView_->setContentOffset(
        {static_cast<double>(next) * photoScrollView_->frame().width(), 0});
  }
  // Pages are made for the new offset, then the toolbar's index is read back from that offset.
  showPhotos();
  updateTollbarState();
}

void QXPhotoBrowser::downLoadThisImage(std::size_t) {}

}  // namespace haldren
