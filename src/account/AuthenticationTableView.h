#pragma once
// The account page's list: the avatar (a tap starts the avatar change:
// "拍照", "相册" or "取消"), the nickname, the bound mobile number and the
// real-name state, each leading to the screen that changes it.
#include <memory>
#include <string>

#include "account/PassImageDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "shell/MineModel.h"
#include "shell/PZBaseTableView.h"

namespace haldren {

class AuthenticationTableView : public PZBaseTableView,
                                public PassImageDelegate,
                                public ui::ActionSheetDelegate {
 public:
  using PZBaseTableView::PZBaseTableView;
  // The rows' cell class (made through create()).
  void createViews() override;

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) { mineModel_ = std::move(model); }
  // The last cropped avatar the crop screen handed back.
  const ui::ImagePtr& image() const { return image_; }

  // The real-name row's text for isCheck (48, 49, 50; empty otherwise).
  static std::string realNameState(long long isCheck);

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView&, long) override { return 2; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  void passImage(const ui::ImagePtr& image) override;
  void actionSheetClickedButton(ui::ActionSheet& sheet, int index) override;

 protected:
  // The photo picker on the camera (when the device has one) or the library.
  virtual void openPicker(bool camera);
  void push(const ui::ViewControllerPtr& screen);

 private:
  long long isCheck() const;

  std::shared_ptr<MineModel> mineModel_;
  ui::ImagePtr image_;
};

}  // namespace haldren
