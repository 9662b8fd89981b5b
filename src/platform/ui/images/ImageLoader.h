#pragma once
// Pictures from web addresses, with a memory cache and a disk cache.
//
// setImage(view, url, placeholder) shows the placeholder picture (by
// resource name; an empty name clears the picture) until the picture at the
// address has been fetched and decoded (PNG or JPEG), then shows it. A
// picture already in memory shows at once. A view that is given another
// address (or cancel()) in the meantime drops the late answer of the old
// one; a view that is gone is not touched. Failures (no address, a scheme
// other than http and https, a connection error, an answer other than 2xx,
// bytes that are no picture) leave the placeholder.
//
// Fetching goes over net::HttpClient::shared() (or a fetch function given
// to the loader); the disk cache is read and written on a worker thread,
// never on the main loop. Cache files live in
// sys::AppHome::path()/"Library/Caches/images", named by a hash of the
// address (never the address itself); each file starts with the address it
// holds, so a hash collision reads as a miss. Pictures whose address holds
// "@2x." or "@3x." get that scale, others scale 1. Requests for one address
// share one fetch. Completions run on the main loop.
//
// The bytes come from outside: they are decoded bounded, at the size the
// view shows them (its longer side times the screen's scale, the screen's
// size for a view not laid out yet or a download without a view), never
// whole (Image::shownFromData); the picture keeps the whole one's size in
// points. A view that needs more pixels than the cached picture has decodes
// it again from the disk cache, and so does one that joined a fetch under
// way for a larger side than the fetch's picture was decoded at. Bytes the
// decoding refused for what they are (no picture, corrupt, over a bound at
// any size) are remembered: their address is neither fetched nor decoded
// again until reset(); a decoding refused only because others held the
// memory budget is not remembered.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"

namespace ui {

class ImageLoader {
 public:
  // Fetches the bytes at `url`; calls `done` once, on the main loop, with
  // the body of a 2xx answer or nullopt for any failure.
  using Fetch = std::function<void(const std::string& url,
                                   std::function<void(std::optional<std::string> body)> done)>;
  // The picture (nullptr on failure) and whether it came from a cache.
  using Completion = std::function<void(ImagePtr image, bool fromCache)>;

  // The app's loader (over net::HttpClient::shared()).
  static ImageLoader& shared();

  ImageLoader();
  explicit ImageLoader(Fetch fetch);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  void setFetch(Fetch fetch);

  // The view's picture from `url`, `placeholder` meanwhile. The completion
  // runs when the picture is shown or the load failed, not when the answer
  // was dropped for a newer address.
  void setImage(ImageView& view, const std::string& url, const std::string& placeholder = {},
                Completion completion = {});
  // A button's picture (or background picture) for a state, likewise.
  void setButtonImage(Button& button, const std::string& url, const std::string& placeholder,
                      unsigned state = ControlState::Normal, Completion completion = {});
  void setButtonBackgroundImage(Button& button, const std::string& url,
                                const std::string& placeholder,
                                unsigned state = ControlState::Normal, Completion completion = {});
  // The view stops waiting for its address (its picture stays as it is).
  void cancel(const View& view);
  // The address `view` waits for, if any.
  std::optional<std::string> pendingURL(const View& view) const;
  // The address whose picture `view` shows (set by this loader, the last
  // one it was given), if any: a view that shows it larger asks for it
  // again.
  std::optional<std::string> shownURL(const View& view) const;

  // Fetches `url` into the caches; the completion gets the picture.
  void download(const std::string& url, Completion completion = {});

  // The picture of `url` in the memory cache, or nullptr.
  ImagePtr cachedImage(const std::string& url) const;
  void clearMemory();
  // Empties the disk cache (on the worker thread).
  void clearDisk();
  void setMemoryLimit(std::size_t bytes);

  // Empty (no disk cache) while no app home is set.
  static std::filesystem::path cacheFolder();
  // The cache file's name for `url`: 32 hex digits and ".img".
  static std::string cacheFileName(const std::string& url);

  // Forgets everything: bindings, waiting completions, the memory cache,
  // the fetch count and a fetch set by a test (answers still under way are
  // dropped). The platform reset list calls it on the shared loader.
  void reset();

  // Tests: blocks until the worker thread has nothing left to do (it then
  // has posted its results to the main loop).
  void waitForWorker();
  // Fetches started (not answered from a cache).
  long fetchCount() const;

 private:
  struct State;
  using Apply = std::function<void(ImagePtr)>;
  void bind(const void* target, int slot, std::weak_ptr<const void> life, const std::string& url,
            int side, ImagePtr placeholder, Apply apply, Completion completion);
  void request(const std::string& url, int side, Completion done);
  std::shared_ptr<State> state_;
};

}  // namespace ui
