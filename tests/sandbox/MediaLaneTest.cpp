// Which lane a request runs on: every picture and voice (an IM send's, an
// avatar's, an upload) on the media lane whatever its size, so that media
// being read never keeps a text or a command waiting; and the quick reading
// of an IM body that decides it, which no key spelt another way escapes.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Gzip.h"
#include "LoopbackLoop.h"
#include "SandboxServer.h"
#include "im/ImMedia.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"
#include "platform/ui/images/Image.h"
#include "serving/ConnectionLoop.h"
#include "support/net/RawAnswer.h"

namespace {

using sandboxtest::gzipped;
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
    EXPECT_EQ(sandbox::ImMedia::carriesMedia(c.path, c.body), c.media) << c.what;
  }
}

// The sandbox's own lanes serving stand-in routes: a request with media
// stays in its handler until released, anything else is answered at once.
class LanesServer {
 public:
  LanesServer() {
    auto media = [this](const httplib::Request& request, httplib::Response& response) {
      const bool holds = request.path == "/center/uploadFile" ||
                         request.body.find("\"image\"") != std::string::npos ||
                         request.body.find("\"voice\"") != std::string::npos ||
                         request.body.find("\"data\"") != std::string::npos;
      if (holds) gate_.hold();
      response.set_content("{}", "application/json");
    };
    served_.http().Post("/im/send", media);
    served_.http().Post("/im/profile", media);
    served_.http().Post("/center/uploadFile", media);
    served_.http().Post("/center/command",
                        [](const httplib::Request& request, httplib::Response& response) {
                          response.set_content("command " + request.body, "text/plain");
                        });
    served_.serve();
  }
  ~LanesServer() { release(); }
  int port() const { return served_.port(); }
  // True once `count` held requests are in their handlers (false: never).
  bool waitInside(int count) { return gate_.waitInside(count); }
  void release() { gate_.release(); }
  int inside() { return gate_.inside(); }

 private:
  sandboxtest::HandlerGate gate_;
  sandboxtest::LoopbackLoop served_{sandbox::SandboxServer::connectionLimits()};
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

// A chunked body goes to the media lane whatever its bytes read like: its
// chunks may cut a picture's key in two, which the quick reading of the raw
// bytes does not see, while the handler reads the body joined.
TEST(MediaLaneTest, ChunkedPicturesAreReadOnTheMediaLaneWhereverTheirChunksCut) {
  LanesServer server;
  const std::string body =
      sendBody(*ChatMessage::imageMessage(ui::Image::filled({2, 2}, 1, 2, 3)->pngData()));
  const std::size_t cut = body.find("\"image\"") + 4;
  auto chunk = [](const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
  };
  const std::string chunks = chunk(body.substr(0, cut)) + chunk(body.substr(cut)) + "0\r\n\r\n";
  ASSERT_FALSE(sandbox::ImMedia::carriesMedia("/im/send", chunks));
  const std::string request =
      "POST /im/send HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n" +
      chunks;
  // More than the texts' lane has threads.
  std::vector<std::unique_ptr<support::RawConnection>> connections;
  for (int i = 0; i < 5; ++i) {
    connections.push_back(std::make_unique<support::RawConnection>(server.port()));
    ASSERT_TRUE(connections.back()->connected());
    ASSERT_TRUE(connections.back()->send(request));
  }
  ASSERT_TRUE(server.waitInside(4));

  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(20);
  auto text =
      client.Post("/im/send", sendBody(*ChatMessage::textMessage("hi")), "application/json");
  EXPECT_TRUE(text) << "a text waited for chunked pictures";
  auto command = client.Post("/center/command", "x", "text/plain");
  EXPECT_TRUE(command) << "a command waited for chunked pictures";
  server.release();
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

// A compressed body is inflated by the HTTP library after the lane is
// chosen, and without bound: only a POST to the command route, whose handler
// bounds what it reads, takes one; any other is answered 415 before a
// handler sees it, however the header's name is written. A small compressed
// picture never holds a text's thread.
TEST(MediaLaneTest, ACompressedBodyIsRefusedUnreadButOnTheCommandRoute) {
  LanesServer server;
  const std::string picture =
      gzipped(sendBody(*ChatMessage::imageMessage(ui::Image::filled({2, 2}, 1, 2, 3)->pngData())));
  const std::string text = gzipped(sendBody(*ChatMessage::textMessage("hi")));
  struct Case {
    const char* what;
    const char* method;
    const char* path;
    const char* header;
    const char* encoding;
    std::string body;
    int status;
  };
  const std::vector<Case> cases = {
      {"a picture", "POST", "/im/send", "Content-Encoding", "gzip", picture, 415},
      {"a picture by an escaped path", "POST", "/im/%73end", "Content-Encoding", "gzip", picture,
       415},
      {"a picture, deflate", "POST", "/im/send", "Content-Encoding", "deflate", picture, 415},
      {"a picture, br", "POST", "/im/send", "Content-Encoding", "br", picture, 415},
      {"a picture, identity", "POST", "/im/send", "Content-Encoding", "identity", picture, 415},
      {"a text", "POST", "/im/send", "Content-Encoding", "gzip", text, 415},
      {"a text, the header named in lower case", "POST", "/im/send", "content-encoding", "gzip",
       text, 415},
      {"a text, the header named in capitals", "POST", "/im/send", "CONTENT-ENCODING", "gzip", text,
       415},
      {"an upload", "POST", "/center/uploadFile", "Content-Encoding", "gzip",
       gzipped("--b\r\n\r\n"), 415},
      {"an avatar", "POST", "/im/profile", "Content-Encoding", "gzip",
       gzipped(R"({"change":{"field":5,"data":"aGk="}})"), 415},
      {"a command", "POST", "/center/command", "Content-Encoding", "gzip", gzipped("x"), 200},
      {"a command, the header named in lower case", "POST", "/center/command", "content-encoding",
       "gzip", gzipped("x"), 200},
      // No handler reads these itself: the library would inflate the whole
      // body before answering that nothing is routed there.
      {"a command by PUT", "PUT", "/center/command", "Content-Encoding", "gzip", gzipped("x"), 415},
      {"a command by PATCH", "PATCH", "/center/command", "Content-Encoding", "gzip", gzipped("x"),
       415},
      {"a command by DELETE", "DELETE", "/center/command", "Content-Encoding", "gzip", gzipped("x"),
       415},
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
        const httplib::Headers headers = {{c.header, c.encoding}};
        const std::string method = c.method;
        auto answer =
            method == "PUT"      ? client.Put(c.path, headers, c.body, "application/json")
            : method == "PATCH"  ? client.Patch(c.path, headers, c.body, "application/json")
            : method == "DELETE" ? client.Delete(c.path, headers, c.body, "application/json")
                                 : client.Post(c.path, headers, c.body, "application/json");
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
