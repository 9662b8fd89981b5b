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
  services::Im::setRelogin([](const std::string& /*refusedUser*/, services::ImReloginCause cause,
                              services::ImCompletion done) {
    IMAccount::loginAgain(
        [cause, done = std::move(done)](const std::optional<services::ImError>& error) {
          // At a start nothing else tells him why the chat stays logged out.
          // In a run the refusal may be the end of his platform session,
          // which the app's next command tells him; what he sends meanwhile
          // fails with its own notice.
          if (error && cause == services::ImReloginCause::KeptLoginRefused)
            ProgressIndicator::showMessage(ORVOStringUtils::errorText(*error));
          if (done) done(error);
        });
  });
}

}  // namespace haldren
