#include "circle/OtherTypeCell.h"

#include "circle/CircleCell.h"
#include "circle/CircleSupport.h"
#include "circle/ShowOffFigures.h"
#include "circle/ShowViewController.h"
#include "platform/ui/Screen.h"

namespace haldren {

OtherTypeCell::OtherTypeCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const double W = ui::Screen::main().bounds().width();
  const auto& content = contentView();

  projectTypeLabel_ = std::make_shared<ui::Label>(ui::Rect(W - 110, 8, 89, 21));
  projectTypeLabel_->setFont(ui::Font::system(14));
  content->addSubview(projectTypeLabel_);
  whatLabel_ = std::make_shared<ui::Label>(ui::Rect(8, 8, 140, 21));
  whatLabel_->setFont(ui::Font::system(13));
  content->addSubview(whatLabel_);

  const double c = (W - 48) / 4;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const bool figure = i < 3;
    const double x = 24 + c * static_cast<double>(i % 3);
    labels_[i] = std::make_shared<ui::Label>(ui::Rect(x, figure ? 37 : 66, c, 21));
    labels_[i]->setFont(ui::Font::system(figure ? 15 : 13));
    labels_[i]->setTextColor(figure ? ui::Color::red() : ui::Color::black());
    labels_[i]->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(labels_[i]);
  }

  pubButton_ = std::make_shared<PublishingButton>(ui::Rect(W - 45, 33, 30, 30));
  pubButton_->setImage(ui::Image::named("发嘚瑟.png"));
  pubButton_->setCornerRadius(1);
  pubButton_->setBorderWidth(1);
  pubButton_->setBorderColor(ui::Color::whiteColor());
  pubButton_->setClipsToBounds(true);
  pubButton_->addTarget(this, &OtherTypeCell::publishingBtnAction, ui::ControlEvent::TouchUpInside);
  content->addSubview(pubButton_);
}

void OtherTypeCell::setBaseModel(std::shared_ptr<PZBaseModel> model) {
  baseModel_ = std::move(model);
  setNeedsLayout();
}

void OtherTypeCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  bind();
}

void OtherTypeCell::bind() {
  if (!baseModel_) return;
  projectTypeLabel_->setText(CircleCell::productLineText(sys::intValue(baseModel_->projectType())));
  whatLabel_->setText(CircleSupport::decoded(baseModel_->projectName()));
  const ShowOffFigures::Row row = ShowOffFigures::forProject(*baseModel_);
  type_ = row.type;
  for (std::size_t i = 0; i < 3; ++i) {
    labels_[i]->setText(row.values[i]);
    labels_[i + 3]->setText(row.keys[i]);
  }
  pubButton_->setHidden(!type_);
}

void OtherTypeCell::publishingBtnAction() {
  if (!baseModel_ || !type_) return;
  auto composer = std::make_shared<ShowViewController>();
  composer->setBaseModel(baseModel_);
  composer->setKey1(labels_[3]->text());
  composer->setKey2(labels_[4]->text());
  composer->setKey3(labels_[5]->text());
  composer->setValue1(labels_[0]->text());
  composer->setValue2(labels_[1]->text());
  composer->setValue3(labels_[2]->text());
  composer->setType(*type_);
  ShowViewController::presentOver(*this, composer, true);
}

}  // namespace haldren
