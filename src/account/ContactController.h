#pragma once
// The contact page: the service hotline (a call through "tel:") and the
// platform's other channels, each copied to the pasteboard by a long press
// on its value.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewController.h"

namespace haldren {

class ContactTableView : public ui::TableView,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate {
 public:
  static constexpr const char* kHotline = "400-820-6118";
  static constexpr const char* kCopied = "已复制至剪贴板";

  ContactTableView(const ui::Rect& frame, ui::TableViewStyle style);

  const std::vector<std::string>& leftArray() const { return leftArray_; }
  const std::vector<std::string>& rightArray() const { return rightArray_; }
  // The hotline's ten digits after "tel:".
  static std::string telAddress();
  // The web view that hands the call to the phone (after "拨打").
  const std::shared_ptr<ui::WebView>& callWebView() const { return callWebView_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&,
                                                        const ui::IndexPath&) override {
    return std::nullopt;
  }

  // "拨打".
  void callAction();
  // A long press on the value of row `row` (0 to 4) of the second section:
  // its text goes to the pasteboard.
  void longPressAction(long row);
  // The recognisers of rows 0 to 4; each copies when the press begins.
  void longPressAction1(ui::LongPressGestureRecognizer& g) { pressed(0, g); }
  void longPressAction2(ui::LongPressGestureRecognizer& g) { pressed(1, g); }
  void longPressAction3(ui::LongPressGestureRecognizer& g) { pressed(2, g); }
  void longPressAction4(ui::LongPressGestureRecognizer& g) { pressed(3, g); }
  void longPressAction5(ui::LongPressGestureRecognizer& g) { pressed(4, g); }

 private:
  void pressed(long row, ui::LongPressGestureRecognizer& gesture);

  std::vector<std::string> leftArray_;
  std::vector<std::string> rightArray_;
  std::shared_ptr<ui::WebView> callWebView_;
};

class ContactController : public BaseViewController {
 public:
  ContactController() { setTitle("联系我们"); }
  void viewDidLoad() override;
  const std::shared_ptr<ContactTableView>& tableView() const { return tableView_; }

 private:
  std::shared_ptr<ContactTableView> tableView_;
};

}  // namespace haldren
