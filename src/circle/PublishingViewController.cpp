#include "circle/PublishingViewController.h"

#include "platform/ui/Screen.h"

namespace haldren {

PublishingViewController::PublishingViewController() {
  setHidesBottomBarWhenPushed(true);
}

void PublishingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("嘚瑟");
  tabs_ = {std::make_shared<AllViewController>(), std::make_shared<RunningViewController>(),
           std::make_shared<RaiseViewController>(), std::make_shared<HistoryViewController>()};

  const ui::Rect screen = ui::Screen::main().bounds();
  const double W = screen.width();
  auto strip = std::make_shared<ui::View>(ui::Rect(0, 0, W, kStripHeight));
  strip->setBackgroundColor(ui::Color::whiteColor());
  view()->addSubview(strip);
  mainView_ = std::make_shared<ui::ScrollView>(
      ui::Rect(0, kStripHeight, W, screen.height() - 64 - kStripHeight));
  mainView_->setScrollEnabled(false);
  mainView_->setPagingEnabled(true);
  mainView_->setContentSize({W * static_cast<double>(tabs_.size()), mainView_->frame().height()});
  view()->addSubview(mainView_);

  const double itemWidth = W / static_cast<double>(tabs_.size());
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    auto title = std::make_shared<ui::Button>(
        ui::Rect(itemWidth * static_cast<double>(i), 0, itemWidth, kStripHeight));
    title->setTitle(tabs_[i]->title());
    title->setTitleColor(ui::Color::white(0.3255));
    title->setTitleColor(ui::Color::rgb(0.99, 0.17, 0.03), ui::ControlState::Selected);
    title->setTag(static_cast<long>(i));
    title->addTarget(this, &PublishingViewController::titleTapped, ui::ControlEvent::TouchUpInside);
    strip->addSubview(title);
    titles_[i] = title;

    // Building each tab's view loads its list.
    addChildViewController(tabs_[i]);
    auto page = tabs_[i]->view();
    page->setFrame(ui::Rect(W * static_cast<double>(i), 0, W, mainView_->frame().height()));
    mainView_->addSubview(page);
  }
  itemDidSelectedWithIndex(0);
}

void PublishingViewController::titleTapped(ui::Button& sender) {
  itemDidSelectedWithIndex(sender.tag());
}

void PublishingViewController::itemDidSelectedWithIndex(long index) {
  if (index < 0 || index >= static_cast<long>(tabs_.size())) return;
  mainView_->setContentOffset(
      {ui::Screen::main().bounds().width() * static_cast<double>(index), 0});
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    titles_[i]->setSelected(static_cast<long>(i) == index);
  }
}

}  // namespace haldren
