#include "chat/account/ChatRelogin.h"

#include <optional>
#include <string>
#include <utility>

#include "account/IMAccount.h"
#include "chat/common/ORVOStringUtils.h"
#include "platform/services/im/Im.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

void ChatRelogin::install() {
  services::Im::setRelogin([](const std::string& /*refusedUser*/, services::ImCompletion done) {
    IMAccount::loginAgain([done = std::move(done)](const std::optional<services::ImError>& error) {
      if (error) ProgressIndicator::showMessage(ORVOStringUtils::errorText(*error));
      if (done) done(error);
    });
  });
}

}  // namespace haldren
