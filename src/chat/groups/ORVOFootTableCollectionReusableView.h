#pragma once
// The member grid's section footer on the details screen: a small table of
// the detail rows (name, clearing the history, leaving), full screen width by
// 200 points. The details screen is the table's data source and delegate.
#include <memory>

#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

class ORVOFootTableCollectionReusableView : public ui::CollectionReusableView {
 public:
  static constexpr const char* kIdentifier = "ORVOFootTableCollectionReusableView";
  static constexpr double kHeight = 200;

  ORVOFootTableCollectionReusableView();

  const std::shared_ptr<ui::TableView>& footTableView() const { return footTableView_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::TableView> footTableView_;
};

}  // namespace haldren
