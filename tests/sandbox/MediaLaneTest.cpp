// Which lane a request runs on: every picture and voice (an IM send's, an
// avatar's, an upload) on the media lane whatever its size, so that media
// being read never keeps a text or a command waiting; and the quick reading
// of an IM body that decides it, which no key spelt another way escapes.
#include <gtest/gtest.h>
#include <httplib.h>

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
    http_.Post("/center/command", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("command", "text/plain");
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
  EXPECT_EQ(command->body, "command");

  server.release();
  for (auto& sender : senders) sender.join();
}

}  // namespace
