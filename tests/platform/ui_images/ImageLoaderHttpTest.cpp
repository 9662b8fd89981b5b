// The image loader over real HTTP against a loopback picture server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/images/ImageLoader.h"
#include "support/ui/Driver.h"

namespace ui {
namespace {

// Serves one PNG picture at "/head_image/a.png"; every other path is 404.
class PictureServer {
 public:
  // The served body is one 3 by 2 picture filled with 10, 20 and 30, encoded as PNG once, so every
  // request gets the same bytes that the test later checks pixel by pixel.
  PictureServer() : picture_(Image::filled(Size{3, 2}, 10, 20, 30)->pngData()) {
    server_.Get("/head_image/a.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content(picture_, "image/png");
    });
    // Misses are counted too, so the 404 for the missing path adds to requests() just as a served
    // picture does: one hit plus one miss makes the two the test expects.
    server_.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.status = 404;
      res.set_content("not found", "text/plain");
    });
    // The client keeps connections open; let the server's end close soon
    // so that stopping it does not wait for them.
    server_.set_keep_alive_timeout(1);
    // Binding first lets url() know the port at once. The accept loop then runs on its own thread,
    // and the constructor spins until that loop reports running, so no request can race the start.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~PictureServer() {
    // stop() ends the listen loop; without it join() would block forever.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_; }

 private:
  httplib::Server server_;
  std::string picture_;
  int port_ = 0;
  std::thread thread_;
  // Atomic because the handlers bump it on server threads while the test reads it on the main
  // thread.
  std::atomic<int> requests_{0};
};

class ImageLoaderHttpTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // A fresh temporary home means the disk starts empty, so only this run's download can satisfy
    // the cached check; TearDown removes it and ignores failures through ec.
    home = sys::AppHome::setTemporary();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    ToolkitTest::TearDown();
  }
  std::filesystem::path home;
  PictureServer server;
};

TEST_F(ImageLoaderHttpTest, PlaceholderThenTheServedPictureAndThePlaceholderStaysOn404) {
  ImageLoader loader;  // over the shared HTTP client
  auto avatar = std::make_shared<ImageView>(Rect{0, 0, 42, 42});
  bool done = false;
  loader.setImage(*avatar, server.url("/head_image/a.png"), "默认头像50px.png",
                  [&](ImagePtr, bool) { done = true; });
  // The placeholder is in place as soon as setImage returns, before any response arrives.
  EXPECT_EQ(describe(avatar->image()), "默认头像50px.png");
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return done; }, 10));
  ASSERT_TRUE(avatar->image());
  ASSERT_TRUE(avatar->image()->hasPixels());
  EXPECT_EQ(avatar->image()->pixelWidth(), 3);
  EXPECT_EQ(avatar->image()->pixelHeight(), 2);
  // Bytes 0 and 2 of the first pixel are the 10 and 30 the server filled in.
  EXPECT_EQ(avatar->image()->rgba()[0], 10);
  EXPECT_EQ(avatar->image()->rgba()[2], 30);

  auto missing = std::make_shared<ImageView>(Rect{0, 0, 42, 42});
  bool failed = false;
  // A failed load reports a null image, and the view keeps its placeholder.
  loader.setImage(*missing, server.url("/head_image/missing.png"), "默认头像50px.png",
                  [&](ImagePtr image, bool) { failed = image == nullptr; });
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return failed; }, 10));
  EXPECT_EQ(describe(missing->image()), "默认头像50px.png");
  EXPECT_EQ(server.requests(), 2);

  // A second loader finds the picture on the disk: no third request.
  loader.waitForWorker();
  ImageLoader fresh;
  auto again = std::make_shared<ImageView>();
  bool cached = false;
  fresh.setImage(*again, server.url("/head_image/a.png"), "默认头像50px.png",
                 [&](ImagePtr image, bool fromCache) { cached = image && fromCache; });
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return cached; }, 10));
  EXPECT_EQ(server.requests(), 2);
}

}  // namespace
}  // namespace ui
