/*
 * Lists the member's albums and pushes a photo grid for the one chosen, passing the picker's
 * delegate down to it. The list is built by one of two roads, chosen by
 * `ORVOPhotoSelectViewController::usesPhotosFramework`. The newer road fills `albumArr_`
 * synchronously, reloads the table and opens the first album at once. The older road starts four
 * asynchronous group enumerations, counts them down in `getDataschedule_` and reloads only when
 * all four have ended, while a timer opens the first album after a short delay whether or not any
 * groups have arrived.
 */
#include "chat/pictures/ORVOAlbumViewController.h"

#include "chat/pictures/ORVOAlbumTableViewCell.h"
#include "chat/pictures/ORVOPhotoSelectViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"

namespace haldren {

void ORVOAlbumViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(kTitle);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(
      kCancelTitle, ui::weakCall(this, &ORVOAlbumViewController::cancel)));
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  // Clearing first keeps a second load of the view from listing every album twice.
  albumArr_.clear();

  albumTable_ = std::make_shared<ui::TableView>(view()->bounds());
  albumTable_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                   ui::Autoresizing::FlexibleHeight);
  albumTable_->registerClass<ORVOAlbumTableViewCell>(ORVOAlbumTableViewCell::kReuseIdentifier);
  albumTable_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  albumTable_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(albumTable_);

  if (ORVOPhotoSelectViewController::usesPhotosFramework()) {
    prepareAlbumArrWithPhotosFramework();
    albumTable_->reloadData();
    // The first grid is pushed without animation straight after the table loads, so the member
    // sees the grid first and reaches this list through its back button.
    pushToSelectPhotoVCWithIndex(0);
  } else {
    prepareAlbumArrWithAssert();
    // The groups arrive meanwhile; with none by then, the list stays.
    openFirstTimer_ = sys::RunLoop::main().after(
        kOpenFirstDelay, ui::weakCall(this, &ORVOAlbumViewController::openFirstAlbum));
  }
}

void ORVOAlbumViewController::openFirstAlbum() {
  pushToSelectPhotoVCWithIndex(0);
}

void ORVOAlbumViewController::prepareAlbumArrWithPhotosFramework() {
  auto& library = services::PhotoLibrary::client();
  // Every asset, films included, oldest first.
  auto all = std::make_shared<ORVOAlbumModel>();
  // The all-assets row always comes first, even with an empty library, which is why index 0 means
  // this fetch in `pushToSelectPhotoVCWithIndex`.
  all->setDataWithAlbumResult(library.fetchAssets());
  albumArr_.push_back(all);
  auto addCollections = [&](const std::vector<services::PhotoCollection>& collections) {
    for (const auto& collection : collections) {
      // Collections with no assets are left out; because no media filter is applied here, a
      // collection that holds only films is still listed.
      if (library.fetchAssetsInCollection(collection).empty()) continue;
      auto album = std::make_shared<ORVOAlbumModel>();
      album->setDataWithAlbumCollection(collection);
      albumArr_.push_back(album);
    }
  };
  // Smart albums come before the member's own top-level collections, and that is the order of the
  // rows.
  addCollections(library.fetchAssetCollections(services::AssetCollectionType::SmartAlbum,
                                               services::AssetCollectionSubtype::AlbumRegular));
  addCollections(library.fetchTopLevelUserCollections());
}

void ORVOAlbumViewController::prepareAlbumArrWithAssert() {
  auto& library = services::PhotoLibrary::client();
  const unsigned types[] = {services::AssetsGroupType::SavedPhotos,
                            services::AssetsGroupType::Album, services::AssetsGroupType::Event,
                            services::AssetsGroupType::Faces};
  // One count per group type: each enumeration ends exactly once, either with a null group or with
  // an error, and each ending subtracts one. For example, once Saved Photos, Album and Event have
  // ended the count is 1, and when Faces ends it reaches 0 and the table reloads.
  getDataschedule_ = 4;
  std::weak_ptr<ORVOAlbumViewController> weak = ui::sharedOf(this);
  for (unsigned type : types) {
    library.enumerateGroups(
        type,
        [weak](const services::AssetsGroup* group) {
          // The callbacks hold only a weak reference, so results that arrive after the screen has
          // gone are dropped.
          auto self = weak.lock();
          if (!self) return;
          if (!group) {
            self->groupEnumerationEnded();
            return;
          }
          services::AssetsGroup photos = *group;
          // The filter keeps still pictures only, so a group made up of films alone has zero
          // assets and is skipped.
          photos.setAssetsFilterAllPhotos();
          if (photos.numberOfAssets() <= 0) return;
          auto album = std::make_shared<ORVOAlbumModel>();
          album->setDataWithAssets(photos);
          self->albumArr_.push_back(album);
        },
        [weak](const services::PhotoLibraryError& error) {
          sys::Log::write("Error: " + error.description);
          if (auto self = weak.lock()) self->groupEnumerationEnded();
        });
  }
}

void ORVOAlbumViewController::groupEnumerationEnded() {
  // A single reload happens after the last enumeration ends, rather than one per group.
  if (--getDataschedule_ == 0) albumTable_->reloadData();
}

void ORVOAlbumViewController::pushToSelectPhotoVCWithIndex(std::int64_t index) {
  // Out-of-range indices are ignored; for example, if the timer fires at index 0 before any group
  // has arrived, `albumArr_` is empty and the list simply stays on screen.
  if (index < 0 || index >= static_cast<std::int64_t>(albumArr_.size())) return;
  const auto& album = albumArr_[static_cast<std::size_t>(index)];
  auto grid = std::make_shared<ORVOPhotoSelectViewController>();
  // A group is checked first (older road); the all-assets fetch is used only for row 0; otherwise
  // the collection is used. A model with none of these opens an empty grid.
  if (album->assetsGroup()) {
    grid->setAssetsGroup(*album->assetsGroup());
  } else if (index == 0 && album->albumFetchResult()) {
    grid->setAllFetchResult(*album->albumFetchResult());
  } else if (album->albumCollection()) {
    grid->setPhotoCollection(*album->albumCollection());
  }
  grid->setPhotoDelegate(photoDelegate_);
  // The grid is pushed without animation.
  if (auto navigation = navigationController()) navigation->pushViewController(grid, false);
}

void ORVOAlbumViewController::cancel() {
  if (auto navigation = navigationController()) {
    // When the list sits in a navigation stack the whole stack is dismissed; otherwise the screen
    // dismisses itself.
    navigation->dismissViewController(true);
  } else {
    dismissViewController(true);
  }
}

long ORVOAlbumViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(albumArr_.size());
}

std::shared_ptr<ui::TableViewCell> ORVOAlbumViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ORVOAlbumTableViewCell>(
      table.dequeueReusableCell(ORVOAlbumTableViewCell::kReuseIdentifier));
  // If the dequeue returns nothing or a cell of another type, a fresh album cell is created
  // instead.
  if (!cell) cell = std::make_shared<ORVOAlbumTableViewCell>();
  const auto row = static_cast<std::size_t>(path.row);
  // A row past the end of the list gets a null model, which leaves the cell blank.
  cell->layoutWithAlbumModel(row < albumArr_.size() ? albumArr_[row] : nullptr);
  return cell;
}

std::optional<double> ORVOAlbumViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                       const ui::IndexPath&) {
  return kRowHeight;
}

void ORVOAlbumViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                      const ui::IndexPath& path) {
  // The row is deselected before the grid opens, so it is not left highlighted when the member
  // comes back.
  table.deselectRowAtIndexPath(path, false);
  pushToSelectPhotoVCWithIndex(path.row);
}

}  // namespace haldren
