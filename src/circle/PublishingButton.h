#pragma once
// The publish button of the show-off rows: a small picture button with a
// corner radius of 2 and a 1-point grey border. It can carry a project and
// three figures; the rows leave them empty and hand the composer what their
// labels show.
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class PublishingButton : public ui::Button {
 public:
  explicit PublishingButton(const ui::Rect& frame = {});
  void awakeFromNib() override;

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }
  const std::string& value1() const { return value1_; }
  void setValue1(std::string v) { value1_ = std::move(v); }
  const std::string& value2() const { return value2_; }
  void setValue2(std::string v) { value2_ = std::move(v); }
  const std::string& value3() const { return value3_; }
  void setValue3(std::string v) { value3_ = std::move(v); }

 private:
  void style();

  std::shared_ptr<PZBaseModel> baseModel_;
  std::string value1_, value2_, value3_;
};

}  // namespace haldren
