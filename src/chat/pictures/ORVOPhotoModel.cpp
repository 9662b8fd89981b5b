/*
 * Implements the picture record: which road it came from, its key and name, and the background
 * fetch of its large picture. Each fetch takes a new generation number, and each answer carries
 * the number its fetch started with, so fetched() drops answers from a fetch that was replaced or
 * cancelled. fetched() also clears fetching_ and runs the callbacks queued by whenFetched, which
 * is how a sender waits for pictures still on their way.
 */
#include "chat/pictures/ORVOPhotoModel.h"

#include <cmath>
#include <utility>

#include "platform/foundation/Log.h"

namespace haldren {

void ORVOPhotoModel::setDataWithPhotoAsset(const services::PhotoAsset& asset,
                                           services::PhotoLibraryClient* imageManager) {
  photoAsset_ = asset;
  cachingManager_ = imageManager;
}

void ORVOPhotoModel::setDatawithAsset(const services::PhotoAsset& asset) {
  asset_ = asset;
  imgURL_ = asset.url;
}

std::string ORVOPhotoModel::key() const {
  if (asset_) return imgURL_;
  // When neither road's asset is set, the key is an empty string.
  return photoAsset_ ? photoAsset_->localIdentifier : std::string();
}

const services::PhotoAsset* ORVOPhotoModel::anyAsset() const {
  if (asset_) return &*asset_;
  return photoAsset_ ? &*photoAsset_ : nullptr;
}

std::string ORVOPhotoModel::displayName() const {
  const auto* a = anyAsset();
  if (!a) return {};
  // The file name is used when there is one; otherwise the asset identifier.
  return a->fileName.empty() ? a->localIdentifier : a->fileName;
}

ui::Size ORVOPhotoModel::fetchImageSizeWithOriginSize(ui::Size origin) {
  const double w = origin.width, h = origin.height;
  // Zero, negative or NaN sides all give an empty size, because the comparisons are written as
  // negations.
  if (!(w > 0) || !(h > 0)) return {0, 0};
  const double r = w / h;
  // Landscape: 4000×3000 gives r = 1.33 and so 1280×960. Portrait and square: 3000×4000 gives r =
  // 0.75 and so 540×720, and 1000×1000 gives 720×720.
  if (r > 1) return {1280, 1280 / r};
  return {720 * r, 720};
}

void ORVOPhotoModel::setIsSelected(bool selected) {
  isSelected_ = selected;
  if (!selected) {
    largeImage_.reset();
    // An answer still under way belongs to the selection that ended.
    ++generation_;
    // This ends the fetch now, so that a sender waiting in whenFetched is released.
    fetched(nullptr, generation_);
    return;
  }
  // Selecting again while already selected starts a new fetch and drops the old one.
  fetchLargeImage(services::ImageContentMode::AspectFill);
}

void ORVOPhotoModel::setIsOriginPhoto(bool origin) {
  isOriginPhoto_ = origin;
  // Only the newer road fetches again, and in the same box: fitted, not
  // filled.
  if (isSelected_ && photoAsset_ && !asset_) fetchLargeImage(services::ImageContentMode::AspectFit);
}

void ORVOPhotoModel::fetchLargeImage(services::ImageContentMode mode) {
  const services::PhotoAsset* a = anyAsset();
  // The generation is taken before any answer can arrive, so even an answer that comes at once
  // checks against this fetch's own number.
  const unsigned long generation = ++generation_;
  largeImage_.reset();
  fetching_ = true;
  auto answer = ui::whileAlive(this, ui::keepAlive, [this, generation](const ui::ImagePtr& image) {
    fetched(image, generation);
  });
  const ui::Size pixels{a ? static_cast<double>(a->pixelWidth) : 0,
                        a ? static_cast<double>(a->pixelHeight) : 0};
  const ui::Size target = fetchImageSizeWithOriginSize(pixels);
  if (!a || target.width <= 0 || target.height <= 0) {
    // Nothing to fetch: the picture has no pixels.
    fetched(nullptr, generation);
    return;
  }
  auto& library = cachingManager_ ? *cachingManager_ : services::PhotoLibrary::client();
  if (asset_) {
    // The older road's large picture: the full-screen representation.
    auto* lib = &library;
    library.assetForURL(
        imgURL_,
        [answer, lib](const services::PhotoAsset* found) {
          answer(found ? lib->fullScreenImage(*found) : nullptr);
        },
        [answer](const services::PhotoLibraryError& error) {
          // A failed lookup answers null, which ends the fetch without a picture.
          sys::Log::write("error=" + error.description);
          answer(nullptr);
        });
    return;
  }
  library.requestImage(*a, target, mode, false, answer);
}

void ORVOPhotoModel::fetched(ui::ImagePtr image, unsigned long generation) {
  if (generation != generation_) return;
  // The picture is kept only while the record is still selected and the picture has pixels.
  if (isSelected_ && image && image->hasPixels()) largeImage_ = std::move(image);
  if (!fetching_) return;
  fetching_ = false;
  // The queue is moved out before the callbacks run, so a callback that queues again or starts a
  // new fetch doesn't touch the list being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done();
}

void ORVOPhotoModel::whenFetched(std::function<void()> done) {
  if (!fetching_) {
    // With no fetch under way, done runs at once, in the caller's own call.
    done();
    return;
  }
  waiting_.push_back(std::move(done));
}

}  // namespace haldren
