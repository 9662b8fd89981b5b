#include "circle/PublishingCell.h"

#include "circle/CircleCell.h"
#include "circle/CircleSupport.h"
#include "circle/ShowOffFigures.h"
#include "circle/ShowViewController.h"
#include "platform/ui/Screen.h"

namespace haldren {

PublishingCell::PublishingCell(ui::TableViewCellStyle style, std::string reuseIdentifier,
                               double width)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const double w = width > 0 ? width : ui::Screen::main().bounds().width();
  const auto& content = contentView();

  projectTypeLabel_ = std::make_shared<ui::Label>(ui::Rect(w - 110, 8, 89, 21));
  projectTypeLabel_->setFont(ui::Font::system(14));
  content->addSubview(projectTypeLabel_);
  whatLabel_ = std::make_shared<ui::Label>(ui::Rect(8, 8, 140, 21));
  whatLabel_->setFont(ui::Font::system(13));
  content->addSubview(whatLabel_);

  const double c = (w - 86) / 3;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const bool figure = i < 2;
    const double x = 43 + c * static_cast<double>(i % 2);
    labels_[i] = std::make_shared<ui::Label>(ui::Rect(x, figure ? 36 : 62, c, 21));
    labels_[i]->setFont(ui::Font::system(figure ? 15 : 13));
    labels_[i]->setTextColor(figure ? ui::Color::red() : ui::Color::black());
    labels_[i]->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(labels_[i]);
  }

  pubButton_ = std::make_shared<PublishingButton>(ui::Rect(w - 45, 33, 30, 30));
  pubButton_->setImage(ui::Image::named("发嘚瑟.png"));
  pubButton_->addTarget(this, &PublishingCell::publishingBtnAction,
                        ui::ControlEvent::TouchUpInside);
  content->addSubview(pubButton_);
}

void PublishingCell::setBaseModel(std::shared_ptr<PZBaseModel> model) {
  baseModel_ = std::move(model);
  setNeedsLayout();
}

void PublishingCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  bind();
}

void PublishingCell::bind() {
  if (!baseModel_) return;
  projectTypeLabel_->setText(CircleCell::productLineText(sys::intValue(baseModel_->projectType())));
  whatLabel_->setText(CircleSupport::decoded(baseModel_->projectName()));
  const ShowOffFigures::SmallRow row = ShowOffFigures::forProjectSmall(*baseModel_);
  type_ = row.type;
  for (std::size_t i = 0; i < 2; ++i) {
    labels_[i]->setText(row.values[i]);
    labels_[i + 2]->setText(row.keys[i]);
  }
  pubButton_->setHidden(!type_);
}

void PublishingCell::publishingBtnAction() {
  if (!baseModel_ || !type_) return;
  auto composer = std::make_shared<ShowViewController>();
  composer->setBaseModel(baseModel_);
  composer->setValue1(labels_[0]->text());
  composer->setValue2(labels_[1]->text());
  composer->setValue3("");
  // The moment shows the titles of the figures it carries.
  composer->setKey1(labels_[2]->text());
  composer->setKey2(labels_[3]->text());
  composer->setKey3("");
  composer->setType(*type_);
  ShowViewController::presentOver(*this, composer, false);
}

}  // namespace haldren
