// Which lane a request runs on: every picture and voice (an IM send's, an
// avatar's, an upload) on the media lane whatever its size, so that media
// being read never keeps a text or a command waiting; and the quick reading
// of an IM body that decides it, which no key spelt another way escapes.
#include <gtest/gtest.h>
#include <httplib.h>

#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionLoop.h"
#include "ImServerRoutes.h"
#include "SandboxServer.h"
#include "platform/services/im/ChatRecords.h"
#include "platform/services/im/ImWire.h"
#include "platform/ui/Image.h"

namespace {

using services::ChatMessage;

std::string sendBody(ChatMessage message) {
  message.messageId = "m1.1";
  message.conversationKind = services::kConversationSingle;
  message.targetId = "partner";
  return services::ImWire::text({{"message", services::ImWire::message(message)}});
}

TEST(MediaLaneTest, AnImBodyCarriesMediaWhenItNamesAPictureOrAVoiceHoweverWritten) {
  const std::string picture = ui::Image::filled({2, 2}, 1, 2, 3)->pngData();
  struct Case {
    const char* what;
    const char* path;
    std::string body;
    bool media;
  };
  const std::vector<Case> cases = {
      {"a text", "/im/send", sendBody(*ChatMessage::textMessage("hello")), false},
      {"a text that reads like a picture's key", "/im/send",
       sendBody(*ChatMessage::textMessage(R"(see "image":"aGk=" here)")), false},
      {"a picture of a few bytes", "/im/send", sendBody(*ChatMessage::imageMessage(picture)), true},
      {"a voice", "/im/send", sendBody(*ChatMessage::voiceMessage(std::string(100, 'v'), 1)), true},
      {"a picture's key written with an escape", "/im/send",
       R"({"message":{"kind":2,"im\u0061ge":"aGk="}})", true},
      {"a picture's key after a text ending in a backslash", "/im/send",
       R"({"message":{"text":"a\\","image":"aGk="}})", true},
      {"a picture's key spaced from its value", "/im/send",
       "{\"message\":{\"voice\" \n: \"aGk=\"}}", true},
      {"a nickname change", "/im/profile", R"({"change":{"field":1,"text":"nick"}})", false},
      {"an avatar", "/im/profile", R"({"change":{"field":5,"data":"aGk="}})", true},
      {"a group's creation", "/im/createGroup", R"({"name":"image","members":["voice"]})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sandbox::ImServerRoutes::carriesMedia(c.path, c.body), c.media) << c.what;
  }
}

// The sandbox's own lanes serving stand-in routes: a request with media
// stays in its handler until released, anything else is answered at once.
class LanesServer {
 public:
  LanesServer() : loop_(http_, sandbox::SandboxServer::connectionLimits()) {
    auto media = [this](const httplib::Request& request, httplib::Response& response) {
      const bool holds = request.path == "/center/uploadFile" ||
                         request.body.find("\"image\"") != std::string::npos ||
                         request.body.find("\"voice\"") != std::string::npos ||
                         request.body.find("\"data\"") != std::string::npos;
      if (holds) {
        std::unique_lock lock(mutex_);
        ++inside_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
      }
      response.set_content("{}", "application/json");
    };
    http_.Post("/im/send", media);
    http_.Post("/im/profile", media);
    http_.Post("/center/uploadFile", media);
    http_.Post("/center/command", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("command " + request.body, "text/plain");
    });
    port_ = http_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { loop_.run(http_.listeningSocket()); });
  }
  ~LanesServer() {
    release();
    loop_.stop();
    serving_.join();
  }
  int port() const { return port_; }
  // True once `count` held requests are in their handlers (up to 20 s).
  bool waitInside(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return inside_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }

 private:
  sandbox::HttpServer http_;
  sandbox::ConnectionLoop loop_;
  int port_ = -1;
  std::thread serving_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  bool released_ = false;
};

TEST(MediaLaneTest, TextsAndCommandsAreAnsweredWhileSmallPicturesVoicesAndAvatarsAreRead) {
  LanesServer server;
  const std::string tiny = ui::Image::filled({2, 2}, 1, 2, 3)->pngData();
  struct Held {
    const char* path;
    std::string body;
  };
  // Small enough each to have gone with the texts once; as many as the
  // texts' lane has threads, and more.
  const std::vector<Held> held = {
      {"/im/send", sendBody(*ChatMessage::imageMessage(tiny))},
      {"/im/send", sendBody(*ChatMessage::imageMessage(tiny))},
      {"/im/send", sendBody(*ChatMessage::voiceMessage(std::string(64, 'v'), 1))},
      {"/im/profile", R"({"change":{"field":5,"data":"aGk="}})"},
      {"/center/uploadFile", "--b\r\n\r\n" + tiny},
      {"/im/send", sendBody(*ChatMessage::imageMessage(tiny))},
  };
  std::vector<std::thread> senders;
  for (const auto& request : held) {
    senders.emplace_back([&server, request] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_read_timeout(60);
      client.Post(request.path, request.body, "application/json");
    });
  }
  // The media lane is full: four are being read, the rest wait for them.
  ASSERT_TRUE(server.waitInside(4));

  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(20);
  for (int i = 0; i < 6; ++i) {
    auto text =
        client.Post("/im/send", sendBody(*ChatMessage::textMessage("hi")), "application/json");
    ASSERT_TRUE(text) << "a text waited for the media";
    EXPECT_EQ(text->status, 200);
  }
  auto nickname =
      client.Post("/im/profile", R"({"change":{"field":1,"text":"nick"}})", "application/json");
  ASSERT_TRUE(nickname) << "a profile's text waited for the media";
  auto command = client.Post("/center/command", "x", "text/plain");
  ASSERT_TRUE(command) << "a command waited for the media";
  EXPECT_EQ(command->body, "command x");

  server.release();
  for (auto& sender : senders) sender.join();
}

// Four held requests of one kind (as many as the media lane has threads)
// keep neither a text nor a command waiting, however the request line
// spells their path: the lane is chosen on the path the handler sees.
TEST(MediaLaneTest, HeldUploadsAndMediaUnderAnyPathSpellingKeepNoTextOrCommandWaiting) {
  const std::string tiny = ui::Image::filled({2, 2}, 1, 2, 3)->pngData();
  const std::string picture = sendBody(*ChatMessage::imageMessage(tiny));
  struct Case {
    const char* what;
    const char* path;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"uploads", "/center/uploadFile", "--b\r\n\r\n" + tiny},
      {"uploads by an escaped path", "/center/%75ploadFile", "--b\r\n\r\n" + tiny},
      {"uploads with a query", "/center/uploadFile?x=1", "--b\r\n\r\n" + tiny},
      {"pictures by an escaped path", "/im/%73end", picture},
      {"pictures by a wide escape", "/im/%u0073end", picture},
      {"avatars by an escaped path", "/im/pro%66ile", R"({"change":{"field":5,"data":"aGk="}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LanesServer server;
    std::vector<std::thread> senders;
    for (int i = 0; i < 5; ++i) {
      senders.emplace_back([&server, &c] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(60);
        client.Post(c.path, c.body, "application/json");
      });
    }
    ASSERT_TRUE(server.waitInside(4));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(20);
    auto command = client.Post("/center/command", "x", "text/plain");
    EXPECT_TRUE(command) << "a command waited behind four held " << c.what;
    auto text =
        client.Post("/im/send", sendBody(*ChatMessage::textMessage("hi")), "application/json");
    EXPECT_TRUE(text) << "a text waited behind four held " << c.what;
    server.release();
    for (auto& sender : senders) sender.join();
  }
}

std::string gzipped(const std::string& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A compressed body is inflated by the HTTP library after the lane is
// chosen, and without bound: only the command route, which bounds what it
// reads, takes one; any other is answered 415 before a handler sees it. A
// small compressed picture never holds a text's thread.
TEST(MediaLaneTest, ACompressedBodyIsRefusedUnreadButOnTheCommandRoute) {
  LanesServer server;
  const std::string picture =
      gzipped(sendBody(*ChatMessage::imageMessage(ui::Image::filled({2, 2}, 1, 2, 3)->pngData())));
  struct Case {
    const char* what;
    const char* path;
    const char* encoding;
    std::string body;
    int status;
  };
  const std::vector<Case> cases = {
      {"a picture", "/im/send", "gzip", picture, 415},
      {"a picture by an escaped path", "/im/%73end", "gzip", picture, 415},
      {"a picture, deflate", "/im/send", "deflate", picture, 415},
      {"a picture, br", "/im/send", "br", picture, 415},
      {"a picture, identity", "/im/send", "identity", picture, 415},
      {"a text", "/im/send", "gzip", gzipped(sendBody(*ChatMessage::textMessage("hi"))), 415},
      {"an upload", "/center/uploadFile", "gzip", gzipped("--b\r\n\r\n"), 415},
      {"an avatar", "/im/profile", "gzip", gzipped(R"({"change":{"field":5,"data":"aGk="}})"), 415},
      {"a command", "/center/command", "gzip", gzipped("x"), 200},
  };
  // As many at once as the lanes have threads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::thread> senders;
    std::vector<int> statuses(4, -1);
    for (int i = 0; i < 4; ++i) {
      senders.emplace_back([&, i] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(20);
        auto answer =
            client.Post(c.path, {{"Content-Encoding", c.encoding}}, c.body, "application/json");
        statuses[static_cast<std::size_t>(i)] = answer ? answer->status : 0;
      });
    }
    for (auto& sender : senders) sender.join();
    for (int status : statuses) EXPECT_EQ(status, c.status);
  }
  EXPECT_EQ(server.inside(), 0) << "no handler saw a compressed body";
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(20);
  EXPECT_TRUE(
      client.Post("/im/send", sendBody(*ChatMessage::textMessage("hi")), "application/json"));
}

// The lane is chosen on the path the library routes on: every spelling of a
// request line that reaches a route gives the loop that route's path.
TEST(MediaLaneTest, TheLanesPathIsTheOneTheHandlerSees) {
  sandbox::HttpServer http;
  std::string seen;
  http.Post(".*",
            [&](const httplib::Request& request, httplib::Response&) { seen = request.path; });
  const std::vector<std::string> lines = {
      "POST /im/send HTTP/1.1",
      "POST /im/%73end HTTP/1.1",
      "POST /im/%u0073end HTTP/1.1",
      "POST /im/%2573end HTTP/1.1",
      "POST  /im/send HTTP/1.1",
      "POST /im/send  HTTP/1.1",
      " POST /im/send HTTP/1.1",
      "POST \t/im/send\t HTTP/1.1",
      "POST ?/im/send HTTP/1.1",
      "POST ?\?/im/send HTTP/1.1",
      "POST /im/send?x=1 HTTP/1.1",
      "POST /im/send#x HTTP/1.1",
      "POST /im/send#x?y HTTP/1.1",
      "POST #/im/send HTTP/1.1",
      "POST /center/%75ploadFile HTTP/1.1",
      "POST /im/se%6 HTTP/1.1",
      "POST /im/send%3F HTTP/1.1",
      "POST http://x/im/send HTTP/1.1",
      "POST /im/send?a?b HTTP/1.1",
      "POST /im/send HTTP/1.1 x",
      "POST /im/send",
      std::string("POST /im/send\0x HTTP/1.1", 24),
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    const std::string request = line + "\r\nHost: x\r\nContent-Length: 2\r\n\r\nab";
    seen.clear();
    bool keepOpen = false;
    const std::string answer = http.answer(request, keepOpen);
    EXPECT_EQ(sandbox::routedPath(request), seen) << answer.substr(0, answer.find('\r'));
  }
}

}  // namespace
