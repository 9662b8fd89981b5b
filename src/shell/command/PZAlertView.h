#pragma once
// The server's refusals as the member reads them: a return code becomes a
// one-button alert ("确定") titled with the code's text. Code 0 shows
// nothing; a code outside the table (negative ones included) shows the
// default text "请求超时". Stateless; main thread only.
#include <cstdint>
#include <string>

namespace haldren {

class PZAlertView {
 public:
  // Shows the alert of `code` (nothing for 0). Senders pass 0 when element 0
  // or its `returnCode` is missing.
  static void showAlertView(std::int64_t code);

  // The alert's title for `code`; empty for 0.
  static std::string textForCode(std::int64_t code);
  // The alert's message: empty except for code 21.
  static std::string messageForCode(std::int64_t code);

  static constexpr const char* kDefaultText = "请求超时";
  static constexpr const char* kButtonTitle = "确定";
};

}  // namespace haldren
