/*
 * Builds and fills the row that shows one moment. build() creates every subview once, from the
 * constructor. setCircleModel only stores the moment and asks for layout. layoutSubviews places
 * the frames from the cell's width and the moment's wrapped text, then calls bind(), which writes
 * the texts. heightForMoment measures the text at the same width minus 20 as the text label's
 * frame, so the height the table asks for matches the laid-out content.
 */
#include "circle/CircleCell.h"

#include "projects/ProjectText.h"

#include "circle/CircleSupport.h"
#include "platform/ui/controllers/Storyboard.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/text/TextMeasurer.h"
#include "shell/utilities/AvatarAddress.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {

constexpr const char* kRoundFont = "迷你简细圆";
const ui::Color kFigureColor = ui::Color::rgb(0.99, 0.17, 0.03);

// Every label of the cell starts here: a fresh label with only its font set, leaving colour and
// alignment to the caller.
std::shared_ptr<ui::Label> makeLabel(const ui::Font& font) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(font);
  return label;
}

}  // namespace

CircleCell::CircleCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  build();
}

void CircleCell::registerNib() {
  // The registered maker builds a cell with the default style and kIdentifier, so the same build()
  // runs as for a cell made in code.
  ui::Nib::registerView(kIdentifier, [] { return std::make_shared<CircleCell>(); });
}

void CircleCell::build() {
  const auto& content = contentView();
  // The avatar is a 40-point square with a corner radius of half its side, which clips it to a
  // circle; the placeholder shows until the loader in bind() delivers.
  userImage_ = std::make_shared<ZoomImageView>(ui::Rect(10, 10, 40, 40));
  userImage_->setCornerRadius(20);
  userImage_->setClipsToBounds(true);
  userImage_->setImage(ui::Image::named(kPlaceholder));
  content->addSubview(userImage_);

  nickNameBtn_ = std::make_shared<ui::Button>();
  nickNameBtn_->setTitleColor(ui::Color::rgb255(37, 123, 255));
  nickNameBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  nickNameBtn_->addTarget(this, &CircleCell::nickNameAction, ui::ControlEvent::TouchUpInside);
  content->addSubview(nickNameBtn_);

  createLabel_ = makeLabel(ui::Font::named(kRoundFont, 13));
  createLabel_->setTextColor(ui::Color::gray());
  content->addSubview(createLabel_);

  deleteBtn_ = std::make_shared<ui::Button>();
  deleteBtn_->setTitle("删除");
  deleteBtn_->setTitleColor(ui::Color::gray());
  deleteBtn_->setHidden(true);
  deleteBtn_->addTarget(this, &CircleCell::deleteAction, ui::ControlEvent::TouchUpInside);
  content->addSubview(deleteBtn_);

  userSendLabel_ = makeLabel(ui::Font::named(kRoundFont, 14));
  // Zero lines lets the moment's text wrap to whatever height layoutSubviews gives its frame.
  userSendLabel_->setNumberOfLines(0);
  userSendLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
  content->addSubview(userSendLabel_);

  whatLabel_ = makeLabel(ui::Font::named(kRoundFont, 13));
  content->addSubview(whatLabel_);
  projectTypeLabel_ = makeLabel(ui::Font::named(kRoundFont, 14));
  projectTypeLabel_->setTextAlignment(ui::TextAlignment::Right);
  content->addSubview(projectTypeLabel_);

  // Slots 0 to 2 are the figures (17-point round font in kFigureColor) and slots 3 to 5 their
  // titles (13-point system font); layout and bind both rely on this split at 3.
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const bool figure = i < 3;
    labels_[i] = makeLabel(figure ? ui::Font::named(kRoundFont, 17) : ui::Font::system(13));
    labels_[i]->setTextAlignment(ui::TextAlignment::Center);
    if (figure) labels_[i]->setTextColor(kFigureColor);
    content->addSubview(labels_[i]);
  }
}

void CircleCell::setCircleModel(std::shared_ptr<CircleModel> model) {
  circleModel_ = std::move(model);
  setNeedsLayout();
}

double CircleCell::heightForText(const std::string& text, double width) {
  // An empty text skips the measurer and adds no height, so a moment without text is exactly
  // kBaseHeight tall.
  if (text.empty()) return 0;
  return ui::TextMeasurer::boundingBox(text, ui::Font::system(14), width,
                                       ui::LineBreakMode::WordWrap)
      .height;
}

double CircleCell::heightForMoment(const CircleModel& moment, double width) {
  // The 20 taken off matches the text label's 10-point margins on both sides in layoutSubviews.
  return kBaseHeight + heightForText(CircleSupport::decoded(moment.content()), width - 20);
}

std::string CircleCell::productLineText(long long projectType) {
  return projecttext::productLineName(projectType).value_or("");
}

void CircleCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double W = bounds().width();
  // With no moment yet, the text counts as empty, so the frames are still laid out at zero text
  // height.
  const std::string text = circleModel_ ? CircleSupport::decoded(circleModel_->content()) : "";
  const double textHeight = heightForText(text, W - 20);

  nickNameBtn_->setFrame(ui::Rect(60, 10, W - 130, 20));
  createLabel_->setFrame(ui::Rect(60, 32, W - 130, 18));
  deleteBtn_->setFrame(ui::Rect(W - 60, 10, 50, 25));
  userSendLabel_->setFrame(ui::Rect(10, 60, W - 20, textHeight));
  // Everything below the text hangs from y, 8 points under the text's bottom. For a 34-point text,
  // y = 102, the figures sit at 132 and their titles at 162.
  const double y = 60 + textHeight + 8;
  whatLabel_->setFrame(ui::Rect(10, y, W - 130, 21));
  projectTypeLabel_->setFrame(ui::Rect(W - 110, y, 100, 21));
  // Three equal columns across the inner width. For W = 320 each is 100 wide, at x = 10, 110 and
  // 210; i % 3 puts title i + 3 under figure i.
  const double column = (W - 20) / 3;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const double x = 10 + column * static_cast<double>(i % 3);
    labels_[i]->setFrame(i < 3 ? ui::Rect(x, y + 30, column, 25) : ui::Rect(x, y + 60, column, 21));
  }
  // Binding here rather than in setCircleModel writes the texts only after the frames fit them.
  bind();
}

void CircleCell::bind() {
  if (!circleModel_) return;
  const CircleModel& moment = *circleModel_;

  // Layout passes come often; the picture is asked for once per address.
  const std::string url = avatarAddress(moment.headImg());
  // avatarURL_ starts empty, so the first binding always asks; a reused cell given a moment with
  // another address asks again.
  if (avatarURL_ != url) {
    avatarURL_ = url;
    ui::ImageLoader::shared().setImage(*userImage_, url, kPlaceholder);
  }
  nickNameBtn_->setTitle(shownText(moment.userName()));
  createLabel_->setText(shownText(moment.shareTime()));
  userSendLabel_->setText(CircleSupport::decoded(moment.content()));
  whatLabel_->setText(CircleSupport::decoded(moment.title()));
  // The pointer arrays pair each figure with its title, so one loop fills slots i and i + 3.
  const sys::Value* values[] = {&moment.value1(), &moment.value2(), &moment.value3()};
  const sys::Value* keys[] = {&moment.key1(), &moment.key2(), &moment.key3()};
  for (std::size_t i = 0; i < 3; ++i) {
    labels_[i]->setText(CircleSupport::decoded(*values[i]));
    // A title of no kind shown (null, a list ...) reads "-" as a missing one.
    const bool shown = keys[i]->is_string() || keys[i]->is_number();
    labels_[i + 3]->setText(shown ? CircleSupport::decoded(*keys[i]) : "-");
  }
  projectTypeLabel_->setText(productLineText(sys::integerValue(moment.projectType())));
  // The button shows only when the author's id matches the stored login id; a null author id or no
  // login keeps it hidden.
  deleteBtn_->setHidden(!CircleSupport::isOwnUserId(moment.userId()));
}

void CircleCell::nickNameAction() {
  if (!circleModel_) return;
  // The cell is the starting view, so the push uses the navigation stack of the screen that holds
  // the cell.
  CircleSupport::openMember(*this, circleModel_->userId());
}

void CircleCell::deleteAction() {
  // Nothing happens before a moment is set or when no handler is set; the handler receives the
  // same shared pointer the cell holds.
  if (circleModel_ && deleteHandler_) deleteHandler_(circleModel_);
}

}  // namespace haldren
