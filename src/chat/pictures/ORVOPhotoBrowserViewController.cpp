/*
 * Shows a list of picture models as full-screen pages in a horizontally paged collection view,
 * under a dark top bar (back, select mark) and bottom bar (full-size switch, send). The page on
 * screen is worked out from the scroll offset, and that page's model drives both marks. The select
 * mark and the send button go through the weak grid reference, which keeps the selection list and
 * its limit, while the full-size switch changes the model alone. The photo list and the starting
 * index must be set before the view appears, since viewWillAppear scrolls to that index.
 */
#include "chat/pictures/ORVOPhotoBrowserViewController.h"

#include <cmath>

#include "chat/pictures/ORVOPhotoBrowserCollectionViewCell.h"
#include "chat/pictures/ORVOPhotoSelectViewController.h"
#include "chat/pictures/ThumbImageCollectionViewCell.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

void ORVOPhotoBrowserViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The system bar is hidden because this screen draws its own top bar with the back button.
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(true, false);
    navigation->navigationBar()->setTranslucent(false);
  }
  // The bounds are read once here; after this, the bars and the page list follow the window's size
  // only through their autoresizing masks.
  const ui::Rect b = view()->bounds();
  view()->setBackgroundColor(ui::Color::black());

  ui::CollectionViewFlowLayout layout;
  layout.scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
  // Each page is the size of the screen, with no gaps between pages, so that one paging step moves
  // exactly one picture when the list fills the screen.
  layout.itemSize = ui::Screen::main().bounds().size;
  layout.minimumLineSpacing = 0;
  layout.minimumInteritemSpacing = 0;
  collectionView_ = std::make_shared<ui::CollectionView>(b, layout);
  collectionView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                       ui::Autoresizing::FlexibleHeight);
  collectionView_->setPagingEnabled(true);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->registerClass<ORVOPhotoBrowserCollectionViewCell>(
      ORVOPhotoBrowserCollectionViewCell::kReuseIdentifier);
  collectionView_->setDataSource(ui::Weak<ui::CollectionViewDataSource>(this));
  collectionView_->setDelegate(ui::Weak<ui::CollectionViewDelegate>(this));
  // Selection is off, so a tap never marks a cell; selecting a picture goes only through the
  // select mark in the top bar.
  collectionView_->setAllowsSelection(false);
  collectionView_->setUserInteractionEnabled(true);
  // A single tap on a page is taken and does nothing.
  collectionView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
  view()->addSubview(collectionView_);

  topBar_ = std::make_shared<ui::View>(ui::Rect{0, 0, b.width(), kTopBarHeight});
  topBar_->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.6));
  topBar_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  backBtn_ = std::make_shared<ui::Button>(ui::Rect{10, 27, 50, 30});
  backBtn_->setTitle(kBackTitle, ui::ControlState::Normal);
  backBtn_->addTarget(this, &ORVOPhotoBrowserViewController::ClickToBack,
                      ui::ControlEvent::TouchUpInside);
  topBar_->addSubview(backBtn_);
  // The mark stays pinned to the right edge: on a 375-point-wide view it sits at x 333, and
  // FlexibleLeftMargin keeps it there when the width changes.
  selectStatusBtn_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{b.width() - 42, 28, 30, 30});
  selectStatusBtn_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
  // The button swaps between these two images through setSelected, which is how updateSelectedBtn
  // and the scroll handler show the page's state.
  selectStatusBtn_->setImage(ui::Image::named(ThumbImageCollectionViewCell::kUnselectedMark),
                             ui::ControlState::Normal);
  selectStatusBtn_->setImage(ui::Image::named(ThumbImageCollectionViewCell::kSelectedMark),
                             ui::ControlState::Selected);
  selectStatusBtn_->addTarget(this, &ORVOPhotoBrowserViewController::ClickToSelectImage,
                              ui::ControlEvent::TouchUpInside);
  topBar_->addSubview(selectStatusBtn_);
  view()->addSubview(topBar_);

  // The bar's top is at the height minus kBottomBarHeight, and FlexibleTopMargin keeps it against
  // the bottom edge when the height changes.
  bottomBar_ = std::make_shared<ui::View>(
      ui::Rect{0, b.height() - kBottomBarHeight, b.width(), kBottomBarHeight});
  bottomBar_->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.6));
  bottomBar_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                  ui::Autoresizing::FlexibleTopMargin);
  selectOriginBtn_ = std::make_shared<ui::Button>(ui::Rect{10, 7, 60, 30});
  selectOriginBtn_->setTitle(kOriginTitle, ui::ControlState::Normal);
  selectOriginBtn_->addTarget(this, &ORVOPhotoBrowserViewController::clickToSelectOriginImage,
                              ui::ControlEvent::TouchUpInside);
  bottomBar_->addSubview(selectOriginBtn_);
  sendBtn_ = std::make_shared<ui::Button>(ui::Rect{b.width() - 60, 7, 50, 30});
  sendBtn_->setTitle(kSendTitle, ui::ControlState::Normal);
  sendBtn_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
  sendBtn_->addTarget(this, &ORVOPhotoBrowserViewController::ClickToSendImage,
                      ui::ControlEvent::TouchUpInside);
  bottomBar_->addSubview(sendBtn_);
  view()->addSubview(bottomBar_);
}

void ORVOPhotoBrowserViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Layout is forced first so that the frame width used for the offset is the final one.
  view()->layoutIfNeeded();
  if (!allPhotoArr_.empty()) {
    // The starting index is clamped into the list: with 5 pictures, index 7 becomes 4, and on a
    // 375-wide list the offset becomes 4 × 375 = 1500.
    const long item =
        std::clamp(currentIndex_.item(), 0L, static_cast<long>(allPhotoArr_.size()) - 1);
    collectionView_->setContentOffset(
        {static_cast<double>(item) * collectionView_->frame().width(), 0});
  }
  // The marks of the page shown, at once and again once the page settled.
  updateSelectedBtn();
  // A second update runs kUpdateDelay seconds later, once the offset set above has settled.
  updateTimer_ = sys::RunLoop::main().after(
      kUpdateDelay, ui::weakCall(this, &ORVOPhotoBrowserViewController::updateSelectedBtn));
}

ui::IndexPath ORVOPhotoBrowserViewController::currentIndex() const {
  // Before the view is loaded, or while the width is zero, the index that was handed in is
  // returned.
  if (!collectionView_ || collectionView_->frame().width() <= 0) return currentIndex_;
  // The offset is divided by the page width and rounded toward zero: an offset of 760 on a
  // 375-wide page gives 2.03, so page 2.
  const double page = collectionView_->contentOffset().x / collectionView_->frame().width();
  return ui::IndexPath::forItem(static_cast<long>(std::trunc(page)), 0);
}

ORVOPhotoModelPtr ORVOPhotoBrowserViewController::currentModel() const {
  const long item = currentIndex().item();
  // A bounce past either end can give an index outside the list; in that case there is no model
  // and the callers leave the marks unchanged.
  if (item < 0 || item >= static_cast<long>(allPhotoArr_.size())) return nullptr;
  return allPhotoArr_[static_cast<std::size_t>(item)];
}

// Both marks are set from the model of the page currently on screen.
void ORVOPhotoBrowserViewController::updateSelectedBtn() {
  const auto model = currentModel();
  if (!model) return;
  selectStatusBtn_->setSelected(model->isSelected());
  selectOriginBtn_->setSelected(model->isOriginPhoto());
}

long ORVOPhotoBrowserViewController::numberOfItemsInSection(ui::CollectionView&, long) {
  return static_cast<long>(allPhotoArr_.size());
}

std::shared_ptr<ui::CollectionViewCell> ORVOPhotoBrowserViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ORVOPhotoBrowserCollectionViewCell>(
      view.dequeueReusableCell(ORVOPhotoBrowserCollectionViewCell::kReuseIdentifier, path));
  // If the list hands back no cell of this class, a new cell is made instead.
  if (!cell) cell = std::make_shared<ORVOPhotoBrowserCollectionViewCell>();
  const auto item = static_cast<std::size_t>(path.item());
  // An index past the end gives the cell a null model.
  cell->setDataWithModel(item < allPhotoArr_.size() ? allPhotoArr_[item] : nullptr);
  return cell;
}

std::optional<ui::Size> ORVOPhotoBrowserViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, const ui::IndexPath&) {
  return ui::Screen::main().bounds().size;
}

void ORVOPhotoBrowserViewController::scrollViewDidScroll(ui::ScrollView&) {
  // During a swipe the select mark tracks whichever page the offset falls on.
  if (const auto model = currentModel()) selectStatusBtn_->setSelected(model->isSelected());
}

// Going back shows the grid again, and the grid reloads when it appears, so its marks show any
// changes made here.
void ORVOPhotoBrowserViewController::ClickToBack() {
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Nothing happens without a page model or while the grid is gone.
void ORVOPhotoBrowserViewController::ClickToSelectImage() {
  const auto model = currentModel();
  auto* grid = selectVCDelegate_.get();
  if (!model || !grid) return;
  // The grid's limit, asked before anything is fetched.
  if (!model->isSelected() && !grid->canSelectMore()) {
    selectStatusBtn_->setSelected(false);
    return;
  }
  // The model is toggled before the grid is told, because didSelectStatusChange reads the model's
  // new state to decide whether to add or remove it.
  model->setIsSelected(!model->isSelected());
  selectStatusBtn_->setSelected(model->isSelected());
  grid->didSelectStatusChange(model);
}

// The switch changes the model only; on the newer road, a selected picture is fetched again,
// fitted to its box.
void ORVOPhotoBrowserViewController::clickToSelectOriginImage() {
  const auto model = currentModel();
  if (!model) return;
  model->setIsOriginPhoto(!model->isOriginPhoto());
  selectOriginBtn_->setSelected(model->isOriginPhoto());
}

void ORVOPhotoBrowserViewController::ClickToSendImage() {
  // The grid sends this page's picture alone only when nothing is selected; otherwise it sends the
  // selection.
  sendNotificationToFinishSelectPhoto(currentModel());
}

void ORVOPhotoBrowserViewController::sendNotificationToFinishSelectPhoto(
    const ORVOPhotoModelPtr& model) {
  // With the grid gone, nothing is sent.
  if (auto* grid = selectVCDelegate_.get()) grid->finshToSelectPhoto(model);
}

}  // namespace haldren
