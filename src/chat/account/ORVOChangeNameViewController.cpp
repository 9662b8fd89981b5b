/*
 * One editor serves three fields of the own IM record, chosen by updateType_ before the view
 * loads. textsOf, currentValue and changeOf switch on the same type, so the title, the placeholder
 * and the change sent always agree; any other value falls to the nickname. Where isLimited holds,
 * typing is cut to kMaxLength UTF-16 units at whole-character boundaries and a counter shows what
 * is left; saving cuts the text again. A successful save pops the editor, while a failure keeps it
 * open with a notice.
 */
#include "chat/account/ORVOChangeNameViewController.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

const ui::Color kHintColor = ui::Color::rgb255(187, 187, 187);
const ui::Color kUnderlineColor = ui::Color::rgb255(63, 128, 222);
const ui::Color kTextColor = ui::Color::rgb255(45, 45, 45);

// The navigation title and the hint shown while the field has no current value.
struct EditorTexts {
  const char* title;
  const char* emptyPlaceholder;
};

EditorTexts textsOf(ORVOChangeNameViewController::UpdateType type) {
  switch (type) {
    case ORVOChangeNameViewController::kSignature:
      return {"修改签名", "请输入你的签名"};
    case ORVOChangeNameViewController::kRegion:
      return {"修改地区", "请输入你所在的地区"};
    default:
      return {"修改昵称", "请输入你的姓名"};
  }
}

std::string currentValue(ORVOChangeNameViewController::UpdateType type) {
  // Without a record, a default ChatUser stands in, so its empty fields make the hint show.
  const auto record = services::Im::client().myInfo().value_or(services::ChatUser{});
  switch (type) {
    case ORVOChangeNameViewController::kSignature:
      return record.signature;
    case ORVOChangeNameViewController::kRegion:
      return record.region;
    default:
      return record.nickname;
  }
}

services::ImProfileChange changeOf(ORVOChangeNameViewController::UpdateType type,
                                   const std::string& text) {
  switch (type) {
    case ORVOChangeNameViewController::kSignature:
      return services::ImProfileChange::signature(text);
    case ORVOChangeNameViewController::kRegion:
      return services::ImProfileChange::region(text);
    default:
      return services::ImProfileChange::nickname(text);
  }
}

}  // namespace

bool ORVOChangeNameViewController::isEditable(UpdateType type) {
  // Only these three values. The factory refuses any other, such as 1 or 3.
  return type == kNickname || type == kSignature || type == kRegion;
}

std::string ORVOChangeNameViewController::prefixOfWholeCharacters(const std::string& text,
                                                                  std::size_t maxUnits) {
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
  // Length counts UTF-16 units as ICU holds them; text within the limit comes back unchanged,
  // without a break iterator.
  if (static_cast<std::size_t>(units.length()) <= maxUnits) return text;
  int32_t end = 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && characters) {
    characters->setText(units);
    // Walks the character boundaries and keeps the last one not past maxUnits. With maxUnits 3 and
    // "ab", a two-unit emoji, then "c", the boundaries are 1, 2, 4 and 5: end stays 2, giving
    // "ab", and the emoji is not split.
    for (int32_t at = characters->next();
         at != icu::BreakIterator::DONE && static_cast<std::size_t>(at) <= maxUnits;
         at = characters->next()) {
      end = at;
    }
  } else {
    // Without the character rules, code points at least stay whole.
    end = units.getChar32Start(static_cast<int32_t>(maxUnits));
  }
  std::string out;
  // When the first character alone is longer than maxUnits, end stays 0 and the result is empty.
  units.tempSubString(0, end).toUTF8String(out);
  return out;
}

void ORVOChangeNameViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::white(0.98));
  const double width = ui::Screen::main().bounds().width();

  nameTextField_ = std::make_shared<ui::TextField>(ui::Rect(15, 20, width - 60, 40));
  nameTextField_->setTextColor(kTextColor);
  nameTextField_->setFont(ui::Font::system(16));
  nameTextField_->addTarget(this, &ORVOChangeNameViewController::textFieldDidChangeName,
                            ui::ControlEvent::EditingChanged);
  view()->addSubview(nameTextField_);
  deleteButton_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(width - 40, 30, 20, 20));
  deleteButton_->setImage(ui::Image::named("delete_text.png"));
  deleteButton_->addTarget(this, &ORVOChangeNameViewController::deleteText,
                           ui::ControlEvent::TouchUpInside);
  view()->addSubview(deleteButton_);
  baseLine_ = std::make_shared<ui::View>(ui::Rect(15, 60, width - 30, 1));
  baseLine_->setBackgroundColor(kUnderlineColor);
  view()->addSubview(baseLine_);
  charNumber_ = std::make_shared<ui::Label>(ui::Rect(width - 65, 66, 50, 20));
  charNumber_->setTextColor(kHintColor);
  charNumber_->setFont(ui::Font::system(13));
  charNumber_->setTextAlignment(ui::TextAlignment::Right);
  view()->addSubview(charNumber_);
  suggestLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 66, width - 90, 20));
  suggestLabel_->setTextColor(kHintColor);
  suggestLabel_->setFont(ui::Font::system(13));
  view()->addSubview(suggestLabel_);

  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 150, 44));
  titleLabel_->setBackgroundColor(ui::Color::clear());
  titleLabel_->setFont(ui::Font::boldSystem(20));
  titleLabel_->setTextColor(ui::Color::whiteColor());
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  navigationItem()->setTitleView(titleLabel_);
  nameTextField_->becomeFirstResponder();

  const EditorTexts texts = textsOf(updateType_);
  titleLabel_->setText(texts.title);
  setTitle(texts.title);
  const std::string current = currentValue(updateType_);
  // The current value shows only as the placeholder, in red, and the field itself starts empty;
  // with no current value the hint shows instead.
  ui::AttributedString placeholder(current.empty() ? texts.emptyPlaceholder : current);
  placeholder.addColor(ui::Color::red(), ui::TextRange{0, placeholder.length()});
  nameTextField_->setAttributedPlaceholder(placeholder);
  suggestLabel_->setText("好名字可以让你的朋友更加容易记住你");
  // The advice on names shows only for the nickname.
  suggestLabel_->setHidden(updateType_ != kNickname);
  charNumber_->setHidden(!isLimited());
  deleteButton_->setHidden(!isLimited());
  // The field starts empty, so the counter starts at the full kMaxLength.
  showCount(0);
  setupNavigationBar();
}

void ORVOChangeNameViewController::setupNavigationBar() {
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  auto save = ui::BarButtonItem::withTitle(
      "保存", ui::whileAlive(this, ui::keepAlive, [this] { clickToSave(); }));
  save->setTintColor(ui::Color::whiteColor());
  navigationItem()->setRightBarButtonItem(save);
}

void ORVOChangeNameViewController::backClick() {
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

void ORVOChangeNameViewController::showCount(std::size_t length) {
  // Clamped at zero, so a length over the limit shows 0 rather than wrapping around.
  const std::size_t left = length >= kMaxLength ? 0 : kMaxLength - length;
  charNumber_->setText(std::to_string(left));
}

void ORVOChangeNameViewController::textFieldDidChangeName() {
  if (!isLimited()) return;
  const std::string text = nameTextField_->text();
  // Within the limit only the counter changes.
  if (ui::utf16Length(text) <= kMaxLength) {
    showCount(ui::utf16Length(text));
    return;
  }
  // Over the limit, for example after a long paste, the field keeps only whole characters within
  // it, the counter shows what is left and a notice states the limit.
  const std::string kept = prefixOfWholeCharacters(text, kMaxLength);
  nameTextField_->setText(kept);
  showCount(ui::utf16Length(kept));
  ProgressIndicator::showMessage("最多输入 " + std::to_string(kMaxLength) + " 个字符", view());
}

void ORVOChangeNameViewController::deleteText() {
  nameTextField_->setText("");
  showCount(0);
}

void ORVOChangeNameViewController::clickToSave() {
  std::string text = nameTextField_->text();
  // Cut again at save, so a text over the limit is never sent.
  if (isLimited()) text = prefixOfWholeCharacters(text, kMaxLength);
  services::Im::client().updateMyInfo(
      changeOf(updateType_, text),
      ui::whileAlive(this, ui::keepAlive,
                     [this](const std::optional<services::ChatUser>&,
                            const std::optional<services::ImError>& error) {
                       if (error) {
                         // The failure is logged and the editor stays with its text, so saving can
                         // be tried again.
                         sys::Log::write("updating the own record failed: " + error->description);
                         ProgressIndicator::showMessage("修改失败", view());
                         return;
                       }
                       auto navigation = navigationController();
                       // Shown on the stack's view, so it outlasts the editor.
                       ProgressIndicator::showMessage("修改成功",
                                                      navigation ? navigation->view() : nullptr);
                       // Without a navigation controller the success notice has no view given and
                       // the editor stays.
                       if (navigation) navigation->popViewController(true);
                     }));
}

}  // namespace haldren
