#pragma once
// The crop screen of the avatar road, pushed inside the image picker: the
// picture under a square crop frame ("图片裁剪", "取消", "完成"). "完成"
// uploads the cropped square and hands it to the delegate; then, one step
// after the other: the IM avatar (the whole scaled picture as JPEG),
// `userImageReset` with the stored file name, and only on its return code 0
// the avatar address under "myheadId<username>" and "修改成功". Any failure
// stops the indicator and shows "上传失败!"; an upload answer whose file name
// is not a plain file name is a failed upload.
#include <memory>
#include <optional>
#include <string>

#include "account/PassImageDelegate.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/images/ImageCropperView.h"

namespace haldren {

class CaptureViewController : public ui::ViewController, public ui::AlertViewDelegate {
 public:
  const ui::ImagePtr& image() const { return image_; }
  void setImage(ui::ImagePtr image) { image_ = std::move(image); }
  const std::shared_ptr<PassImageDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<PassImageDelegate> d) { delegate_ = std::move(d); }

  const std::shared_ptr<ui::ImageCropperView>& editor() const { return editor_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::string& fileName() const { return fileName_; }

  void viewDidLoad() override;

  void saveButton();
  void cancelButton();
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  // Whether an upload answer's file name may be used: letters, digits,
  // ".", "_" and "-" only, and no "..".
  static bool isPlainFileName(const std::string& name);

 private:
  void _loadMyImage(const ui::ImagePtr& cropped);
  void uploadHeadImgToOrvo();
  void uploadHeadImg();
  void failed();

  ui::ImagePtr image_;
  std::shared_ptr<PassImageDelegate> delegate_;
  std::shared_ptr<ui::ImageCropperView> editor_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::string fileName_;
  std::string username_;
};

}  // namespace haldren
