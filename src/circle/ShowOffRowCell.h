#pragma once
// What the show-off rows share: a project with its product line and name,
// `Figures` figures with their titles chosen by `FiguresOf` (one of the
// ShowOffFigures choices), and a publish button that opens the moment
// composer with exactly the texts the row shows, the row's type and the
// project.
//
// Every binding writes every label; a row without a type shows "-" and hides
// its publish button, so nothing is ever published with another row's
// figures. The composer takes three figures and titles: a row with fewer
// sends the rest empty.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "circle/CircleCell.h"
#include "circle/CircleSupport.h"
#include "circle/PublishingButton.h"
#include "circle/ShowViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

template <std::size_t Figures, auto FiguresOf>
class ShowOffRowCell : public ui::TableViewCell {
  static_assert(Figures >= 1 && Figures <= 3, "the composer takes up to three figures");

 public:
  // Where a row puts its figures: columns of `columnWidth` from `left`,
  // the figures' line at `figureY`, their titles' at `titleY`.
  struct Layout {
    double width;  // the row's width
    double left;
    double columnWidth;
    double figureY;
    double titleY;
  };

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  // Bound at the next layout pass.
  void setBaseModel(std::shared_ptr<PZBaseModel> model) {
    baseModel_ = std::move(model);
    setNeedsLayout();
  }
  const std::optional<int>& type() const { return type_; }

  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    bind();
  }
  // The publish button: presents the composer over the owning screen.
  void publishingBtnAction() {
    if (!baseModel_ || !type_) return;
    auto composer = std::make_shared<ShowViewController>();
    composer->setBaseModel(baseModel_);
    std::array<std::string, 3> values, keys;
    for (std::size_t i = 0; i < Figures; ++i) {
      values[i] = labels_[i]->text();
      keys[i] = labels_[Figures + i]->text();
    }
    composer->setValue1(values[0]);
    composer->setValue2(values[1]);
    composer->setValue3(values[2]);
    composer->setKey1(keys[0]);
    composer->setKey2(keys[1]);
    composer->setKey3(keys[2]);
    composer->setType(*type_);
    ShowViewController::presentOver(*this, composer, dimmedComposer_);
  }

  const std::shared_ptr<ui::Label>& projectTypeLabel() const { return projectTypeLabel_; }
  const std::shared_ptr<ui::Label>& whatLabel() const { return whatLabel_; }
  // The figures, then their titles (1-based).
  const std::shared_ptr<ui::Label>& label(int number) const { return labels_.at(number - 1); }
  const std::shared_ptr<PublishingButton>& pubButton() const { return pubButton_; }

 protected:
  ShowOffRowCell(ui::TableViewCellStyle style, std::string reuseIdentifier, const Layout& layout,
                 bool dimmedComposer)
      : ui::TableViewCell(style, std::move(reuseIdentifier)), dimmedComposer_(dimmedComposer) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto& content = contentView();
    projectTypeLabel_ = std::make_shared<ui::Label>(ui::Rect(layout.width - 110, 8, 89, 21));
    projectTypeLabel_->setFont(ui::Font::system(14));
    content->addSubview(projectTypeLabel_);
    whatLabel_ = std::make_shared<ui::Label>(ui::Rect(8, 8, 140, 21));
    whatLabel_->setFont(ui::Font::system(13));
    content->addSubview(whatLabel_);

    for (std::size_t i = 0; i < labels_.size(); ++i) {
      const bool figure = i < Figures;
      const double x = layout.left + layout.columnWidth * static_cast<double>(i % Figures);
      labels_[i] = std::make_shared<ui::Label>(
          ui::Rect(x, figure ? layout.figureY : layout.titleY, layout.columnWidth, 21));
      labels_[i]->setFont(ui::Font::system(figure ? 15 : 13));
      labels_[i]->setTextColor(figure ? ui::Color::red() : ui::Color::black());
      labels_[i]->setTextAlignment(ui::TextAlignment::Center);
      content->addSubview(labels_[i]);
    }

    pubButton_ = std::make_shared<PublishingButton>(ui::Rect(layout.width - 45, 33, 30, 30));
    pubButton_->setImage(ui::Image::named("发嘚瑟.png"));
    pubButton_->addTarget(this, &ShowOffRowCell::publishingBtnAction,
                          ui::ControlEvent::TouchUpInside);
    content->addSubview(pubButton_);
  }

 private:
  void bind() {
    if (!baseModel_) return;
    projectTypeLabel_->setText(
        CircleCell::productLineText(sys::intValue(baseModel_->projectType())));
    whatLabel_->setText(CircleSupport::decoded(baseModel_->projectName()));
    const auto row = FiguresOf(*baseModel_);
    type_ = row.type;
    for (std::size_t i = 0; i < Figures; ++i) {
      labels_[i]->setText(row.values[i]);
      labels_[Figures + i]->setText(row.keys[i]);
    }
    pubButton_->setHidden(!type_);
  }

  bool dimmedComposer_;
  std::shared_ptr<ui::Label> projectTypeLabel_;
  std::shared_ptr<ui::Label> whatLabel_;
  std::array<std::shared_ptr<ui::Label>, 2 * Figures> labels_;
  std::shared_ptr<PublishingButton> pubButton_;
  std::optional<int> type_;
  std::shared_ptr<PZBaseModel> baseModel_;
};

}  // namespace haldren
