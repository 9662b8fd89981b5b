#include "platform/ui/images/ImageLoader.h"

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace ui {

namespace {

const std::string kFileMagic = "HALDREN-IMAGE-CACHE-1\n";

bool isWebAddress(const std::string& url) {
  auto starts = [&](const char* p) { return sys::startsWithIgnoringCase(url, p); };
  return (starts("http://") && url.size() > 7) || (starts("https://") && url.size() > 8);
}

double scaleOf(const std::string& url) {
  if (url.find("@3x.") != std::string::npos) return 3;
  if (url.find("@2x.") != std::string::npos) return 2;
  return 1;
}

std::uint64_t fnv1a(const std::string& text, std::uint64_t basis) {
  std::uint64_t h = basis;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Worker side: the picture of bytes from the network as it is shown,
// `side` pixels on its longer side at most.
Image::Fitted decodeShown(const std::string& bytes, const std::string& url, int side) {
  return Image::shownFitted(bytes, side, scaleOf(url));
}

// What a look in the disk cache found: whether the file holds `url`, and
// its picture then.
struct CacheRead {
  bool found = false;
  Image::Fitted fitted;
};

// Worker side: the picture in a cache file, if the file holds `url`.
CacheRead readCacheFile(const std::filesystem::path& path, const std::string& url, int side) {
  CacheRead read;
  if (path.empty()) return read;
  std::string bytes;
  if (!sys::readFile(path, bytes)) return read;
  std::string header = kFileMagic + url + "\n";
  if (bytes.compare(0, header.size(), header) != 0) return read;
  read.found = true;
  read.fitted = decodeShown(bytes.substr(header.size()), url, side);
  return read;
}

}  // namespace

// One background thread for the disk cache and decoding. Outside the anonymous namespace: the
// loader's state (a type with linkage) holds one.
class ImageLoaderWorker {
 public:
  ImageLoaderWorker() : thread_([this] { run(); }) {}
  ~ImageLoaderWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }
  void waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      busy_ = true;
      lock.unlock();
      try {
        task();
      } catch (...) {
      }
      lock.lock();
      busy_ = false;
      if (tasks_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

struct ImageLoader::State {
  Fetch fetch;
  struct Binding {
    std::weak_ptr<const void> life;
    std::string url;
    std::uint64_t token = 0;
  };
  std::map<std::pair<const void*, int>, Binding> bindings;
  std::uint64_t nextToken = 0;
  // The fetches under way, by address: who waits for each, at which side.
  std::unordered_map<std::string, std::vector<std::pair<int, Completion>>> waiting;
  // The side each cached picture was decoded at.
  std::unordered_map<std::string, int> sides;
  // Addresses whose bytes the decoding refused for what they are (not for
  // want of room while others decoded): not fetched nor decoded again.
  std::unordered_set<std::string> refused;
  // The address whose picture each view (and slot) shows, once shown.
  std::map<std::pair<const void*, int>, Binding> shown;
  // Memory cache, most recently used first.
  std::list<std::pair<std::string, ImagePtr>> lru;
  std::unordered_map<std::string, std::list<std::pair<std::string, ImagePtr>>::iterator> index;
  std::size_t bytes = 0;
  std::size_t limit = 64u << 20;
  long fetches = 0;
  ImageLoaderWorker worker;  // last: joined first, while the rest still stands

  static std::size_t costOf(const ImagePtr& image) { return image ? image->rgba().size() + 64 : 0; }
  // The cached picture of `url` if it shows `side` pixels on its longer
  // side (or all it has).
  ImagePtr lookup(const std::string& url, int side) {
    auto it = index.find(url);
    if (it == index.end()) return nullptr;
    const ImagePtr& image = it->second->second;
    if (sides[url] < side && std::max(image->pixelWidth(), image->pixelHeight()) >= sides[url])
      return nullptr;
    lru.splice(lru.begin(), lru, it->second);
    return it->second->second;
  }
  void store(const std::string& url, const ImagePtr& image, int side) {
    if (!image) return;
    sides[url] = side;
    if (auto it = index.find(url); it != index.end()) {
      bytes -= costOf(it->second->second);
      lru.erase(it->second);
      index.erase(it);
    }
    lru.emplace_front(url, image);
    index[url] = lru.begin();
    bytes += costOf(image);
    trim();
  }
  void trim() {
    while (bytes > limit && lru.size() > 1) {
      auto& last = lru.back();
      bytes -= costOf(last.second);
      index.erase(last.first);
      sides.erase(last.first);
      lru.pop_back();
    }
  }
  // The largest side that the views waiting for `url` show.
  int largestWaiting(const std::string& url) const {
    int side = 0;
    auto it = waiting.find(url);
    if (it != waiting.end())
      for (const auto& [wanted, done] : it->second) side = std::max(side, wanted);
    return side;
  }
  // The answer for the views waiting for `url`, `image` decoded at `side`.
  // Those that joined the fetch for a larger side than it was decoded at
  // are served by a decoding of their own (the caller asks again).
  std::vector<std::pair<int, Completion>> finish(const std::string& url, const ImagePtr& image,
                                                 bool fromCache, int side) {
    std::vector<std::pair<int, Completion>> larger;
    auto it = waiting.find(url);
    if (it == waiting.end()) return larger;
    auto list = std::move(it->second);
    waiting.erase(it);
    for (auto& [wanted, done] : list) {
      const bool cut = image && std::max(image->pixelWidth(), image->pixelHeight()) >= side;
      if (cut && wanted > side) {
        larger.emplace_back(wanted, std::move(done));
      } else if (done) {
        done(image, fromCache);
      }
    }
    return larger;
  }
};

ImageLoader& ImageLoader::shared() {
  // Never destroyed: late answers may still be posted while the process ends.
  static ImageLoader* loader = new ImageLoader();
  return *loader;
}

ImageLoader::ImageLoader() : ImageLoader(Fetch{}) {}

ImageLoader::ImageLoader(Fetch fetch) : state_(std::make_shared<State>()) {
  setFetch(std::move(fetch));
}

ImageLoader::~ImageLoader() = default;

void ImageLoader::setFetch(Fetch fetch) {
  if (!fetch) {
    fetch = [](const std::string& url, std::function<void(std::optional<std::string>)> done) {
      net::Request request;
      request.url = url;
      net::HttpClient::shared().send(std::move(request), [done](net::Response r) {
        if (!r.error && r.status >= 200 && r.status < 300)
          done(std::move(r.body));
        else
          done(std::nullopt);
      });
    };
  }
  state_->fetch = std::move(fetch);
}

std::filesystem::path ImageLoader::cacheFolder() {
  const auto& home = sys::AppHome::path();
  if (home.empty()) return {};
  return home / "Library" / "Caches" / "images";
}

std::string ImageLoader::cacheFileName(const std::string& url) {
  char name[40];
  std::snprintf(name, sizeof name, "%016llx%016llx",
                static_cast<unsigned long long>(fnv1a(url, 14695981039346656037ull)),
                static_cast<unsigned long long>(fnv1a(url, 0x84222325cbf29ce4ull)));
  return std::string(name) + ".img";
}

void ImageLoader::setImage(ImageView& view, const std::string& url, const std::string& placeholder,
                           Completion completion) {
  Weak<ImageView> weak(&view);
  bind(
      &view, 0, view.lifetime(), url, Image::shownSide(view.frame().size),
      placeholder.empty() ? nullptr : Image::named(placeholder),
      [weak](ImagePtr image) {
        if (ImageView* v = weak.get()) v->setImage(std::move(image));
      },
      std::move(completion));
}

void ImageLoader::setButtonImage(Button& button, const std::string& url,
                                 const std::string& placeholder, unsigned state,
                                 Completion completion) {
  Weak<Button> weak(&button);
  bind(
      &button, 1 + static_cast<int>(state), button.lifetime(), url,
      Image::shownSide(button.frame().size),
      placeholder.empty() ? nullptr : Image::named(placeholder),
      [weak, state](ImagePtr image) {
        if (Button* b = weak.get()) b->setImage(std::move(image), state);
      },
      std::move(completion));
}

void ImageLoader::setButtonBackgroundImage(Button& button, const std::string& url,
                                           const std::string& placeholder, unsigned state,
                                           Completion completion) {
  Weak<Button> weak(&button);
  bind(
      &button, 1001 + static_cast<int>(state), button.lifetime(), url,
      Image::shownSide(button.frame().size),
      placeholder.empty() ? nullptr : Image::named(placeholder),
      [weak, state](ImagePtr image) {
        if (Button* b = weak.get()) b->setBackgroundImage(std::move(image), state);
      },
      std::move(completion));
}

void ImageLoader::cancel(const View& view) {
  std::erase_if(state_->bindings,
                [&](const auto& kv) { return kv.first.first == static_cast<const void*>(&view); });
}

std::optional<std::string> ImageLoader::shownURL(const View& view) const {
  for (auto& [key, binding] : state_->shown)
    if (key.first == static_cast<const void*>(&view) && !binding.life.expired()) return binding.url;
  return std::nullopt;
}

std::optional<std::string> ImageLoader::pendingURL(const View& view) const {
  for (auto& [key, binding] : state_->bindings)
    if (key.first == static_cast<const void*>(&view) && !binding.life.expired()) return binding.url;
  return std::nullopt;
}

void ImageLoader::bind(const void* target, int slot, std::weak_ptr<const void> life,
                       const std::string& url, int side, ImagePtr placeholder, Apply apply,
                       Completion completion) {
  State& st = *state_;
  auto key = std::make_pair(target, slot);
  // Forget bindings of views that are gone (their addresses may be reused).
  auto gone = [](const auto& kv) { return kv.second.life.expired(); };
  if (st.bindings.size() > 256) std::erase_if(st.bindings, gone);
  if (st.shown.size() > 256) std::erase_if(st.shown, gone);
  st.bindings.erase(key);
  st.shown.erase(key);

  if (!isWebAddress(url) || st.refused.count(url) != 0) {
    apply(placeholder);
    if (completion) completion(nullptr, false);
    return;
  }
  if (ImagePtr image = st.lookup(url, side)) {
    st.shown[key] = State::Binding{life, url, 0};
    apply(image);
    if (completion) completion(image, true);
    return;
  }
  apply(placeholder);
  std::uint64_t token = ++st.nextToken;
  st.bindings[key] = State::Binding{life, url, token};
  std::weak_ptr<State> weakState = state_;
  request(url, side,
          [weakState, key, token, apply = std::move(apply), completion = std::move(completion)](
              ImagePtr image, bool fromCache) {
            auto st = weakState.lock();
            if (!st) return;
            auto it = st->bindings.find(key);
            if (it == st->bindings.end() || it->second.token != token || it->second.life.expired())
              return;  // the view went on to another address, or is gone
            if (image) st->shown[key] = it->second;
            st->bindings.erase(it);
            if (image) apply(image);
            if (completion) completion(image, fromCache);
          });
}

void ImageLoader::download(const std::string& url, Completion completion) {
  if (!isWebAddress(url) || state_->refused.count(url) != 0) {
    if (completion) completion(nullptr, false);
    return;
  }
  const int side = Image::shownSide({});
  if (ImagePtr image = state_->lookup(url, side)) {
    if (completion) completion(image, true);
    return;
  }
  request(url, side, std::move(completion));
}

void ImageLoader::request(const std::string& url, int side, Completion done) {
  State& st = *state_;
  auto& waiting = st.waiting[url];
  waiting.emplace_back(side, std::move(done));
  // A fetch of this address under way serves this view too: decoded at the
  // largest side of the views waiting when its bytes are there, or again
  // for a view that joined too late for that.
  if (waiting.size() > 1) return;

  std::filesystem::path folder = cacheFolder();
  std::filesystem::path file = folder.empty() ? folder : folder / cacheFileName(url);
  std::weak_ptr<State> weakState = state_;
  // The answer on the main loop: the picture kept and given to the views
  // waiting; those waiting for a larger side ask again.
  auto answer = [this, weakState](const std::string& url, const Image::Fitted& fitted, int side,
                                  bool fromCache) {
    auto st = weakState.lock();
    if (!st || st != state_) return;
    if (fitted.picture) {
      st->store(url, fitted.picture, side);
    } else if (!fitted.busy) {
      st->refused.insert(url);
      sys::Log::write("image loader: the answer at " + url + " is no picture it shows");
    }
    for (auto& [wanted, done] : st->finish(url, fitted.picture, fromCache, side))
      request(url, wanted, std::move(done));
  };
  st.worker.post([weakState, file, url, side, answer] {
    CacheRead read = readCacheFile(file, url, side);
    sys::RunLoop::main().post([weakState, file, url, side, answer, read = std::move(read)] {
      auto st = weakState.lock();
      if (!st) return;
      if (read.found) {
        answer(url, read.fitted, side, true);
        return;
      }
      ++st->fetches;
      st->fetch(url, [weakState, file, url, answer](std::optional<std::string> body) {
        auto st = weakState.lock();
        if (!st) return;
        if (!body) {
          sys::Log::write("image loader: no picture at " + url);
          st->finish(url, nullptr, false, 0);
          return;
        }
        const int side = st->largestWaiting(url);
        st->worker.post([weakState, file, url, side, answer, bytes = std::move(*body)] {
          Image::Fitted fitted = decodeShown(bytes, url, side);
          if (fitted.picture && !file.empty()) {
            if (!sys::writeFileAtomically(file, kFileMagic + url + "\n" + bytes))
              sys::Log::write("image loader: could not write the cache file " +
                              file.filename().string());
          }
          sys::RunLoop::main().post([url, side, answer, fitted = std::move(fitted)] {
            answer(url, fitted, side, false);
          });
        });
      });
    });
  });
}

ImagePtr ImageLoader::cachedImage(const std::string& url) const {
  auto it = state_->index.find(url);
  return it == state_->index.end() ? nullptr : it->second->second;
}

void ImageLoader::reset() {
  // The old state's worker is joined when it goes; its answers hold it weakly.
  state_ = std::make_shared<State>();
  setFetch({});
}

void ImageLoader::clearMemory() {
  state_->lru.clear();
  state_->index.clear();
  state_->sides.clear();
  state_->bytes = 0;
}

void ImageLoader::clearDisk() {
  std::filesystem::path folder = cacheFolder();
  if (folder.empty()) return;
  state_->worker.post([folder] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
}

void ImageLoader::setMemoryLimit(std::size_t bytes) {
  state_->limit = bytes;
  state_->trim();
}

void ImageLoader::waitForWorker() {
  state_->worker.waitIdle();
}

long ImageLoader::fetchCount() const {
  return state_->fetches;
}

namespace {
const sys::ResetRegistration imageLoaderReset("image loader", sys::ResetStage::toolkit,
                                              [] { ImageLoader::shared().reset(); });
}  // namespace

}  // namespace ui
