#pragma once
// The sandbox's HTTP side, all on one loopback port:
//
//   POST /center/command      the command protocol: body = Base64 of the
//                             AES-128-CBC cipher of the JSON text [firstDic, secondDic];
//                             header "origin" must be the client marker (403 otherwise);
//                             the answer in the same form
//   POST /center/uploadFile   multipart, one PNG part "fileName"; answers text/html
//                             JSON [{"returnCode": 0}, {"fileName": NAME}] (kept
//                             within the bounds of Uploads.h)
//   GET  /head_image/NAME     a stored upload
//   GET  /wap/PATH            a static page: PATH with "/" as "_" plus ".html" in the
//                             pages folder (/wap/agreement/zcdl -> agreement_zcdl.html)
//   POST /im/CALL, GET /im/events
//                             the IM server (ImServerRoutes.h)
//   GET  /phone/sms?number=N  the inbox of a number's phone, for the run that
//                             started the sandbox (PhoneInbox.h)
#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Bounds.h"
#include "im/ImServerRoutes.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "serving/ConnectionLoop.h"
#include "serving/Uploads.h"
#include "store/SandboxStore.h"

namespace sandbox {

struct ServerOptions {
  sys::Settings settings;          // command key, IV and client marker
  std::filesystem::path filesDir;  // uploads (avatars)
  std::filesystem::path pagesDir;  // static pages
  std::int64_t tokenLifetime = bounds::kDefaultTokenSeconds;
  // Groups one IM member may own.
  std::size_t imGroupLimit = static_cast<std::size_t>(bounds::kDefaultImGroupsPerMember);
  // The secret of the run that started the sandbox: opens GET /phone/sms
  // (PhoneInbox.h) and the IM server's backstage (ImServerRoutes.h) to
  // whoever gives it; empty: both closed.
  std::string phoneSecret = {};
  // What the uploads folder may keep of the uploads (Uploads.h).
  Uploads::Limits uploads = {};
  // The most IM media waiting for all receivers together (--media-limit).
  std::int64_t imMediaLimit = bounds::kDefaultMediaLimit;
};

// A command as the log names it: its name, number, the member it claims
// (`userId`) and the keys it carried, with the values only of short keys that
// name no person (ids, paging, kinds, amounts). Never the whole dictionary:
// a 5 MB command logs one short line.
std::string describeCommand(const std::string& name, int alias, const sys::Value& secondDic);

class SandboxServer {
 public:
  SandboxServer(SandboxStore& store, ServerOptions options);
  ~SandboxServer();

  // How its connections are served: which requests run on which lane.
  static ConnectionLimits connectionLimits();
  // The process's own limits for serving, set once before it serves: every
  // descriptor the system lets it have (an idle connection costs one), and
  // the heap's memory kept for the next buffer of a few megabytes (a voice,
  // a photo, a large command, a poll's answer): fresh memory from the system
  // costs a page fault every 4 KB, which a stream of such requests would pay
  // again for each one. Buffers of 4 MB and more (a decoding's, a large
  // photo's) are the system's own, and what is freed is given back past
  // 16 MB kept, so memory stays bounded under a stream of large requests.
  static void prepareProcess();

  // Binds 127.0.0.1:`port` (0: a free port). The bound port, or -1 with
  // the reason in `failure` ("the port is in use").
  int bind(int port, std::string* failure = nullptr);
  // Serves until stop(); false when it could not serve.
  bool serve();
  void stop();
  // Waits for the command and the IM call that are running, if any, and keeps
  // every later one waiting: the process may then end without cutting a command short (idle
  // keep-alive connections would otherwise hold a graceful stop for seconds).
  void holdCommands();
  // The IM server on the same port (tests hold its calls through it).
  ImServerRoutes& imServer() { return *im_; }

  // The protocol's two halves: the [firstDic, secondDic] of a request body
  // (absent unless it is Base64 of a cipher of a JSON array of two objects),
  // and the body of an answer.
  std::optional<sys::Value> decodeRequest(const std::string& body) const;
  std::string encodeAnswer(const sys::Value& answer) const;

  // Runs one command as the table says; unknown names answer 99. `peer`: the
  // address the request came from (CommandRequest::peer).
  sys::Value runCommand(const sys::Value& firstDic, const sys::Value& secondDic,
                        const std::string& peer = "127.0.0.1");

 private:
  // connectionLimits(), with who each IM session is (the IM server's).
  ConnectionLimits servedLimits();
  void handleCommand(const httplib::Request& request, const std::string& body,
                     httplib::Response& response);
  void handleUpload(const httplib::Request& request, httplib::Response& response);
  void handleHeadImage(const httplib::Request& request, httplib::Response& response);
  void handlePage(const httplib::Request& request, httplib::Response& response);
  void handleHomePage(const httplib::Request& request, httplib::Response& response);

  SandboxStore& store_;
  ServerOptions options_;
  HttpServer http_;
  std::mutex mutex_;  // one command at a time (the IM server has a lock of its own)
  std::unique_ptr<ImServerRoutes> im_;
  Uploads uploads_;
  // Last: its workers end before the routes they run.
  ConnectionLoop loop_;
};

}  // namespace sandbox
