#pragma once
// The earnings estimator ("收益预估器"): the member types an amount for one
// project and, once the keyboard closes, reads the estimated income
// (amount × annual rate ÷ 12 × months); "立即投资" opens the bid screen for
// the same project. It sends nothing. No screen of the client opens it: it
// is reached through the screen registry with a project record.
#include <array>
#include <memory>
#include <string>

#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextField.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class PredictorViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  PredictorViewController();
  ~PredictorViewController() override;

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

  void viewDidLoad() override;

  // The estimate row's text for what the field holds.
  std::string estimateText() const;
  void tapAnywhereToDismissKeyboard();

  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::TableView>& table() const { return table_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return 50;
  }
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

 private:
  void setUpForDismissKeyboard();

  std::shared_ptr<PZBaseModel> baseModel_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::TapGestureRecognizer> dismissTap_;
  const std::array<std::string, 4> titleArray_{
      "累计投资金额:", "年化回报率:", "投资期限:", "预计收益:"};
};

}  // namespace haldren
