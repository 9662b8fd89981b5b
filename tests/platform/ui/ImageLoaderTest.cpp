// The image loader with a fetch function the test answers by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/images/ImageLoader.h"
#include "support/ui/Driver.h"
#include "support/ui/Pictures.h"

namespace ui {
namespace {

using testing::ToolkitTest;

const std::string kA = "http://pictures.test/head_image/a.png";
const std::string kB = "http://pictures.test/head_image/b.png";

std::string png(std::uint8_t red, int size = 2) {
  return Image::filled(Size{double(size), double(size)}, red, 0, 0)->pngData();
}

class ImageLoaderTest : public ToolkitTest {
 protected:
  using Done = std::function<void(std::optional<std::string>)>;

  void SetUp() override {
    ToolkitTest::SetUp();
    home = sys::AppHome::setTemporary();
    loader = std::make_unique<ImageLoader>(
        [this](const std::string& url, Done done) { held[url].push_back(std::move(done)); });
    view = std::make_shared<ImageView>(Rect{0, 0, 40, 40});
  }
  void TearDown() override {
    loader.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    ToolkitTest::TearDown();
  }

  // Lets the disk look-ups finish and their results reach the main loop.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      loader->waitForWorker();
      sys::RunLoop::main().drain();
    }
  }
  // Answers every held fetch of `url`.
  void answer(const std::string& url, std::optional<std::string> body) {
    auto list = std::move(held[url]);
    held.erase(url);
    for (auto& done : list) done(body);
    settle();
  }
  bool fetching(const std::string& url) const {
    auto it = held.find(url);
    return it != held.end() && !it->second.empty();
  }
  static std::string shown(const std::shared_ptr<ImageView>& v) { return describe(v->image()); }

  std::filesystem::path home;
  std::map<std::string, std::vector<Done>> held;
  std::unique_ptr<ImageLoader> loader;
  std::shared_ptr<ImageView> view;
};

TEST_F(ImageLoaderTest, PlaceholderUntilThePictureArrives) {
  int completions = 0;
  loader->setImage(*view, kA, "默认头像50px.png", [&](ImagePtr image, bool fromCache) {
    ++completions;
    EXPECT_TRUE(image);
    EXPECT_FALSE(fromCache);
  });
  EXPECT_EQ(shown(view), "默认头像50px.png");
  settle();
  ASSERT_TRUE(fetching(kA));
  EXPECT_EQ(shown(view), "默认头像50px.png");

  answer(kA, png(200, 3));
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->pixelWidth(), 3);
  EXPECT_EQ(view->image()->rgba()[0], 200);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(loader->pendingURL(*view));
}

TEST_F(ImageLoaderTest, FailuresKeepThePlaceholder) {
  struct Case {
    const char* name;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      {"no answer (404, refused)", std::nullopt},
      {"bytes that are no picture", std::string("<html>not found</html>")},
      {"empty body", std::string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = std::make_shared<ImageView>();
    bool failed = false;
    loader->setImage(*v, kA, "默认头像50px.png",
                     [&](ImagePtr image, bool) { failed = image == nullptr; });
    settle();
    answer(kA, c.body);
    EXPECT_EQ(shown(v), "默认头像50px.png");
    EXPECT_TRUE(failed);
    EXPECT_FALSE(loader->cachedImage(kA));
  }
}

TEST_F(ImageLoaderTest, ALateAnswerForAnOlderAddressIsDropped) {
  loader->setImage(*view, kA, "p.png");
  settle();
  loader->setImage(*view, kB, "p.png");
  settle();
  ASSERT_TRUE(fetching(kA));
  ASSERT_TRUE(fetching(kB));

  answer(kB, png(20));
  EXPECT_EQ(view->image()->rgba()[0], 20);
  answer(kA, png(10));  // late: the view shows b
  EXPECT_EQ(view->image()->rgba()[0], 20);
  EXPECT_TRUE(loader->cachedImage(kA)) << "the picture is cached all the same";

  // The other order: a's answer first is dropped, b's shows.
  auto other = std::make_shared<ImageView>();
  const std::string c = "http://pictures.test/c.png", d = "http://pictures.test/d.png";
  loader->setImage(*other, c, "p.png");
  loader->setImage(*other, d, "p.png");
  settle();
  answer(c, png(30));
  EXPECT_EQ(shown(other), "p.png");
  answer(d, png(40));
  EXPECT_EQ(other->image()->rgba()[0], 40);
}

TEST_F(ImageLoaderTest, OneFetchServesEveryViewAndTheMemoryCacheAnswersAtOnce) {
  auto second = std::make_shared<ImageView>();
  loader->setImage(*view, kA, "p.png");
  loader->setImage(*second, kA, "p.png");
  settle();
  EXPECT_EQ(held[kA].size(), 1u);
  answer(kA, png(50));
  EXPECT_EQ(view->image()->rgba()[0], 50);
  EXPECT_EQ(second->image(), view->image());

  auto third = std::make_shared<ImageView>();
  bool fromCache = false;
  loader->setImage(*third, kA, "p.png", [&](ImagePtr, bool c) { fromCache = c; });
  EXPECT_EQ(third->image(), view->image()) << "no placeholder step";
  EXPECT_TRUE(fromCache);
  EXPECT_EQ(loader->fetchCount(), 1);
}

TEST_F(ImageLoaderTest, DiskCacheUnderTheAppHomeNamedByAHash) {
  loader->setImage(*view, kA, "p.png");
  settle();
  answer(kA, png(60));

  auto folder = home / "Library" / "Caches" / "images";
  EXPECT_EQ(ImageLoader::cacheFolder(), folder);
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], ImageLoader::cacheFileName(kA));
  EXPECT_EQ(names[0].size(), 36u);
  EXPECT_EQ(names[0].find("a.png"), std::string::npos);
  EXPECT_NE(ImageLoader::cacheFileName(kA), ImageLoader::cacheFileName(kB));

  // A new loader (empty memory) reads it from the disk without fetching.
  loader = std::make_unique<ImageLoader>(
      [this](const std::string& url, Done done) { held[url].push_back(std::move(done)); });
  auto again = std::make_shared<ImageView>();
  bool fromCache = false;
  loader->setImage(*again, kA, "p.png", [&](ImagePtr, bool c) { fromCache = c; });
  EXPECT_EQ(shown(again), "p.png");
  settle();
  ASSERT_TRUE(again->image());
  EXPECT_EQ(again->image()->rgba()[0], 60);
  EXPECT_TRUE(fromCache);
  EXPECT_FALSE(fetching(kA));
  EXPECT_EQ(loader->fetchCount(), 0);
}

TEST_F(ImageLoaderTest, ACacheFileOfAnotherAddressIsAMiss) {
  auto folder = ImageLoader::cacheFolder();
  std::filesystem::create_directories(folder);
  // What a hash collision would leave: b's picture under a's name.
  ASSERT_TRUE(sys::writeFileAtomically(folder / ImageLoader::cacheFileName(kA),
                                       "HALDREN-IMAGE-CACHE-1\n" + kB + "\n" + png(70)));
  loader->setImage(*view, kA, "p.png");
  settle();
  EXPECT_TRUE(fetching(kA));
  EXPECT_EQ(shown(view), "p.png");
}

TEST_F(ImageLoaderTest, AddressesThatAreNotWebAddressesFetchNothing) {
  for (const std::string url : {"", "file:///abc", "ftp://pictures.test/a.png", "http://"}) {
    SCOPED_TRACE(url);
    auto v = std::make_shared<ImageView>();
    v->setImage(Image::named("old.png"));
    bool failed = false;
    loader->setImage(*v, url, "默认头像50px.png", [&](ImagePtr i, bool) { failed = !i; });
    EXPECT_EQ(shown(v), "默认头像50px.png");
    EXPECT_TRUE(failed);
  }
  settle();
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(loader->fetchCount(), 0);
}

TEST_F(ImageLoaderTest, AnEmptyPlaceholderClearsThePicture) {
  view->setImage(Image::named("old.png"));
  loader->setImage(*view, kA, "");
  EXPECT_EQ(view->image(), nullptr);
}

TEST_F(ImageLoaderTest, AViewGoneOrCancelledIsNotTouched) {
  loader->setImage(*view, kA, "p.png");
  auto button = std::make_shared<Button>();
  loader->setButtonImage(*button, kA, "p.png");
  settle();
  loader->cancel(*view);
  button.reset();
  answer(kA, png(80));
  EXPECT_EQ(shown(view), "p.png");

  auto b2 = std::make_shared<Button>();
  loader->setButtonBackgroundImage(*b2, kA, "p.png");  // from memory now
  EXPECT_EQ(b2->backgroundImageForState(ControlState::Normal), loader->cachedImage(kA));
}

TEST_F(ImageLoaderTest, PictureScaleFollowsTheAddress) {
  const std::string retina = "http://pictures.test/icon@2x.png";
  loader->download(retina);
  settle();
  answer(retina, png(1, 4));
  ASSERT_TRUE(loader->cachedImage(retina));
  EXPECT_EQ(loader->cachedImage(retina)->size(), (Size{2, 2}));
}

TEST_F(ImageLoaderTest, MemoryLimitDropsTheLeastRecentlyUsed) {
  loader->setMemoryLimit(200);  // one 4x4 picture (64 bytes and overhead) fits, two do not
  for (const std::string& u : {kA, kB}) {
    loader->download(u);
    settle();
    answer(u, png(1, 4));
  }
  EXPECT_FALSE(loader->cachedImage(kA));
  EXPECT_TRUE(loader->cachedImage(kB));
}

// A picture from the network is decoded at the size its view shows it (its
// longer side times the screen's scale), laid out as the whole one; a larger
// view of the same address decodes it again, larger, from the disk cache; a
// picture past the decoding's bounds is refused and leaves the placeholder.
TEST_F(ImageLoaderTest, APictureIsDecodedAtTheSizeItsViewShows) {
  const std::string large = Image::filled({1000, 800}, 30, 60, 90)->pngData();
  loader->setImage(*view, kA, "p.png");  // 40 x 40 points at scale 2
  settle();
  answer(kA, large);
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->pixelWidth(), 80);
  EXPECT_EQ(view->image()->pixelHeight(), 64);
  EXPECT_EQ(view->image()->size(), (Size{1000, 800}));

  auto wide = std::make_shared<ImageView>(Rect{0, 0, 300, 200});
  loader->setImage(*wide, kA, "p.png");
  settle();
  EXPECT_FALSE(fetching(kA)) << "read again from the disk, not fetched";
  ASSERT_TRUE(wide->image());
  EXPECT_EQ(wide->image()->pixelWidth(), 600);
  EXPECT_EQ(wide->image()->size(), (Size{1000, 800}));
  // The smaller view is served by the larger picture now in memory.
  auto small = std::make_shared<ImageView>(Rect{0, 0, 20, 20});
  loader->setImage(*small, kA, "p.png");
  EXPECT_EQ(small->image(), wide->image());

  loader->setImage(*view, kB, "p.png");
  settle();
  answer(kB, testing::blackPng(14000, 14000));
  EXPECT_EQ(shown(view), "p.png");
  EXPECT_FALSE(loader->cachedImage(kB));
}

// A view that joins a fetch under way for a larger side than the view that
// started it gets a picture decoded for its own side: at the fetch's
// decoding when it joined before the bytes came, or decoded again from the
// disk when it joined after. One fetch either way.
TEST_F(ImageLoaderTest, ALargerViewJoiningAFetchIsDecodedForItsSide) {
  const std::string large = Image::filled({1000, 800}, 30, 60, 90)->pngData();
  for (const bool beforeTheBytes : {true, false}) {
    SCOPED_TRACE(beforeTheBytes ? "joined before the bytes came" : "joined as they were decoded");
    const std::string url = beforeTheBytes ? kA : kB;
    auto small = std::make_shared<ImageView>(Rect{0, 0, 40, 40});
    auto wide = std::make_shared<ImageView>(Rect{0, 0, 300, 200});
    const long fetches = loader->fetchCount();
    const long decodings = Image::fittedDecodingsStarted();
    loader->setImage(*small, url, "p.png");
    settle();
    ASSERT_TRUE(fetching(url));
    if (beforeTheBytes) {
      loader->setImage(*wide, url, "p.png");
      answer(url, large);
    } else {
      auto list = std::move(held[url]);
      held.erase(url);
      for (auto& done : list) done(large);  // its decoding is now on the worker
      loader->setImage(*wide, url, "p.png");
      settle();
    }
    EXPECT_FALSE(fetching(url));
    EXPECT_EQ(loader->fetchCount(), fetches + 1);
    EXPECT_EQ(Image::fittedDecodingsStarted() - decodings, beforeTheBytes ? 1 : 2);
    ASSERT_TRUE(wide->image() && wide->image()->hasPixels());
    EXPECT_EQ(wide->image()->pixelWidth(), 600);
    ASSERT_TRUE(small->image() && small->image()->hasPixels());
    EXPECT_GE(small->image()->pixelWidth(), 80);
    EXPECT_EQ(loader->shownURL(*wide), url);
  }
}

// Bytes the decoding refuses for what they are are fetched and decoded once:
// a view asking for the address later gets its placeholder at once. An
// address that gave no answer is fetched again.
TEST_F(ImageLoaderTest, ARefusedPictureIsNotFetchedAgain) {
  struct Case {
    const char* what;
    std::optional<std::string> body;
    bool fetchedAgain;
  };
  const Case cases[] = {
      {"a 1-bit PNG of 14000 x 14000", testing::blackPng(14000, 14000), false},
      {"bytes that are no picture", std::string("<html>not found</html>"), false},
      {"no answer", std::nullopt, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string url = "http://pictures.test/refused" + std::to_string(n++) + ".png";
    loader->setImage(*view, url, "p.png");
    settle();
    answer(url, c.body);
    EXPECT_EQ(shown(view), "p.png");
    const long fetches = loader->fetchCount();

    auto later = std::make_shared<ImageView>(Rect{0, 0, 40, 40});
    bool failed = false;
    loader->setImage(*later, url, "q.png", [&](ImagePtr image, bool) { failed = !image; });
    settle();
    EXPECT_EQ(fetching(url), c.fetchedAgain);
    EXPECT_EQ(loader->fetchCount(), fetches + (c.fetchedAgain ? 1 : 0));
    if (!c.fetchedAgain) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(shown(later), "q.png");
    }
    answer(url, std::nullopt);
  }
}

}  // namespace
}  // namespace ui
