#pragma once
// What the chat's IM account screens (login, registration, logging in again)
// share: the product title, the keyboard leaving on a touch of the
// background, the fields and buttons they are built of, the user-defaults
// keys of the last IM login, and the removal of the spinner when the IM
// client reports that its store is ready ("DBMigrateFinishNotification").
//
// The IM password is never stored: only the user name.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"

namespace haldren {

class ORVOAccountViewController : public ui::ViewController {
 public:
  static constexpr const char* kProductTitle = "Haldren聊天";
  static constexpr const char* kLastUserNameKey = "lastUserName";
  static constexpr const char* kUserNameKey = "userName";
  static constexpr const char* kDBMigrateFinishNotification = "DBMigrateFinishNotification";
  static constexpr const char* kUpdateUserInfoNotification = "updateUserInfo";
  static constexpr const char* kEmptyUserName = "用户名不能为空";
  static constexpr const char* kEmptyPassword = "密码不能为空";
  static constexpr const char* kLoggingIn = "正在登陆";

  ~ORVOAccountViewController() override;

  // A touch on the background takes the keyboard away.
  void touchesBegan(const std::vector<ui::Touch>& touches) override;

  // The last IM user name logged in, if any.
  static std::optional<std::string> lastUserName();
  // Trims white space and line breaks at both ends.
  static std::string trimmed(const std::string& text);

 protected:
  // Removes every indicator of the view, on a later turn of the main loop,
  // when the IM client's store is ready.
  void observeDBMigrateFinish();
  // The navigation bar made opaque, the title the product's.
  void setupAccountNavigationBar();
  std::shared_ptr<ui::TextField> addField(double y, const std::string& placeholder, bool secure);
  std::shared_ptr<ui::Label> addLine(double y);
  // A button with rounded corners; the caller adds its action.
  std::shared_ptr<ui::Button> addButton(double y, const std::string& title);
  // The "注册" of the login screens, which opens the IM registration.
  std::shared_ptr<ui::Button> addOpenRegistrationButton(double y);
  void openRegistration();
  std::weak_ptr<ORVOAccountViewController> weakAccountSelf();
};

}  // namespace haldren
