/*
 * Builds views from interface files, reuses table cells, makes one-colour pictures and shows user
 * avatars. The pictures are kept in a process-wide map that the toolkit reset stage clears.
 * Avatars are requested from ImAvatars and applied later, through a weak reference, only if the
 * view still exists.
 */
#include "chat/common/ViewUtil.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "chat/common/ImAvatars.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/Storyboard.h"

namespace haldren {

namespace {

// Process-wide cache of one-colour pictures keyed by colour and whole-point size.
std::map<std::string, ui::ImagePtr>& colorImages() {
  static std::map<std::string, ui::ImagePtr> cache;
  return cache;
}

// Registration clears the cache when the toolkit stage is reset.
const sys::ResetRegistration resetColorImages("chat one-colour pictures", sys::ResetStage::toolkit,
                                              [] { colorImages().clear(); });

// Clamps a component to 0–1 and rounds it to a byte: 0.5 gives lround(127.5) = 128.
std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

}  // namespace

ui::ViewPtr ViewUtil::nib(const std::string& nibName) {
  auto views = ui::Nib::load(nibName);
  // Files with no top-level views give nullptr.
  return views.empty() ? nullptr : views.front();
}

ui::ViewPtr ViewUtil::nib(const std::string& nibName, const void*) {
  return nib(nibName);
}

ui::ViewPtr ViewUtil::table(ui::TableView& table, const std::string& nibName) {
  // A reusable cell registered under the nib's name is preferred; otherwise a new view is loaded.
  if (auto cell = table.dequeueReusableCell(nibName)) return cell;
  return nib(nibName);
}

void ViewUtil::table_registerNib(ui::TableView& table, const std::string& nibName) {
  table.registerNib(nibName, nibName);
}

ui::ImagePtr ViewUtil::colorImage(const ui::Color& color, const ui::Rect& frame) {
  const int width = static_cast<int>(frame.size.width);
  const int height = static_cast<int>(frame.size.height);
  // Width 20.9 and 20.2 both truncate to 20, so such frames share one entry and get the first
  // picture made for it.
  const std::string key =
      ui::toString(color) + "_" + std::to_string(width) + "_" + std::to_string(height);
  auto& cache = colorImages();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto image = ui::Image::filled({frame.size.width, frame.size.height}, channel(color.r),
                                 channel(color.g), channel(color.b), channel(color.a), 1);
  cache[key] = image;
  return image;
}

void ViewUtil::showUserAvatar(const std::shared_ptr<ui::ImageView>& imageView,
                              const std::string& userName, const std::string& failureLine) {
  // With no view or an empty user name, nothing is requested.
  if (!imageView || userName.empty()) return;
  const ui::Weak<ui::ImageView> weak(imageView.get());
  ImAvatars::shared().userAvatar(
      userName, ImAvatars::sideOf(*imageView),
      [weak, userName, failureLine](ui::ImagePtr image, const std::string& ownerId,
                                    const std::optional<services::ImError>& error) {
        ui::ImageView* view = weak.get();
        // The reply is dropped if the view is gone or the reply names another owner.
        if (!view || ownerId != userName) return;
        if (error) {
          sys::Log::write(failureLine);
          return;
        }
        // A missing picture falls back to the default avatar image.
        view->setImage(image ? image : ui::Image::named("默认头像50px.png"));
      });
}

}  // namespace haldren
