#pragma once
// The partner picker "发起聊天": the members the member follows (the command
// `subscribeList`, sent with the member's session), each with avatar and
// name, any number of them ticked; "确定" hands the IM user names of the
// ticked rows ("HDQ" and the member's id), in row order, to
// `returnSelectedMan` and closes the picker. "确定" takes touches only while
// a row is ticked, so the names are never empty. The member himself is never
// offered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

class ChooseChatManController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  using ReturnSelectedMan = std::function<void(const std::vector<std::string>& userNames)>;
  static constexpr int kPageSize = 10000;
  static constexpr double kRowHeight = 60;
  static constexpr int kCellTagBase = 100;

  void setReturnSelectedMan(ReturnSelectedMan block) { returnSelectedMan_ = std::move(block); }

  void viewDidLoad() override;

  void leftButtonAction();
  void rightButtonAction();

  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return kRowHeight;
  }
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

  const sys::Value& manArray() const { return manArray_; }
  const sys::Value& selectedArray() const { return selectedArray_; }
  long selectedNum() const { return selectedNum_; }
  const std::shared_ptr<ui::TableView>& table() const { return table_; }
  const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
  const ui::ViewPtr& rightView() const { return rightView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

 private:
  void _createViews();
  void _loadData();
  void applyAnswer(const std::optional<sys::Value>& answer);
  void updateConfirm();

  sys::Value manArray_ = sys::Value::array();
  sys::Value selectedArray_ = sys::Value::array();
  long selectedNum_ = 0;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::Button> rightButton_;
  ui::ViewPtr rightView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  ReturnSelectedMan returnSelectedMan_;
};

}  // namespace haldren
