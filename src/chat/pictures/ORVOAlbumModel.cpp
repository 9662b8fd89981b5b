/*
 * Fills an album row from one of three sources: the all-assets fetch, a collection, or an
 * older-style group. The first two store their source and title, then request the poster from the
 * newest asset; a group already carries its poster.
 */
#include "chat/pictures/ORVOAlbumModel.h"

namespace haldren {

void ORVOAlbumModel::setDataWithAlbumResult(const std::vector<services::PhotoAsset>& result) {
  albumFetchResult_ = result;
  albumTittle_ = kCameraRollTitle;
  requestPoster(result);
}

void ORVOAlbumModel::setDataWithAlbumCollection(const services::PhotoCollection& collection) {
  albumCollection_ = collection;
  albumTittle_ = collection.localizedTitle;
  requestPoster(services::PhotoLibrary::client().fetchAssetsInCollection(collection));
}

void ORVOAlbumModel::setDataWithAssets(const services::AssetsGroup& group) {
  assetsGroup_ = group;
  albumImage_ = group.posterImage;
  albumTittle_ = group.name;
}

void ORVOAlbumModel::requestPoster(const std::vector<services::PhotoAsset>& assets) {
  // An album with no assets gets no request, so its poster stays empty.
  if (assets.empty()) return;
  // The last asset is the newest one when the fetch runs oldest first; the image comes back later
  // and replaces `albumImage_`, so a cell laid out before then shows no poster.
  services::PhotoLibrary::client().requestImage(
      assets.back(), {kPosterWidth, kPosterHeight}, services::ImageContentMode::AspectFit, false,
      ui::whileAlive(this, ui::checkOnly,
                     [this](const ui::ImagePtr& image) { albumImage_ = image; }));
}

}  // namespace haldren
