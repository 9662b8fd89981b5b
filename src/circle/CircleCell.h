#pragma once
// The row of one moment, in every moment list: who published it and when,
// the text, the project's product line and title, three figures with their
// titles. The nickname opens the author's pages (the own home page for the
// member's own moments, the profile for anyone else's); the delete button
// shows on the member's own moments only, and its tap goes to the host.
//
// The host sets `circleModel` when it configures the row; every layout pass
// binds it again, and every label is written on each binding, so a reused
// cell never shows the previous moment's texts. Made in code, or from the
// interface file "CircleCell" (registerNib).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "shell/models/CircleModel.h"
#include "shell/widgets/ZoomImageView.h"

namespace haldren {

class CircleCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "CircleCell";
  static constexpr const char* kPlaceholder = "默认头像50px.png";
  // Height of a moment without its text; the text adds its wrapped height.
  static constexpr double kBaseHeight = 164;
  using DeleteHandler = std::function<void(const std::shared_ptr<CircleModel>& moment)>;

  explicit CircleCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                      std::string reuseIdentifier = kIdentifier);
  // The interface file "CircleCell", for hosts that register it by name.
  static void registerNib();

  const std::shared_ptr<CircleModel>& circleModel() const { return circleModel_; }
  void setCircleModel(std::shared_ptr<CircleModel> model);

  // Runs with the moment shown when the delete button is tapped.
  void setDeleteHandler(DeleteHandler handler) { deleteHandler_ = std::move(handler); }

  // The text's height in the system font of 14 points, wrapped by words in
  // `width` (a missing or empty text is 0).
  static double heightForText(const std::string& text, double width);
  // The row height of a moment in a table of `width`.
  static double heightForMoment(const CircleModel& moment, double width);

  void layoutSubviews() override;
  void nickNameAction();
  void deleteAction();

  const std::shared_ptr<ZoomImageView>& userImage() const { return userImage_; }
  const std::shared_ptr<ui::Button>& nickNameBtn() const { return nickNameBtn_; }
  const std::shared_ptr<ui::Button>& deleteBtn() const { return deleteBtn_; }
  const std::shared_ptr<ui::Label>& createLabel() const { return createLabel_; }
  const std::shared_ptr<ui::Label>& userSendLabel() const { return userSendLabel_; }
  const std::shared_ptr<ui::Label>& projectTypeLabel() const { return projectTypeLabel_; }
  const std::shared_ptr<ui::Label>& whatLabel() const { return whatLabel_; }
  // Figures 1 to 3 and their titles 4 to 6 (1-based).
  const std::shared_ptr<ui::Label>& label(int number) const { return labels_.at(number - 1); }

  // "Corvix", "转让项目", ... for product lines 1 to 6; "" for any other.
  static std::string productLineText(long long projectType);

 private:
  void build();
  void bind();

  std::shared_ptr<CircleModel> circleModel_;
  DeleteHandler deleteHandler_;
  std::shared_ptr<ZoomImageView> userImage_;
  std::shared_ptr<ui::Button> nickNameBtn_;
  std::shared_ptr<ui::Button> deleteBtn_;
  std::shared_ptr<ui::Label> createLabel_;
  std::shared_ptr<ui::Label> userSendLabel_;
  std::shared_ptr<ui::Label> projectTypeLabel_;
  std::shared_ptr<ui::Label> whatLabel_;
  std::array<std::shared_ptr<ui::Label>, 6> labels_;
  std::optional<std::string> avatarURL_;  // the address last asked for
};

}  // namespace haldren
