#pragma once
// The row of the show-off tabs: one of the member's projects with its
// product line, its name and three figures with their titles, chosen by the
// list it came from, its product line and its state (ShowOffFigures). The
// publish button opens the moment composer with exactly the texts the row
// shows, the row's type and the project.
//
// Every binding writes every label; a row without a type shows "-" and hides
// its publish button, so nothing is ever published with another row's
// figures.
#include <array>
#include <memory>
#include <optional>

#include "circle/PublishingButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "shell/PZBaseModel.h"

namespace haldren {

class OtherTypeCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "OtherTypeCell";
  static constexpr double kRowHeight = 93;

  explicit OtherTypeCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  // Bound at the next layout pass.
  void setBaseModel(std::shared_ptr<PZBaseModel> model);
  const std::optional<int>& type() const { return type_; }

  void layoutSubviews() override;
  // The publish button: presents the composer over the owning screen.
  void publishingBtnAction();

  const std::shared_ptr<ui::Label>& projectTypeLabel() const { return projectTypeLabel_; }
  const std::shared_ptr<ui::Label>& whatLabel() const { return whatLabel_; }
  // Figures 1 to 3 and titles 4 to 6 (1-based).
  const std::shared_ptr<ui::Label>& label(int number) const { return labels_.at(number - 1); }
  const std::shared_ptr<PublishingButton>& pubButton() const { return pubButton_; }

 private:
  void bind();

  std::shared_ptr<ui::Label> projectTypeLabel_;
  std::shared_ptr<ui::Label> whatLabel_;
  std::array<std::shared_ptr<ui::Label>, 6> labels_;
  std::shared_ptr<PublishingButton> pubButton_;
  std::optional<int> type_;
  std::shared_ptr<PZBaseModel> baseModel_;
};

}  // namespace haldren
