#pragma once
// Free-text log without levels: each line goes to stderr (when echo is on)
// and to an in-memory list that tests read. Secrets never go in clear: values
// are passed through maskSecrets() first.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace sys {

class Log {
 public:
  static void write(const std::string& line);
  static std::vector<std::string> lines();
  static bool contains(const std::string& fragment);
  static void clear();
  static void setEcho(bool echo);
  // Where echoed lines go instead of stderr (empty: stderr again). Called on
  // the thread that logs, with the log's lock held: it must not log.
  static void setEchoSink(std::function<void(const std::string&)> sink);
};

// A copy of `value` with the values of secret keys replaced by "***": token,
// every key holding "pwd", "pswd" or "password" in any case, phoneVerifyCode,
// code, realNameCode, idCard, realName, bankAccount, owner (a bank card's
// holder, a real name too) and contact (an uploaded address book: other
// people's names and numbers), at any depth.
Value maskSecrets(const Value& value);
bool isSecretKey(const std::string& key);

}  // namespace sys
