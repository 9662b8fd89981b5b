#pragma once
// Addresses built from a configured base and values from answers (avatar
// file names, fund ids, share ids). The base and the client's own path text
// are taken as written; every value from outside goes through segment() or
// query() and is escaped so that it stays that one segment or that one
// value: a "/", "../", "?", "#" or "&" in it cannot change which page is
// asked for. Nothing is refused: an odd value just asks for an odd name.
//
//   sys::URLBuilder(settings.pictureServer).path("/head_image/").segment(fileName).str()
//   sys::URLBuilder(settings.webServer).path("/fund.html").query("fundid", id).str()
#include <string>
#include <string_view>

namespace sys {

class URLBuilder {
 public:
  explicit URLBuilder(std::string base) : url_(std::move(base)) {}

  // The client's own path text, as written.
  URLBuilder& path(std::string_view literal);
  // One value as one path segment ("/" put before it unless the address ends in one).
  URLBuilder& segment(std::string_view value);
  // "name=value" after "?" (or "&" once the address has a query), the value escaped.
  URLBuilder& query(std::string_view name, std::string_view value);

  const std::string& str() const { return url_; }

 private:
  std::string url_;
};

}  // namespace sys
