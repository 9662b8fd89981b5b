/*
 * Runs one album's grid of pictures: it loads the pictures on the newer or the older road, keeps
 * the ordered selection up to its limit, opens the preview on any picture or on the selection, and
 * delivers the large pictures to the receiver. The grid and its previews share the same model
 * objects, so a change in a preview shows here once the grid reloads on appear. Sending waits
 * until every selected model has finished fetching, then hands over the pictures and dismisses the
 * picker.
 */
#include "chat/pictures/ORVOPhotoSelectViewController.h"

#include <algorithm>
#include <memory>

#include "chat/pictures/ORVOPhotoBrowserViewController.h"
#include "chat/pictures/ThumbImageCollectionViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

// A system version of 8 or later picks the newer road; anything older reads groups on the older
// road.
bool ORVOPhotoSelectViewController::usesPhotosFramework() {
  return ui::Device::current().systemVersionNumber() >= 8;
}

void ORVOPhotoSelectViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  // Both lists are emptied before loading, because addAssets appends to allPhotoArr_.
  selected_.clear();
  allPhotoArr_.clear();
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(
      kCancelTitle, ui::weakCall(this, &ORVOPhotoSelectViewController::cancel)));

  const ui::Rect b = view()->bounds();
  bottomBar_ = std::make_shared<ui::View>(
      ui::Rect{0, b.height() - kBottomBarHeight, b.width(), kBottomBarHeight});
  bottomBar_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                  ui::Autoresizing::FlexibleTopMargin);
  bottomBar_->setBackgroundColor(ui::Color::rgb255(247, 247, 247));
  browserBtn_ = std::make_shared<ui::Button>(ui::Rect{10, 7, 50, 30});
  browserBtn_->setTitle(kPreviewTitle, ui::ControlState::Normal);
  browserBtn_->addTarget(this, &ORVOPhotoSelectViewController::clickToBrowserSelectedPhotos,
                         ui::ControlEvent::TouchUpInside);
  bottomBar_->addSubview(browserBtn_);
  sendBtn_ = std::make_shared<ui::Button>(ui::Rect{b.width() - 60, 7, 50, 30});
  sendBtn_->setTitle(kSendTitle, ui::ControlState::Normal);
  sendBtn_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
  sendBtn_->addTarget(this, &ORVOPhotoSelectViewController::sendSelectedPhotos,
                      ui::ControlEvent::TouchUpInside);
  bottomBar_->addSubview(sendBtn_);
  // The count badge sits just left of the send button; a corner radius of half its 22-point height
  // (11) makes it round.
  selectedPhotoLabel_ = std::make_shared<ui::Label>(ui::Rect{b.width() - 86, 11, 22, 22});
  selectedPhotoLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
  selectedPhotoLabel_->setTextAlignment(ui::TextAlignment::Center);
  selectedPhotoLabel_->setTextColor(ui::Color::whiteColor());
  selectedPhotoLabel_->setBackgroundColor(ui::Color::rgb255(9, 187, 7));
  selectedPhotoLabel_->setCornerRadius(selectedPhotoLabel_->frame().height() / 2);
  selectedPhotoLabel_->setClipsToBounds(true);
  bottomBar_->addSubview(selectedPhotoLabel_);

  // The grid is added before the bar so that the bar draws above it, and the buttons start
  // disabled while nothing is selected.
  setUpGrid();
  view()->addSubview(bottomBar_);
  updateSelectionViews();
  if (usesPhotosFramework()) {
    getAllPhotoWithPhotosFramework();
  } else {
    getAllPhotoWithAssert();
  }
}

void ORVOPhotoSelectViewController::setUpGrid() {
  const ui::Rect b = view()->bounds();
  ui::CollectionViewFlowLayout layout;
  layout.itemSize = {kItemSide, kItemSide};
  layout.minimumInteritemSpacing = 4;
  layout.minimumLineSpacing = 4;
  layout.sectionInset = {4, 4, 4, 4};
  const bool translucent =
      navigationController() && navigationController()->navigationBar()->isTranslucent();
  sys::Log::write(std::string("translucent ") + (translucent ? "yes" : "no"));
  // With a translucent bar, a 64-point header keeps the first row from sitting under it.
  if (translucent) layout.headerReferenceSize = {b.width(), 64};
  grid_ = std::make_shared<ORVOSelectImgCollectionView>(
      ui::Rect{0, 0, b.width(), b.height() - kBottomBarHeight}, layout);
  grid_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  grid_->setContentOffset({0, 64});
  grid_->registerClass<ThumbImageCollectionViewCell>(
      ThumbImageCollectionViewCell::kReuseIdentifier);
  grid_->setBackgroundColor(ui::Color::whiteColor());
  grid_->setDataSource(ui::Weak<ui::CollectionViewDataSource>(this));
  grid_->setDelegate(ui::Weak<ui::CollectionViewDelegate>(this));
  view()->addSubview(grid_);
  grid_->reloadData();
}

void ORVOPhotoSelectViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  // The grid reloads on every appearance, so marks changed in a preview show here.
  if (grid_) grid_->reloadData();
  updateSelectionViews();
}

void ORVOPhotoSelectViewController::addAssets(const std::vector<services::PhotoAsset>& assets,
                                              bool photosRoad) {
  // On the newer road, each model is given the shared library as the one that fetches its large
  // picture.
  auto* library = &services::PhotoLibrary::client();
  // A film is an item like a picture, sent as its still (the older road's
  // groups list pictures only).
  for (const auto& asset : assets) {
    auto model = std::make_shared<ORVOPhotoModel>();
    if (photosRoad) {
      model->setDataWithPhotoAsset(asset, library);
    } else {
      model->setDatawithAsset(asset);
    }
    allPhotoArr_.push_back(std::move(model));
  }
}

void ORVOPhotoSelectViewController::getAllPhotoWithPhotosFramework() {
  auto& library = services::PhotoLibrary::client();
  if (!allFetchResult_) {
    // The fetch result is made once and kept, from the chosen collection or else all assets.
    allFetchResult_ = photoCollection_ ? library.fetchAssetsInCollection(*photoCollection_)
                                       : library.fetchAssets();
  }
  // An album without an identifier takes the camera roll title.
  setTitle(photoCollection_ && !photoCollection_->localIdentifier.empty()
               ? photoCollection_->localizedTitle
               : std::string(kCameraRollTitle));
  addAssets(*allFetchResult_, true);
  grid_->reloadData();
  // The scroll to the last item is delayed by kScrollDelay, after the reload above.
  scrollTimer_ = sys::RunLoop::main().after(
      kScrollDelay, ui::weakCall(this, &ORVOPhotoSelectViewController::scrollPhotoGridToBottom));
}

void ORVOPhotoSelectViewController::getAllPhotoWithAssert() {
  // The group handed in is read afresh, so the grid shows the album that
  // was chosen (the saved photos when none was).
  const unsigned type = assetsGroup_ ? assetsGroup_->type : services::AssetsGroupType::SavedPhotos;
  // An empty name accepts the first group of the type.
  const std::string name = assetsGroup_ ? assetsGroup_->name : std::string();
  // found is shared by every callback call, so only the first matching group, or the fallback,
  // fills the grid.
  auto found = std::make_shared<bool>(false);
  services::PhotoLibrary::client().enumerateGroups(
      type,
      ui::whileAlive(this, ui::keepAlive,
                     [this, name, found](const services::AssetsGroup* group) {
                       if (*found) return;
                       if (!group) {
                         // The group went meanwhile: what was handed in still shows.
                         if (assetsGroup_) {
                           *found = true;
                           auto handed = *assetsGroup_;
                           handed.setAssetsFilterAllPhotos();
                           addAssets(handed.assets(), false);
                           grid_->reloadData();
                           scrollPhotoGridToBottom();
                         }
                         return;
                       }
                       if (!name.empty() && group->name != name) return;
                       *found = true;
                       services::AssetsGroup photos = *group;
                       photos.setAssetsFilterAllPhotos();
                       addAssets(photos.assets(), false);
                       grid_->reloadData();
                       scrollPhotoGridToBottom();
                     }),
      ui::whileAlive(this, ui::keepAlive, [this](const services::PhotoLibraryError& error) {
        sys::Log::write("Error: " + error.description);
        // A failed read shows an alert offering cancel and settings, with this controller as its
        // delegate.
        accessAlert_ =
            ui::AlertView::show(kAccessTitle, kAccessMessage, ui::Weak<ui::AlertViewDelegate>(this),
                                std::string(kCancelTitle), {kSettingsTitle});
      }));
}

void ORVOPhotoSelectViewController::scrollPhotoGridToBottom() {
  // An empty grid has no last item to scroll to.
  if (!grid_ || allPhotoArr_.empty()) return;
  grid_->scrollToItemAtIndexPath(
      ui::IndexPath::forItem(static_cast<long>(allPhotoArr_.size()) - 1, 0),
      ui::CollectionViewScrollPosition::None, false);
}

long ORVOPhotoSelectViewController::numberOfItemsInSection(ui::CollectionView&, long) {
  return static_cast<long>(allPhotoArr_.size());
}

std::shared_ptr<ui::CollectionViewCell> ORVOPhotoSelectViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ThumbImageCollectionViewCell>(
      view.dequeueReusableCell(ThumbImageCollectionViewCell::kReuseIdentifier, path));
  if (!cell) cell = std::make_shared<ThumbImageCollectionViewCell>();
  const auto item = static_cast<std::size_t>(path.item());
  // The cell is handed this controller along with its model.
  cell->setDataWithModel(item < allPhotoArr_.size() ? allPhotoArr_[item] : nullptr, this);
  return cell;
}

std::optional<ui::Size> ORVOPhotoSelectViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, const ui::IndexPath&) {
  return ui::Size{kItemSide, kItemSide};
}

void ORVOPhotoSelectViewController::didSelectItemAtIndexPath(ui::CollectionView& view,
                                                             const ui::IndexPath& path) {
  // The item is deselected at once, so no highlight stays behind when the preview opens on the
  // tapped picture.
  view.deselectItemAtIndexPath(path, false);
  openPreview(allPhotoArr_, path.item());
}

void ORVOPhotoSelectViewController::clickToBrowserSelectedPhotos() {
  // The preview of the selection opens at its first picture, and only when there is one.
  if (selected_.empty()) return;
  openPreview(selected_, 0);
}

// The preview gets its own list, but the models in it are the same shared objects, so selecting in
// the preview changes the records here.
void ORVOPhotoSelectViewController::openPreview(std::vector<ORVOPhotoModelPtr> photos, long index) {
  auto preview = std::make_shared<ORVOPhotoBrowserViewController>();
  preview->setAllPhotoArr(std::move(photos));
  preview->setCurrentIndex(ui::IndexPath::forItem(index, 0));
  // The preview holds this grid weakly, for the select mark and the send button.
  preview->setSelectVCDelegate(ui::Weak<ORVOPhotoSelectViewController>(this));
  preview->setPhotoDelegate(photoDelegate_);
  if (auto navigation = navigationController()) navigation->pushViewController(preview, true);
}

// Records are matched by key rather than by object, so a second model of the same picture still
// counts as selected. The search is linear and returns size() when nothing matches.
std::size_t ORVOPhotoSelectViewController::selectedIndex(const ORVOPhotoModel& model) const {
  const std::string key = model.key();
  for (std::size_t i = 0; i < selected_.size(); ++i)
    if (selected_[i]->key() == key) return i;
  return selected_.size();
}

bool ORVOPhotoSelectViewController::canSelectMore() {
  if (selected_.size() < kMaxSelection) return true;
  // On the grid while it shows, else (the preview over it) on the window.
  const bool gridShows =
      usesPhotosFramework() && isViewLoaded() && view()->window() && isOnScreen();
  // The limit notice is shown on the grid's view only under the condition above; otherwise a null
  // view is passed.
  ProgressIndicator::showMessage(kLimitText, gridShows ? view() : nullptr);
  return false;
}

// Example: with A and B selected, a preview deselects B. B is then found at 1 and erased, and the
// badge drops to 1.
void ORVOPhotoSelectViewController::didSelectStatusChange(const ORVOPhotoModelPtr& model) {
  if (!model) return;
  const std::size_t at = selectedIndex(*model);
  if (at < selected_.size()) {
    selected_.erase(selected_.begin() + static_cast<long>(at));
    // A record that is found but still selected is deselected, which drops its large picture.
    if (model->isSelected()) model->setIsSelected(false);
  } else if (model->isSelected()) {
    if (selected_.size() >= kMaxSelection) {
      // Reached only by a caller that did not ask first.
      model->setIsSelected(false);
      canSelectMore();
    } else {
      selected_.push_back(model);
    }
  }
  updateSelectionViews();
}

void ORVOPhotoSelectViewController::updateSelectionViews() {
  const std::size_t n = selected_.size();
  if (browserBtn_) browserBtn_->setEnabled(n > 0);
  if (sendBtn_) sendBtn_->setEnabled(n > 0);
  if (selectedPhotoLabel_) {
    // The badge is hidden at zero; with 3 selected, it shows "3".
    selectedPhotoLabel_->setHidden(n == 0);
    selectedPhotoLabel_->setText(n > 0 ? std::to_string(n) : std::string());
  }
}

void ORVOPhotoSelectViewController::sendSelectedPhotos() {
  // A null model means that only the current selection is sent.
  finshToSelectPhoto(nullptr);
}

void ORVOPhotoSelectViewController::finshToSelectPhoto(const ORVOPhotoModelPtr& model) {
  // A second tap while a send is under way is ignored.
  if (sending_) return;
  if (selected_.empty() && model) {
    // When nothing is selected, the given picture is selected, which starts its fetch, and it
    // becomes the only one sent.
    if (!model->isSelected()) model->setIsSelected(true);
    selected_.push_back(model);
  }
  sending_ = true;
  // The large pictures still on their way are waited for, in order.
  auto waiting = std::make_shared<std::size_t>(selected_.size() + 1);
  // Delivering closes the picker.
  auto oneDone = [waiting,
                  deliverIfHere = ui::whileAlive(this, ui::keepAlive, [this] { deliver(); })] {
    if (--*waiting != 0) return;
    deliverIfHere();
  };
  for (const auto& selected : selected_) selected->whenFetched(oneDone);
  oneDone();
}

void ORVOPhotoSelectViewController::deliver() {
  std::vector<ui::ImagePtr> images;
  // Pictures keep the selection's order; a model with no large picture is logged and left out, so
  // the list can be shorter than the selection.
  for (const auto& model : selected_) {
    if (model->largeImage()) {
      images.push_back(model->largeImage());
      continue;
    }
    sys::Log::write("fail to get large image: " + model->displayName());
  }
  // A strong reference to this controller is held across the receiver's call and close().
  auto keep = ui::sharedOf(this);
  if (auto* receiver = photoDelegate_.get()) receiver->selectedPhotoArray(*this, images);
  close();
}

void ORVOPhotoSelectViewController::cancel() {
  // Cancelling closes without calling the receiver.
  close();
}

void ORVOPhotoSelectViewController::close() {
  // The picker is dismissed through its navigation controller, so the whole flow closes, not just
  // this screen.
  if (auto navigation = navigationController()) {
    navigation->dismissViewController(true);
  } else {
    dismissViewController(true);
  }
}

}  // namespace haldren
