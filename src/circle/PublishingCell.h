#pragma once
// A smaller show-off row: a project with two figures and their titles and a
// publish button that opens the moment composer (ShowOffFigures::
// forProjectSmall chooses them). No list of the client shows it; it is ready
// for one. Like the larger row it writes every label on every binding, shows
// "-" and no publish button for a project without a type, and publishes
// exactly what it shows: the two figures with their titles, and an empty
// third figure.
#include <array>
#include <memory>
#include <optional>

#include "circle/PublishingButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "shell/PZBaseModel.h"

namespace haldren {

class PublishingCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "PublishingCell";

  // Lays its views out for `width` (0: the screen's width).
  explicit PublishingCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                          std::string reuseIdentifier = kIdentifier, double width = 0);

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model);
  const std::optional<int>& type() const { return type_; }

  void layoutSubviews() override;
  void publishingBtnAction();

  const std::shared_ptr<ui::Label>& projectTypeLabel() const { return projectTypeLabel_; }
  const std::shared_ptr<ui::Label>& whatLabel() const { return whatLabel_; }
  // Figures 1 and 2, titles 3 and 4 (1-based).
  const std::shared_ptr<ui::Label>& label(int number) const { return labels_.at(number - 1); }
  const std::shared_ptr<PublishingButton>& pubButton() const { return pubButton_; }

 private:
  void bind();

  std::shared_ptr<ui::Label> projectTypeLabel_;
  std::shared_ptr<ui::Label> whatLabel_;
  std::array<std::shared_ptr<ui::Label>, 4> labels_;
  std::shared_ptr<PublishingButton> pubButton_;
  std::optional<int> type_;
  std::shared_ptr<PZBaseModel> baseModel_;
};

}  // namespace haldren
