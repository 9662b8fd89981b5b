#pragma once
// The extras panel under the input bar: the album button and the camera
// button, each reported to the delegate (the conversation screen) when it
// answers the operation; a delegate that does not answer gets nothing.
#include <memory>

#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace haldren {

class AddBtnDelegate {
 public:
  enum class Operation { photoClick, cameraClick };
  virtual ~AddBtnDelegate() = default;
  virtual bool answers(Operation /*operation*/) const { return false; }
  virtual void photoClick() {}
  virtual void cameraClick() {}
};

class ORVOMoreView : public ui::View {
 public:
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 227;
  static constexpr const char* kPhotoPicture = "相册.png";
  static constexpr const char* kCameraPicture = "拍照.png";

  // The panel as its layout makes it.
  ORVOMoreView();

  ui::Weak<AddBtnDelegate> delegate() const { return delegate_; }
  void setDelegate(ui::Weak<AddBtnDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<ui::Button>& photoBtn() const { return photoBtn_; }
  const std::shared_ptr<ui::Button>& cameraBtn() const { return cameraBtn_; }

  void photoBtnClick();
  void cameraBtnClick();

 private:
  std::shared_ptr<ui::Button> photoBtn_;
  std::shared_ptr<ui::Button> cameraBtn_;
  ui::Weak<AddBtnDelegate> delegate_;
};

// The view of the conversation screen that holds the extras panel, 320 by
// 227 points at its left whatever the width.
class ORVOMoreViewContainer : public ui::View {
 public:
  ORVOMoreViewContainer();
  const std::shared_ptr<ORVOMoreView>& moreView() const { return moreView_; }

 private:
  std::shared_ptr<ORVOMoreView> moreView_;
};

}  // namespace haldren
