#pragma once
// A picture in the shape of a chat bubble: an image view masked by a
// ChatBubbleLayer, whose tail stands on the sender's side. The mask always
// covers the view's bounds and is redrawn whenever the bounds' size or the
// side changes, so the picture is clipped to the outline of its current size.
// What shows of the view is the mask's drawn shape (ui::maskShape).
#include <memory>
#include <string>

#include "chat/conversation/ChatBubbleLayer.h"
#include "platform/ui/images/ImageView.h"

namespace haldren {

class ChatImageBubble : public ui::ImageView {
 public:
  ChatImageBubble();

  const std::shared_ptr<ChatBubbleLayer>& maskBubbleLayer() const { return maskBubbleLayer_; }
  // The mask in use: the bubble outline from the start; none shows the whole
  // view.
  const std::shared_ptr<ui::Layer>& maskLayer() const { return maskLayer_; }
  void setMaskLayer(std::shared_ptr<ui::Layer> mask) { maskLayer_ = std::move(mask); }

  // The side of the bubble: the layer's and the view's flag alike, and the
  // mask redrawn for it.
  void setBubbleSide(bool received);
  // The view's own flag only; the outline keeps its side (setBubbleSide
  // changes both).
  bool isReceivedBubble() const { return isReceivedBubble_; }
  void setIsReceivedBubble(bool received) { isReceivedBubble_ = received; }

  std::string dumpDetails() const override;

 protected:
  void boundsSizeChanged(ui::Size oldSize) override;

 private:
  void fitMask();
  std::shared_ptr<ChatBubbleLayer> maskBubbleLayer_;
  std::shared_ptr<ui::Layer> maskLayer_;
  bool isReceivedBubble_ = false;
};

}  // namespace haldren
