/*
 * Builds the project rows and the empty-list pager, plus shared helpers for the figure font, the
 * link blue and opening a member profile. Each cell creates its labels once in its constructor and
 * fills them from its model in layoutSubviews. FollowCell and FinancingCell build on
 * FriendProjectCell, which owns the member line, the collateral sentence and a bordered box. The
 * subclasses add their figure labels into that box through boxLabel, then call fillCommon from
 * their own layout pass with the product line's name. All three cells show the raise the same way,
 * through projecttext::raiseRatio and a ProgressView.
 */
#include "projects/ProjectCells.h"

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

using haldren::projecttext::format;

namespace {

// The collateral sentence of the friends' rows; the figure and the ten
// characters after it ("万高端理财产品作抵押") are blue.
constexpr const char* kPledgeSentence = "以%d万高端理财产品作抵押，发起了%s项目";
constexpr std::size_t kPledgeHighlightTail = 10;

// The product line as the collateral sentence names it ("发起了转让项目").
std::optional<std::string> sentenceName(long long line) {
  if (line == 2) return "转让";
  return projecttext::productLineName(line);
}

// (applyAmount + marginAmount) div 10000, both as whole numbers.
long long pledgeTenThousands(const PZBaseModel& model) {
  // Integer division truncates: 480000 applied plus 25000 margin gives 50.
  return (sys::integerValue(model.applyAmount()) + sys::integerValue(model.marginAmount())) / 10000;
}

}  // namespace

ui::Font figureFont(double size) {
  return ui::Font::named("迷你简细圆", size);
}

ui::Color linkBlue() {
  return ui::Color::rgb(0.2, 0.5961, 0.9922);
}

void openProfile(const ui::View& view, const sys::Value& userId) {
  auto screen = view.viewController();
  auto navigation = screen ? screen->navigationController() : nullptr;
  // When no hosting screen sits in a navigation stack, the tap does nothing.
  if (!navigation) return;
  sys::Value properties = sys::Value::object();
  // The profile screen receives the member id under shareId.
  properties["shareId"] = userId;
  auto profile = ScreenRegistry::create("ProfileViewController", properties);
  // A missing registration is logged and the tap is ignored.
  if (!profile) {
    sys::Log::write("no screen registered for ProfileViewController");
    return;
  }
  profile->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(profile, true);
}

// ---------------------------------------------------------------------------
// SquareCell

SquareCell::SquareCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double W = ui::Screen::main().bounds().width();
  // The width, less 8 points on each side, splits into four equal columns. A width of 320 gives t
  // = 76, with columns at x 8, 84, 160 and 236.
  const double t = (W - 16) / 4;
  auto& content = *contentView();

  projectNameLabel_ =
      projectstyle::label({8, 8, 2 * W / 3, 20}, figureFont(16), ui::Color::black());
  // Placeholder text, replaced at the first layout pass that has a model.
  projectNameLabel_->setText("什么什么项目一号");
  content.addSubview(projectNameLabel_);
  projectTypeLabel_ =
      projectstyle::label({2 * W / 3, 8, W / 3, 21}, figureFont(17), ui::Color::black());
  projectTypeLabel_->setText("项目类型");
  content.addSubview(projectTypeLabel_);

  const ui::Color figureColors[] = {ui::Color::red(), ui::Color::red(), ui::Color::black(),
                                    ui::Color::black()};
  std::shared_ptr<ui::Label>* figures[] = {&yearRateLabel_, &shareRateLabel_, &projectPeriodLabel_,
                                           &applyAmountLabel_};
  const char* captions[] = {"年收益率", "收益分红", "融资期限", "融资金额"};
  for (int k = 0; k < 4; ++k) {
    *figures[k] = projectstyle::label({8 + k * t, 37, t, 20.5}, figureFont(17), figureColors[k],
                                      ui::TextAlignment::Center);
    content.addSubview(*figures[k]);
    auto caption = projectstyle::label({8 + k * t, 62, t, 16}, ui::Font::system(13),
                                       ui::Color::gray(), ui::TextAlignment::Center);
    caption->setText(captions[k]);
    content.addSubview(caption);
  }

  progressView_ = std::make_shared<ProgressView>(ui::Rect(17, 84, (W - 17) * 0.65, 11));
  content.addSubview(progressView_);
  percentLabel_ = projectstyle::label({(W - 17) * 0.7 + 17, 79, (W - 17) * 0.3 - 17, 21},
                                      figureFont(13), ui::Color::darkGray());
  content.addSubview(percentLabel_);

  auto pledgeCaption = projectstyle::label({8, 97, 48, 21}, figureFont(14), ui::Color::darkGray());
  pledgeCaption->setText("质押物:");
  content.addSubview(pledgeCaption);
  pledgeLabel_ = projectstyle::label({56, 97, 228, 21}, figureFont(14), ui::Color::darkGray());
  content.addSubview(pledgeLabel_);
}

void SquareCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // With no model, the labels keep whatever they already show.
  if (!squareModel_) return;
  const PZBaseModel& model = *squareModel_;

  // A ratio of 0.25 reads 剩余75.00% with a quarter bar. A ratio of 1 or more reads 全部完成 with a full
  // bar.
  if (auto ratio = projecttext::raiseRatio(model.actualAmount(), model.applyAmount())) {
    if (*ratio >= 1) {
      percentLabel_->setText("全部完成");
      progressView_->setPercent(1);
    } else {
      percentLabel_->setText(format("剩余%0.2f%%", static_cast<double>((1 - *ratio) * 100)));
      progressView_->setPercent(*ratio);
    }
  } else {
    // Nothing applied for: no share to show.
    percentLabel_->setText("");
    progressView_->setPercent(0);
  }

  const std::string name = shownText(model.projectName());
  projectNameLabel_->setText(name);
  projectNameLabel_->setFont(figureFont(projecttext::fittingFontSize(name, 16, 2, 2, 210)));

  projectTypeLabel_->setText(
      projecttext::productLineName(projecttext::lineOf(model.projectType())).value_or(""));
  yearRateLabel_->setText(
      format("%0.2f%%", static_cast<double>(sys::floatValue(model.yearRate()) * 100.0f)));
  shareRateLabel_->setText(
      format("%0.2f%%", static_cast<double>(sys::floatValue(model.shareRate()) * 100.0f)));
  projectPeriodLabel_->setText(shownFigure(model.projectPeriod(), "", "个月"));
  // The amount shows whole ten-thousands, truncated: 485000 shows 48万元.
  applyAmountLabel_->setText(format("%d万元", sys::intValue(model.applyAmount()) / 10000));
  pledgeLabel_->setText(format("%lld万高端理财产品作质押", pledgeTenThousands(model)));
}

// ---------------------------------------------------------------------------
// FriendProjectCell

FriendProjectCell::FriendProjectCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double W = ui::Screen::main().bounds().width();
  auto& content = *contentView();

  userPhoto_ = std::make_shared<ZoomImageView>(ui::Rect(8, 8, 42, 42));
  userPhoto_->setImage(ui::Image::named(projectstyle::kAvatarPlaceholder));
  content.addSubview(userPhoto_);

  nickNameBtn_ = std::make_shared<ui::Button>(ui::Rect(58, 8, 131, 30));
  nickNameBtn_->titleLabel()->setFont(ui::Font::system(17));
  nickNameBtn_->setTitleColor(linkBlue());
  nickNameBtn_->addTarget(this, &FriendProjectCell::nickNameAction,
                          ui::ControlEvent::TouchUpInside);
  content.addSubview(nickNameBtn_);

  createTime_ = projectstyle::label({59, 29, 227, 21}, figureFont(15), ui::Color::black());
  content.addSubview(createTime_);
  pledgeLabel_ = projectstyle::label({8, 53, W - 16, 21}, figureFont(15), ui::Color::black());
  content.addSubview(pledgeLabel_);

  // Views inside the box use coordinates relative to the box. The box is created here, before any
  // boxLabel call.
  box_ = std::make_shared<ui::View>(ui::Rect(8, 76, W - 16, 128.5));
  box_->setBackgroundColor(ui::Color::whiteColor());
  box_->setBorderWidth(1);
  box_->setBorderColor(ui::Color::lightGray());
  box_->setClipsToBounds(true);
  content.addSubview(box_);

  projectName_ = boxLabel({10, 10, 271, 21}, figureFont(13), ui::Color::black());
  progressView_ = std::make_shared<ProgressView>(ui::Rect(17, 96, (W - 34) * 0.6, 11));
  box_->addSubview(progressView_);
  percentLabel_ =
      boxLabel({(W - 34) * 0.7, 91, (W - 34) * 0.3, 21}, figureFont(13), ui::Color::black());
}

std::shared_ptr<ui::Label> FriendProjectCell::boxLabel(const ui::Rect& frame, const ui::Font& font,
                                                       const ui::Color& color) {
  auto label = projectstyle::label(frame, font, color);
  // Every box label goes into box_, so box_ must exist first. The subclass constructors run after
  // this constructor has created it.
  box_->addSubview(label);
  return label;
}

void FriendProjectCell::fillCommon(const std::string& lineName) {
  // This dereferences model_ directly, so both callers check model_ before calling.
  const PZBaseModel& model = *model_;
  const std::string avatar = avatarAddress(model.headImg());
  // The image is requested only when the address changes, not at every layout pass.
  if (avatar != shownAvatar_) {
    shownAvatar_ = avatar;
    ui::ImageLoader::shared().setImage(*userPhoto_, avatar, projectstyle::kAvatarPlaceholder);
  }
  createTime_->setText(shownText(model.projectBeginTime()));
  nickNameBtn_->setTitle(shownText(model.userName()));

  const long long figure = pledgeTenThousands(model);
  const std::string sentence = format(kPledgeSentence, static_cast<int>(figure), lineName.c_str());
  ui::AttributedString text(sentence, {ui::Color::black(), std::nullopt});
  const std::size_t digits = projecttext::length(std::to_string(static_cast<int>(figure)));
  // The blue run starts after the sentence's first character and covers the figure plus the ten
  // characters after it. For example, a figure of 50 has 2 digits, giving the range {1, 12}.
  text.addColor(linkBlue(), {1, digits + kPledgeHighlightTail});
  pledgeLabel_->setAttributedText(text);
  const double width =
      bounds().width() > 0 ? bounds().width() : ui::Screen::main().bounds().width();
  pledgeLabel_->setFont(figureFont(projecttext::fittingFontSize(sentence, 15, 1, 1, width - 15)));

  projectName_->setText(shownText(model.projectName()));

  if (auto ratio = projecttext::raiseRatio(model.actualAmount(), model.applyAmount())) {
    if (*ratio >= 1) {
      percentLabel_->setText("全部完成");
      progressView_->setPercent(1);
    } else {
      // Unlike SquareCell, the remainder shows one decimal here: a ratio of 0.25 reads 剩余75.0%.
      percentLabel_->setText(format("剩余%0.1f%%", static_cast<double>((1 - *ratio) * 100)));
      progressView_->setPercent(*ratio);
    }
  } else {
    percentLabel_->setText("");
    progressView_->setPercent(0);
  }
}

void FriendProjectCell::nickNameAction() {
  // A tap on a cell with no model does nothing.
  if (model_) openProfile(*this, model_->userId());
}

// ---------------------------------------------------------------------------
// FollowCell

FollowCell::FollowCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : FriendProjectCell(style, std::move(reuseIdentifier)) {
  const double W = ui::Screen::main().bounds().width();
  // The box holds three columns. A width of 320 gives X = 84, with columns at box x 26, 110 and
  // 194.
  const double X = (W - 68) / 3;
  std::shared_ptr<ui::Label>* figures[] = {&yearRate_, &projectPeriod_, &applyAmount_};
  const char* captions[] = {"年化利率", "融资期限", "融资金额"};
  for (int k = 0; k < 3; ++k) {
    *figures[k] = boxLabel({26 + k * X, 44, X, 21}, figureFont(17), ui::Color::black());
    auto caption = boxLabel({26 + k * X, 73, X, 21}, ui::Font::system(13), ui::Color::gray());
    caption->setText(captions[k]);
  }
}

void FollowCell::layoutSubviews() {
  FriendProjectCell::layoutSubviews();
  if (!model_) return;
  const PZBaseModel& model = *model_;
  // The product line's own name: a transfer or Sarvok project is not
  // described as a Dalmero one.
  fillCommon(sentenceName(projecttext::lineOf(model.projectType())).value_or("Dalmero"));
  yearRate_->setText(
      format("%0.2f%%", static_cast<double>(sys::floatValue(model.yearRate()) * 100.0f)));
  projectPeriod_->setText(shownFigure(model.projectPeriod(), "", "个月"));
  applyAmount_->setText(format("%d万元", sys::intValue(model.applyAmount()) / 10000));
}

// ---------------------------------------------------------------------------
// FinancingCell

FinancingCell::FinancingCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : FriendProjectCell(style, std::move(reuseIdentifier)) {
  const double W = ui::Screen::main().bounds().width();
  // The box holds four columns. A width of 320 gives 67.5 points each, starting at box x 17, and
  // the two rate figures are red.
  const double column = (W - 50) / 4;
  std::shared_ptr<ui::Label>* figures[] = {&yearRate_, &shareRate_, &projectPeriod_, &applyAmount_};
  for (int k = 0; k < 4; ++k) {
    *figures[k] = boxLabel({17 + k * column, 46, column, 21}, figureFont(17),
                           k < 2 ? ui::Color::red() : ui::Color::black());
  }
  // The first two captions depend on the product line and are set in layoutSubviews. The last two
  // captions are fixed.
  label1_ = boxLabel({17, 68, column, 21}, ui::Font::system(13), ui::Color::gray());
  label2_ = boxLabel({17 + column, 68, column, 21}, ui::Font::system(13), ui::Color::gray());
  boxLabel({17 + 2 * column, 68, column, 21}, ui::Font::system(13), ui::Color::gray())
      ->setText("融资期限");
  boxLabel({17 + 3 * column, 68, column, 21}, ui::Font::system(13), ui::Color::gray())
      ->setText("融资金额");
}

void FinancingCell::layoutSubviews() {
  FriendProjectCell::layoutSubviews();
  if (!model_) return;
  const PZBaseModel& model = *model_;
  const long long line = projecttext::lineOf(model.projectType());
  // A rate as a whole percentage, cut (0.035 shows 3%).
  auto percent = [](const sys::Value& rate) {
    return format("%d%%", static_cast<int>(sys::floatValue(rate) * 100.0f));
  };
  std::string lineName;
  if (line == 1) {
    lineName = "Corvix";
    label1_->setText("年收益率");
    label2_->setText("收益分红");
    yearRate_->setText(percent(model.yearRate()));
    shareRate_->setText(percent(model.shareRate()));
  } else if (line == 3) {
    lineName = "Pellion";
    label1_->setText("收益分佣");
    label2_->setText("止损比例");
    yearRate_->setText(percent(model.shareRate()));
    shareRate_->setText(percent(model.shareReturnRate()));
  } else {
    // Not a row of this cell; a reused cell keeps nothing of its last row.
    lineName = sentenceName(line).value_or("");
    for (auto* label : {&label1_, &label2_, &yearRate_, &shareRate_}) (*label)->setText("");
  }
  // fillCommon runs after the branch because it needs the line name chosen there.
  fillCommon(lineName);
  projectPeriod_->setText(shownFigure(model.projectPeriod(), "", "个月"));
  applyAmount_->setText(format("%d万元", sys::intValue(model.applyAmount()) / 10000));
}

// ---------------------------------------------------------------------------
// NoDataScrollView

NoDataScrollView::NoDataScrollView(const ui::Rect& frame) : ui::ScrollView(frame) {
  const double W = ui::Screen::main().bounds().width();
  setPagingEnabled(true);
  setShowsHorizontalScrollIndicator(false);
  // The content is seven screen-wide pages with height 0, so it pages only sideways. Picture i
  // sits at x = i × W, and names count from 1, so i = 0 loads 滑动1.png.
  setContentSize({7 * W, 0});
  for (int i = 0; i < 7; ++i) {
    auto picture = std::make_shared<ui::ImageView>(ui::Rect(i * W, 0, W, frame.height()));
    picture->setImage(ui::Image::named(format("滑动%d.png", i + 1)));
    addSubview(picture);
  }
}

}  // namespace haldren
