#pragma once
// One picture of the album picker's grid: its asset on the road the grid
// reads (the newer road's asset, or the older road's asset and address),
// whether it is selected, the full-size switch, and the large picture that
// is sent, present only while it is selected and once it has come.
//
// Selecting asks the library for the large picture in the background (the
// answer comes on the main loop); deselecting drops it and any answer still
// under way. The large picture is bounded (1280 wide for landscape pictures,
// 720 high for the others), filling that box. On the newer road the
// full-size switch fetches a selected picture again in the same box, fitted
// to it: a picture never goes at its full pixel size. On the older road the
// large picture is the full-screen representation, whatever the switch.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/PhotoLibrary.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Geometry.h"

namespace haldren {

class ORVOPhotoModel : public std::enable_shared_from_this<ORVOPhotoModel> {
 public:
  ORVOPhotoModel() = default;

  // The newer road: the asset and the library that serves the grid.
  void setDataWithPhotoAsset(const services::PhotoAsset& asset,
                             services::PhotoLibraryClient* imageManager);
  // The older road: the asset and its address.
  void setDatawithAsset(const services::PhotoAsset& asset);

  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool selected);
  bool isOriginPhoto() const { return isOriginPhoto_; }
  void setIsOriginPhoto(bool origin);

  services::PhotoLibraryClient* cachingManager() const { return cachingManager_; }
  const std::optional<services::PhotoAsset>& photoAsset() const { return photoAsset_; }
  const std::optional<services::PhotoAsset>& asset() const { return asset_; }
  const std::string& imgURL() const { return imgURL_; }
  const ui::ImagePtr& largeImage() const { return largeImage_; }

  // The key of the record in a selection: the newer road's asset
  // identifier, or the older road's address.
  std::string key() const;
  // The asset, whichever road.
  const services::PhotoAsset* anyAsset() const;
  // What a notice calls the picture.
  std::string displayName() const;

  // Whether the large picture is being fetched.
  bool isFetching() const { return fetching_; }
  // Runs `done` once the fetch under way has ended (at once without one).
  void whenFetched(std::function<void()> done);

  // The bounded size of a large picture of `origin` pixels; empty for a
  // picture without pixels.
  static ui::Size fetchImageSizeWithOriginSize(ui::Size origin);

 private:
  void fetchLargeImage(services::ImageContentMode mode);
  void fetched(ui::ImagePtr image, unsigned long generation);

  bool isSelected_ = false;
  bool isOriginPhoto_ = false;
  services::PhotoLibraryClient* cachingManager_ = nullptr;
  std::optional<services::PhotoAsset> photoAsset_;
  std::optional<services::PhotoAsset> asset_;
  std::string imgURL_;
  ui::ImagePtr largeImage_;
  bool fetching_ = false;
  unsigned long generation_ = 0;
  std::vector<std::function<void()>> waiting_;
};

using ORVOPhotoModelPtr = std::shared_ptr<ORVOPhotoModel>;

}  // namespace haldren
