#pragma once
// One row of the album picker's list: the album's poster (its newest asset,
// small; a film shows its still), its title, and what the grid reads it
// from: the all-assets fetch (first row of the newer road), a collection (the
// other rows of the newer road) or a group (older road).
#include <optional>
#include <string>
#include <vector>

#include "platform/services/PhotoLibrary.h"
#include "platform/ui/images/Image.h"

namespace haldren {

class ORVOAlbumModel : public std::enable_shared_from_this<ORVOAlbumModel> {
 public:
  static constexpr const char* kCameraRollTitle = "相机胶卷";
  static constexpr double kPosterWidth = 55, kPosterHeight = 54;

  void setDataWithAlbumResult(const std::vector<services::PhotoAsset>& result);
  void setDataWithAlbumCollection(const services::PhotoCollection& collection);
  void setDataWithAssets(const services::AssetsGroup& group);

  const ui::ImagePtr& albumImage() const { return albumImage_; }
  void setAlbumImage(ui::ImagePtr image) { albumImage_ = std::move(image); }
  const std::string& albumTittle() const { return albumTittle_; }
  const std::optional<services::PhotoCollection>& albumCollection() const {
    return albumCollection_;
  }
  const std::optional<std::vector<services::PhotoAsset>>& albumFetchResult() const {
    return albumFetchResult_;
  }
  const std::optional<services::AssetsGroup>& assetsGroup() const { return assetsGroup_; }

 private:
  void requestPoster(const std::vector<services::PhotoAsset>& assets);

  ui::ImagePtr albumImage_;
  std::string albumTittle_;
  std::optional<services::PhotoCollection> albumCollection_;
  std::optional<std::vector<services::PhotoAsset>> albumFetchResult_;
  std::optional<services::AssetsGroup> assetsGroup_;
};

using ORVOAlbumModelPtr = std::shared_ptr<ORVOAlbumModel>;

}  // namespace haldren
