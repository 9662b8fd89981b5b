/*
 * Builds a member header's subviews once, in the constructor, with empty texts and the placeholder
 * avatar; the record set later is written into them at each layout pass. setRecord() ignores the
 * same pointer and otherwise only marks the view for layout, so the labels change at the next
 * pass. maskedName() counts UTF-8 characters rather than bytes.
 */
#include "circle/MemberHeaderView.h"

#include "circle/CircleSupport.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/text/Text.h"
#include "shell/utilities/AvatarAddress.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {
constexpr const char* kPlaceholder = "默认头像50px.png";

// Adds a black system-font label to parent and returns it; the calls that keep no pointer make
// fixed captions.
std::shared_ptr<ui::Label> addLabel(ui::View& parent, const ui::Rect& frame, double size = 14,
                                    const std::string& text = {}) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setFont(ui::Font::system(size));
  l->setTextColor(ui::Color::black());
  l->setText(text);
  parent.addSubview(l);
  return l;
}
}  // namespace

MemberHeaderView::MemberHeaderView(const ui::Rect& frame, std::string missingRealName)
    : ui::View(frame), missingRealName_(std::move(missingRealName)) {
  const double width = frame.width();
  userPhoto_ = std::make_shared<ZoomImageView>(ui::Rect(8, 8, 53, 53));
  userPhoto_->setImage(ui::Image::named(kPlaceholder));
  addSubview(userPhoto_);
  nickNameLabel_ = addLabel(*this, {70, 8, width - 150, 25}, 17);
  realNameLabel_ = addLabel(*this, {70, 36, width - 150, 25}, 15);
  addLabel(*this, {8, 68, 72, 20}, 14, "注册时间：");
  timeLabel_ = addLabel(*this, {80, 68, 100, 20});
  addLabel(*this, {width / 2 + 20, 68, 86, 20}, 14, "成功借款数：");
  // Empty, like the other texts, until the member's record says how many.
  loanNumberLabel_ = addLabel(*this, {width / 2 + 106, 68, width / 2 - 114, 20}, 14);
  auto line = std::make_shared<ui::ImageView>(ui::Rect(0, 93, width, 1));
  line->setImage(ui::Image::named("u13_line.png"));
  addSubview(line);
}

void MemberHeaderView::setRecord(std::shared_ptr<PZBaseModel> record) {
  if (record == record_) return;
  record_ = std::move(record);
  setNeedsLayout();
}

std::string MemberHeaderView::maskedName(const std::string& name) {
  // Whole characters: the first one shows, each further one is an asterisk.
  std::size_t first = 0;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, and first ends as
    // the byte offset of the second character. Example "张三丰": nine bytes with characters starting
    // at 0, 3 and 6, so first is 3, characters is 3, and the result is "张" plus two asterisks.
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (++characters == 2) first = i;
  }
  // Empty text and a single character come back unchanged.
  if (characters < 2) return name;
  return name.substr(0, first) + std::string(characters - 1, '*');
}

void MemberHeaderView::layoutSubviews() {
  ui::View::layoutSubviews();
  if (!record_) return;
  const std::string avatar = avatarAddress(record_->headImg());
  if (avatar.empty()) {
    userPhoto_->setImage(ui::Image::named(kPlaceholder));
  } else if (ui::ImageLoader::shared().pendingURL(*userPhoto_) != avatar) {
    ui::ImageLoader::shared().setImage(*userPhoto_, avatar, kPlaceholder);
  }
  const sys::Value& time = record_->registerTime();
  if (time.is_string()) {
    const std::string& text = time.get_ref<const std::string&>();
    // utf8Offset turns ten characters into a byte offset, so the date is never cut inside a
    // multibyte character.
    timeLabel_->setText(text.substr(0, ui::utf8Offset(text, 10)));
  } else {
    timeLabel_->setText("");
  }
  nickNameLabel_->setText(CircleSupport::decoded(record_->userName()));
  const std::string realName = CircleSupport::decoded(record_->realName());
  // A null realName shows the constructor's text ("-" for MineView); any other value, even empty,
  // is decoded and masked.
  realNameLabel_->setText(record_->realName().is_null() ? missingRealName_ : maskedName(realName));
  const sys::Value& loans = record_->historyProject();
  // When shownFigure gives no text, the label shows "0".
  loanNumberLabel_->setText(shownFigure(loans).value_or("0"));
}

}  // namespace haldren
