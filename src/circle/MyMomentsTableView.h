#pragma once
// The own moments lists. MyMomentsTableView is the page "我的嘚瑟" of the own
// home page: it shows the moments its host hands it (no loading, refresh or
// paging of its own), opens a moment's project on a tap and deletes a moment
// after confirmation, as the friends' moments list does. Moment rows are 185
// points high over the picture "u25_circle.png"; the nickname takes no
// touches (the author is the member himself). While there is no moment it
// shows one blank row, as high as the screen, that takes no touches.
//
// PublishingTableView is the same list with a pull-down refresh and a
// load-more footer and an active nickname, for MyPubViewController.
#include "circle/MomentsTableView.h"

namespace haldren {

class MyMomentsTableView : public MomentsTableView {
 public:
  static constexpr double kRowHeight = 185;

  explicit MyMomentsTableView(const ui::Rect& frame);

  using PZBaseTableView::numberOfRowsInSection;
  using ui::TableView::cellForRowAtIndexPath;

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;

 protected:
  bool nicknameActive_ = false;
};

class PublishingTableView : public MyMomentsTableView {
 public:
  explicit PublishingTableView(const ui::Rect& frame);
};

}  // namespace haldren
