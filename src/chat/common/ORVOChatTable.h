#pragma once
// A table that tells its touch delegate when touches begin on it, after the
// table has handled them: screens close their pop-ups and keyboards with it.
#include <vector>

#include "platform/ui/lists/TableView.h"
#include "platform/ui/views/Object.h"
#include "platform/ui/views/Responder.h"

namespace haldren {

class ORVOChatTable;

class TouchTableViewDelegate {
 public:
  virtual ~TouchTableViewDelegate() = default;
  virtual void tableViewTouchesBegan(ORVOChatTable& table,
                                     const std::vector<ui::Touch>& touches) = 0;
};

class ORVOChatTable : public ui::TableView {
 public:
  using ui::TableView::TableView;

  ui::Weak<TouchTableViewDelegate> touchDelegate() const { return touchDelegate_; }
  void setTouchDelegate(ui::Weak<TouchTableViewDelegate> delegate) {
    touchDelegate_ = std::move(delegate);
  }

  void touchesBegan(const std::vector<ui::Touch>& touches) override;

 private:
  ui::Weak<TouchTableViewDelegate> touchDelegate_;
};

}  // namespace haldren
