#pragma once
// The account page's list: avatar and nickname, the bound mobile number and
// the real-name state, each leading to the screen that changes it. The
// avatar row starts the avatar road: an action sheet ("拍照", "相册"), the
// image picker, the picture scaled to 0.3 and the crop screen pushed inside
// the picker; the crop screen hands the cropped square back (passImage).
#include <memory>

#include "account/PassImageDelegate.h"
#include "platform/ui/alerts/ActionSheet.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/images/ImageView.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/models/MineModel.h"

namespace haldren {

class AuthenticationTableView : public PZBaseTableView,
                                public PassImageDelegate,
                                public ui::ActionSheetDelegate,
                                public ui::ImagePickerControllerDelegate {
 public:
  explicit AuthenticationTableView(const ui::Rect& frame);

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) { mineModel_ = std::move(model); }
  // The last cropped avatar handed back.
  const ui::ImagePtr& image() const { return image_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView&, long) override { return 2; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  void passImage(const ui::ImagePtr& image) override;
  void actionSheetClickedButton(ui::ActionSheet& sheet, int index) override;
  void imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                   const ui::ImagePickerInfo& info) override;
  void imagePickerDidCancel(ui::ImagePickerController& picker) override;

  // The real-name row's text by `isCheck` (48 "未认证", 49 "已认证", 50 "审核中",
  // 51 "认证失败"; else none). A tap on 48 or 51 applies, on 49 shows the name.
  static std::string realNameText(long long isCheck);

 private:
  void push(const ui::ViewControllerPtr& screen);
  void openPicker(ui::ImagePickerSourceType source);

  std::shared_ptr<MineModel> mineModel_ = std::make_shared<MineModel>();
  ui::ImagePtr image_;
};

}  // namespace haldren
