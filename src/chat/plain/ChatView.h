#pragma once
// The plain chat's input layout as a view: a message table (ChatTableView)
// above an input bar (voice-mode switch, text field, extras button, send
// button), a cover that catches taps while the keyboard or the extras panel
// is up, and the extras panel (camera, photo library) below the bar. It
// sends nothing itself: the owner hears the send button's text through its
// hook (ChatController sends it). A picked picture is never sent: it shows
// as a thumbnail 100 points wide at the top left of the owner's view, or of
// this view when used alone.
//
// The table, the cover and the bar move together in `totalView`: up by the
// keyboard's height when the keyboard shows, up by 150 points with the
// extras panel open; the cover, the return key and the send button bring
// everything down again. Every move lasts 0.25 seconds.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/plain/ChatTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/View.h"

namespace haldren {

class ChatView : public ui::View,
                 public ui::TextViewDelegate,
                 public ui::ImagePickerControllerDelegate {
 public:
  static constexpr double kBarHeight = 50;
  static constexpr double kPanelHeight = 150;
  static constexpr double kAnimation = 0.25;

  // Where the parts sit, for a layout `width` by `height`.
  struct Geometry {
    double width = 0;
    double height = 0;
    double tableHeight = 0;
    double barY = 0;
    double panelY = 0;      // the closed panel's top
    double panelOpenY = 0;  // the open panel's top
  };
  // The view's own frame: the table fills it above the bar, the panel opens
  // at its bottom.
  static Geometry ownGeometry(double width, double height);

  explicit ChatView(const ui::Rect& frame);
  ChatView(const ui::Rect& frame, const Geometry& geometry);
  ~ChatView() override;

  const std::shared_ptr<ChatTableView>& table() const { return table_; }
  // The send button's text (not called for an empty text); the field is
  // emptied afterwards. Without a hook the text stays.
  void setOnSend(std::function<void(const std::string&)> onSend) { onSend_ = std::move(onSend); }
  // The view that takes a picked picture's thumbnail (this view without one).
  void setPictureHolder(std::weak_ptr<ui::View> holder) { pictureHolder_ = std::move(holder); }

  void sendButtonAction();
  void leftButtonAction();
  void rightButtonAction();
  void photoButtonAction();
  void pictureButtonAction();
  void tapToReturnKeyboard();
  void keyboardWillShow(const sys::Notification& notification);

  void textViewDidChange(ui::TextView& textView) override;
  bool shouldChangeText(ui::TextView& textView, ui::TextRange range,
                        const std::string& text) override;
  void imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                   const ui::ImagePickerInfo& info) override;
  void imagePickerDidCancel(ui::ImagePickerController& picker) override;

  bool isKeyboardShow() const { return isKeyboardShow_; }
  bool isAnotherViewShow() const { return isAnotherViewShow_; }
  bool isSound() const { return isSound_; }
  const Geometry& geometry() const { return geometry_; }
  const ui::ViewPtr& totalView() const { return totalView_; }
  const ui::ViewPtr& backView() const { return backView_; }
  const ui::ViewPtr& bottomView() const { return bottomView_; }
  const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
  const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<ui::Button>& soundButton() const { return soundButton_; }
  const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
  const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
  const ui::ViewPtr& anotherView() const { return anotherView_; }
  const std::shared_ptr<ui::Button>& photoButton() const { return photoButton_; }
  const std::shared_ptr<ui::Button>& pictureButton() const { return pictureButton_; }

 private:
  void createViews();
  std::shared_ptr<ui::Button> panelButton(double x, const std::string& picture,
                                          const std::string& title);
  // totalView back to the top and the panel closed, animated.
  void reset();
  void openPanel();
  void leaveVoiceMode();
  void openPicker(ui::ImagePickerSourceType source);

  Geometry geometry_;
  bool isKeyboardShow_ = false;
  bool isAnotherViewShow_ = false;
  bool isSound_ = false;
  std::function<void(const std::string&)> onSend_;
  std::weak_ptr<ui::View> pictureHolder_;
  ui::ViewPtr totalView_;
  std::shared_ptr<ChatTableView> table_;
  ui::ViewPtr backView_;
  ui::ViewPtr bottomView_;
  std::shared_ptr<ui::Button> leftButton_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::Button> soundButton_;
  std::shared_ptr<ui::Button> rightButton_;
  std::shared_ptr<ui::Button> sendButton_;
  ui::ViewPtr anotherView_;
  std::shared_ptr<ui::Button> photoButton_;
  std::shared_ptr<ui::Button> pictureButton_;
};

}  // namespace haldren
