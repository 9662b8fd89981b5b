#pragma once
// The scrolling tab bar: a white title strip 44 points high over a paging
// area with one page per child screen, side by side, each one page wide.
// The paging area does not scroll under the finger: pages change only by a
// tap on a title (or by a screen moving the area). The strip marks the title
// of the page shown, in red with a red line under it; the others are black
// on the picture "u19.png".
//
// A host screen attaches it as a child:
//
//   auto bar = std::make_shared<ScrollTabBarController>();
//   bar->setSubViewControllers({one, two, three, four});  // titled by their titles
//   bar->setShowArrowButton(false);
//   bar->addParentController(*this);   // loads every page's view at once
//   bar->titleStrip()->setDelegate(this);  // the host then moves the pages itself
//
// The pages are children of the bar, so their navigation controller is the
// host's.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/views/View.h"

namespace haldren {

class ScrollTabBarStrip;

// Told of a tap on a title, after the strip has marked it.
class ScrollTabBarStripDelegate {
 public:
  virtual ~ScrollTabBarStripDelegate() = default;
  virtual void itemDidSelectedWithIndex(long index) = 0;
};

class ScrollTabBarStrip : public ui::View {
 public:
  static constexpr double kHeight = 44;
  static constexpr const char* kItemPicture = "u19.png";

  explicit ScrollTabBarStrip(const ui::Rect& frame);

  void setItemTitles(const std::vector<std::string>& titles);
  const std::vector<std::shared_ptr<ui::Button>>& items() const { return items_; }
  // The arrow at the strip's end (a list of all titles); off unless asked.
  void setShowArrowButton(bool show);
  const std::shared_ptr<ui::Button>& arrowButton() const { return arrow_; }

  long currentItemIndex() const { return current_; }
  // Marks item `index` selected and the others not, and moves the line.
  void setCurrentItemIndex(long index);
  // The line under the current title.
  const std::shared_ptr<ui::View>& line() const { return line_; }

  ui::Weak<ScrollTabBarStripDelegate> delegate() const { return delegate_; }
  void setDelegate(ui::Weak<ScrollTabBarStripDelegate> d) { delegate_ = std::move(d); }

 private:
  void itemTapped(ui::Button& item);
  void layoutItems();

  std::vector<std::shared_ptr<ui::Button>> items_;
  std::shared_ptr<ui::Button> arrow_;
  std::shared_ptr<ui::View> line_;
  long current_ = 0;
  bool showArrow_ = false;
  ui::Weak<ScrollTabBarStripDelegate> delegate_;
};

class ScrollTabBarController : public ui::ViewController, public ScrollTabBarStripDelegate {
 public:
  ScrollTabBarController();
  ~ScrollTabBarController() override;

  // The pages, in order; set before the bar is attached.
  void setSubViewControllers(std::vector<ui::ViewControllerPtr> pages);
  const std::vector<ui::ViewControllerPtr>& subViewControllers() const { return pages_; }
  void setShowArrowButton(bool show) { showArrow_ = show; }
  bool showArrowButton() const { return showArrow_; }

  // Becomes a child of `host`, its view goes into the host's view, and
  // every page's view is loaded.
  void addParentController(ui::ViewController& host);

  const std::shared_ptr<ScrollTabBarStrip>& titleStrip() {
    view();
    return strip_;
  }
  // The paging area.
  const std::shared_ptr<ui::ScrollView>& mainView() {
    view();
    return mainView_;
  }
  // The page shown, from the paging area's offset.
  long currentIndex() const;

  // The bar's own answer to a title tap: shows that page at once.
  void itemDidSelectedWithIndex(long index) override;

  void loadView() override;

 private:
  void pageMoved();

  std::vector<ui::ViewControllerPtr> pages_;
  bool showArrow_ = false;
  std::shared_ptr<ScrollTabBarStrip> strip_;
  std::shared_ptr<ui::ScrollView> mainView_;
};

}  // namespace haldren
