/*
 * Runs the recent-contacts screen. viewDidLoad builds the table, a full-screen tap catcher and a
 * collapsed panel, then sets the navigation bar and loads the conversations. The plus button and
 * taps on the catcher both go through movePanel, which keeps isShow_, the catcher's visibility and
 * the animated panel frame in step.
 */
#include "chat/list/LinkmanController.h"

#include "chat/list/ORVOConversationListViewController.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

// The closed panel is a zero-size rect near the top right, and clipsToBounds hides its labels. On
// a 320-point screen it is {295, 5, 0, 0} closed and {230, 5, 80, 64} open; the open height of
// width/5 holds exactly two rows of width/10.
ui::Rect closedPanel(double width) {
  return {width - 25, 5, 0, 0};
}

ui::Rect openPanel(double width) {
  return {3 * width / 4 - 10, 5, width / 4, width / 5};
}

}  // namespace

void LinkmanController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  _createViews();
  _createNav();
  _getConversationList();
}

void LinkmanController::_createNav() {
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  setTitle(kTitle);
  addButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 20, 20));
  addButton_->setImage(ui::Image::named("加号.png"));
  addButton_->addTarget(this, &LinkmanController::addAction, ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(addButton_));
}

void LinkmanController::_createViews() {
  const ui::Rect screen = ui::Screen::main().bounds();
  const double width = screen.width();
  linkmanTable_ = std::make_shared<LinkmanTableView>(ui::Rect(0, 0, width, screen.height() - 64),
                                                     ui::TableViewStyle::Plain);
  view()->addSubview(linkmanTable_);

  // The catcher covers the whole view and is added before addView_, so the panel sits above it.
  // While shown, it takes every tap outside the panel.
  backView_ = std::make_shared<ui::View>(view()->bounds());
  backView_->setBackgroundColor(ui::Color::clear());
  backView_->setHidden(true);
  backView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      [weak = ui::Weak<LinkmanController>(this)](ui::GestureRecognizer&) {
        if (auto* self = weak.get()) self->tapTohideView();
      }));
  view()->addSubview(backView_);

  addView_ = std::make_shared<ui::View>(closedPanel(width));
  addView_->setBackgroundColor(ui::Color::black().withAlpha(0.5));
  addView_->setClipsToBounds(true);
  const double row = width / 10;
  for (const auto& [text, y] : {std::pair<const char*, double>{"发起群聊", 0}, {"添加朋友", row}}) {
    auto label = std::make_shared<ui::Label>(ui::Rect(0, y, width / 4, row));
    label->setText(text);
    label->setFont(ui::Font::system(15));
    label->setTextColor(ui::Color::whiteColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    addView_->addSubview(label);
  }
  // With 32-point rows on a 320-point screen, the line is centred on y 32, the border between the
  // two labels.
  auto line = std::make_shared<ui::View>(ui::Rect(10, row - 0.25, width / 4 - 20, 0.5));
  line->setBackgroundColor(ui::Color::whiteColor());
  addView_->addSubview(line);
  view()->addSubview(addView_);
}

void LinkmanController::movePanel(bool open) {
  // isShow_ and the catcher change at once; only the frame is animated, over kPanelSeconds.
  isShow_ = open;
  backView_->setHidden(!open);
  const double width = ui::Screen::main().bounds().width();
  auto panel = addView_;
  ui::animate(kPanelSeconds, [panel, open, width] {
    panel->setFrame(open ? openPanel(width) : closedPanel(width));
  });
}

void LinkmanController::addAction() {
  movePanel(!isShow_);
}

void LinkmanController::tapTohideView() {
  if (isShow_) movePanel(false);
}

void LinkmanController::_getConversationList() {
  auto& client = services::Im::client();
  // Without an IM login the table keeps its current rows, which is none on the first load.
  if (!client.isLoggedIn()) {
    sys::Log::write("recent contacts: no IM login, no conversations");
    return;
  }
  linkmanTable_->setConversationArray(
      ORVOConversationListViewController::sortConversation(client.conversations()));
  linkmanTable_->reloadData();
}

void LinkmanController::onConversationChanged() {
  _getConversationList();
}

}  // namespace haldren
