#pragma once
// A second form of the details rows as one collection footer: the group's
// name, clearing the history, or the leave button, laid out by the three
// operations below. The details screen shows its table footer instead.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOGroupDetailFooterReusableView : public ui::CollectionReusableView {
 public:
  ORVOGroupDetailFooterReusableView();

  void setDataWithGroupName(const std::string& name);
  void layoutToClearChatRecord();
  void layoutToQuitGroup();
  void clickToQuitGroup();
  // What the leave button calls (the details screen's leave).
  void setDelegate(std::function<void()> quitGroup) { quitGroup_ = std::move(quitGroup); }

  const std::shared_ptr<ui::Label>& footerTittle() const { return footerTittle_; }
  const std::shared_ptr<ui::Label>& userName() const { return userName_; }
  const std::shared_ptr<ui::Button>& quitGroupBtn() const { return quitGroupBtn_; }
  const std::shared_ptr<ui::ImageView>& arrow() const { return arrow_; }

 private:
  void showTexts(bool shown);

  std::shared_ptr<ui::Label> footerTittle_;
  std::shared_ptr<ui::Label> userName_;
  std::shared_ptr<ui::Button> quitGroupBtn_;
  std::shared_ptr<ui::ImageView> arrow_;
  std::function<void()> quitGroup_;
};

}  // namespace haldren
