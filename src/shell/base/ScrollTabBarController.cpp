/*
 * The strip lays out one button per title across its width, less the arrow's width when the arrow
 * is shown. It marks the current button selected and moves the accent line under it, and a tap
 * goes to its delegate. The controller builds a white root view with the strip on top and a paging
 * scroll view below, whose content is one screen width per page. It watches that view's scrolling
 * to keep the strip's mark in step, and as the strip's default delegate it answers a tap by
 * setting the offset. addParentController then places each page's view in its slot.
 */
#include "shell/base/ScrollTabBarController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {
const ui::Color kAccent = ui::Color::rgb(0.99, 0.17, 0.03);
constexpr double kLineHeight = 2;
constexpr double kArrowWidth = 40;
constexpr double kNavigationBarAndStatus = 64;
}  // namespace

// --- strip --------------------------------------------------------------------------

ScrollTabBarStrip::ScrollTabBarStrip(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::whiteColor());
  line_ = std::make_shared<ui::View>(ui::Rect(0, kHeight - kLineHeight, 0, kLineHeight));
  line_->setBackgroundColor(kAccent);
  addSubview(line_);
}

void ScrollTabBarStrip::setItemTitles(const std::vector<std::string>& titles) {
  for (auto& item : items_) item->removeFromSuperview();
  items_.clear();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto item = std::make_shared<ui::Button>();
    // The tag is the button's index; itemTapped and setCurrentItemIndex read it back.
    item->setTag(static_cast<long>(i));
    item->setTitle(titles[i]);
    item->setTitleColor(ui::Color::black());
    item->setTitleColor(kAccent, ui::ControlState::Selected);
    item->setBackgroundImage(ui::Image::named(kItemPicture));
    item->titleLabel()->setFont(ui::Font::system(15));
    item->addTarget(this, &ScrollTabBarStrip::itemTapped, ui::ControlEvent::TouchUpInside);
    insertSubviewBelow(item, line_);
    items_.push_back(item);
  }
  layoutItems();
  // Resetting to -1 makes the call below always select item 0 and place the line, even if 0 was
  // already current; with no titles it returns early and current_ stays -1.
  current_ = -1;
  setCurrentItemIndex(0);
}

void ScrollTabBarStrip::setShowArrowButton(bool show) {
  showArrow_ = show;
  if (show && !arrow_) {
    arrow_ = std::make_shared<ui::Button>();
    arrow_->setTitle("▼");
    arrow_->setTitleColor(ui::Color::darkGray());
    addSubview(arrow_);
  }
  if (arrow_) arrow_->setHidden(!show);
  layoutItems();
}

void ScrollTabBarStrip::layoutItems() {
  // Example: a 320-point strip with the arrow and four titles gives (320 − 40) / 4 = 70 points per
  // item, at x 0, 70, 140 and 210, with the arrow at x 280.
  const double width = bounds().width() - (showArrow_ ? kArrowWidth : 0);
  const double itemWidth = items_.empty() ? 0 : width / static_cast<double>(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i)
    items_[i]->setFrame({itemWidth * static_cast<double>(i), 0, itemWidth, kHeight - kLineHeight});
  if (arrow_) arrow_->setFrame({width, 0, kArrowWidth, kHeight});
  if (current_ >= 0 && current_ < static_cast<long>(items_.size()))
    line_->setFrame(
        {itemWidth * static_cast<double>(current_), kHeight - kLineHeight, itemWidth, kLineHeight});
}

void ScrollTabBarStrip::setCurrentItemIndex(long index) {
  if (index < 0 || index >= static_cast<long>(items_.size())) return;
  current_ = index;
  for (auto& item : items_) item->setSelected(item->tag() == index);
  layoutItems();
}

void ScrollTabBarStrip::itemTapped(ui::Button& item) {
  const long index = item.tag();
  setCurrentItemIndex(index);
  if (auto* d = delegate_.get()) d->itemDidSelectedWithIndex(index);
}

// --- bar ----------------------------------------------------------------------------

ScrollTabBarController::ScrollTabBarController() = default;

ScrollTabBarController::~ScrollTabBarController() {
  // The observer added in loadView captures this, so it must be removed before the controller is
  // gone.
  if (mainView_) mainView_->removeScrollObserver(this);
}

void ScrollTabBarController::setSubViewControllers(std::vector<ui::ViewControllerPtr> pages) {
  pages_ = std::move(pages);
}

void ScrollTabBarController::loadView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  const double width = screen.width();
  // Example: on a 568-point screen the paging area is 568 − 44 − 64 = 460 points high, starting
  // just under the strip.
  const double pageHeight = screen.height() - ScrollTabBarStrip::kHeight - kNavigationBarAndStatus;
  auto root =
      std::make_shared<ui::View>(ui::Rect(0, 0, width, screen.height() - kNavigationBarAndStatus));
  root->setBackgroundColor(ui::Color::whiteColor());

  mainView_ =
      std::make_shared<ui::ScrollView>(ui::Rect(0, ScrollTabBarStrip::kHeight, width, pageHeight));
  mainView_->setPagingEnabled(true);
  mainView_->setScrollEnabled(false);
  mainView_->setBounces(false);
  mainView_->setShowsHorizontalScrollIndicator(false);
  mainView_->setContentSize({width * static_cast<double>(pages_.size()), 0});
  mainView_->addScrollObserver(this, [this](ui::ScrollView&, ui::ScrollEvent event) {
    // Any scroll, by code or otherwise, recomputes the page from the offset and re-marks the
    // strip.
    if (event == ui::ScrollEvent::DidScroll) pageMoved();
  });
  root->addSubview(mainView_);

  strip_ = std::make_shared<ScrollTabBarStrip>(ui::Rect(0, 0, width, ScrollTabBarStrip::kHeight));
  // Only the flag held at load time is used here, so the bar's setShowArrowButton must come before
  // its view loads.
  strip_->setShowArrowButton(showArrow_);
  std::vector<std::string> titles;
  for (auto& page : pages_) titles.push_back(page->title());
  strip_->setItemTitles(titles);
  strip_->setDelegate(this);
  root->addSubview(strip_);
  setView(root);
}

void ScrollTabBarController::addParentController(ui::ViewController& host) {
  // shared_from_this requires the bar to be owned by a shared_ptr already.
  host.addChildViewController(std::static_pointer_cast<ui::ViewController>(shared_from_this()));
  host.view()->addSubview(view());
  const double width = mainView_->bounds().width();
  const double height = mainView_->bounds().height();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    addChildViewController(pages_[i]);
    auto page = pages_[i]->view();
    page->setFrame({width * static_cast<double>(i), 0, width, height});
    mainView_->addSubview(page);
  }
}

long ScrollTabBarController::currentIndex() const {
  if (!mainView_ || mainView_->bounds().width() <= 0) return 0;
  // Rounds to the nearest page: an offset of 500 on a 320-point area gives 1.5625, which becomes
  // page 2.
  return std::lround(mainView_->contentOffset().x / mainView_->bounds().width());
}

void ScrollTabBarController::pageMoved() {
  if (strip_) strip_->setCurrentItemIndex(currentIndex());
}

void ScrollTabBarController::itemDidSelectedWithIndex(long index) {
  // mainView() runs before the argument is evaluated, so the view is loaded before mainView_'s
  // width is read; index 2 at 320 points gives offset 640.
  mainView()->setContentOffset({static_cast<double>(index) * mainView_->bounds().width(), 0});
}

}  // namespace haldren
