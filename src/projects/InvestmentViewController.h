#pragma once
// Placeholder until the screen lands: keeps the record its opener set.
#include <memory>

#include "shell/BaseViewController.h"
#include "shell/PZBaseModel.h"

namespace haldren {

class InvestmentViewController : public BaseViewController {
 public:
  InvestmentViewController() { setHidesBottomBarWhenPushed(true); }
  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

 private:
  std::shared_ptr<PZBaseModel> baseModel_;
};

}  // namespace haldren
