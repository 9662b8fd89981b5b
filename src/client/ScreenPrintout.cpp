#include "client/ScreenPrintout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "client/PageText.h"
#include "client/ShowingScreens.h"
#include "client/ViewLookup.h"
#include "platform/services/LocalSharingClient.h"
#include "platform/services/Sharing.h"
#include "platform/ui/alerts/ActionSheet.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/controls/WebView.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "shell/start/MainViewController.h"

namespace haldren {

namespace {

std::string roundedFrame(const ui::Rect& r) {
  return "(" + roundedFigure(r.x()) + "," + roundedFigure(r.y()) + "," + roundedFigure(r.width()) +
         "," + roundedFigure(r.height()) + ")";
}

std::optional<ui::Rect> intersection(const ui::Rect& a, const ui::Rect& b) {
  const double x1 = std::max(a.x(), b.x()), y1 = std::max(a.y(), b.y());
  const double x2 = std::min(a.maxX(), b.maxX()), y2 = std::min(a.maxY(), b.maxY());
  if (x2 <= x1 || y2 <= y1) return std::nullopt;
  return ui::Rect{x1, y1, x2 - x1, y2 - y1};
}

// Where a label's text is drawn within its bounds: its lines as measured,
// centred top to bottom as a label draws them, placed across by the label's
// alignment.
ui::Rect textRectOf(const ui::Label& label) {
  const ui::Rect bounds = label.bounds();
  double width = 0, height = 0;
  for (const auto& line : label.visibleLines()) {
    width = std::max(width, line.width);
    height += line.height;
  }
  width = std::min(width, bounds.width());
  double x = 0;
  if (label.textAlignment() == ui::TextAlignment::Center) x = (bounds.width() - width) / 2;
  if (label.textAlignment() == ui::TextAlignment::Right) x = bounds.width() - width;
  return {bounds.x() + x, bounds.y() + (bounds.height() - height) / 2, width, height};
}

// What is visible of what `view` draws, within `clip` (the window's
// coordinates): a label's text, else the view's frame.
std::optional<ui::Rect> drawnArea(const ui::View& view, const ui::Rect& clip) {
  if (auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty())
    return intersection(label->convertRect(textRectOf(*label), nullptr), clip);
  return intersection(view.frameInWindow(), clip);
}

const ui::View* cellOf(const ui::View& view) {
  for (const ui::View* p = &view; p; p = p->superviewRaw()) {
    if (dynamic_cast<const ui::TableViewCell*>(p) || dynamic_cast<const ui::CollectionViewCell*>(p))
      return p;
  }
  return nullptr;
}

// What a finger finds on screen: the views that show something, each as a
// short text, with the cell that holds it.
struct Shown {
  ui::ViewPtr view;
  std::string text;
  const ui::View* cell;
};

// Whether `upper` is drawn over `lower` (neither holds the other): the one
// whose branch comes later under their nearest common holder is on top.
bool drawnAbove(const ui::View& upper, const ui::View& lower) {
  std::vector<const ui::View*> upperChain, lowerChain;
  for (const ui::View* p = &upper; p; p = p->superviewRaw()) upperChain.push_back(p);
  for (const ui::View* p = &lower; p; p = p->superviewRaw()) lowerChain.push_back(p);
  auto u = upperChain.rbegin(), l = lowerChain.rbegin();
  if (u == upperChain.rend() || l == lowerChain.rend() || *u != *l) return true;  // apart
  const ui::View* holder = *u;
  while (++u != upperChain.rend() && ++l != lowerChain.rend() && *u == *l) holder = *u;
  if (u == upperChain.rend() || l == lowerChain.rend()) return false;
  for (const auto& child : holder->subviews()) {
    if (child.get() == *u) return false;  // the upper side's branch comes first: beneath
    if (child.get() == *l) return true;
  }
  return true;
}

// A small red mark with nothing in it: a dot that says something is new
// (a voice not yet played).
bool isDot(const ui::View& view) {
  const ui::Rect f = view.frame();
  return view.subviews().empty() && view.displayText().empty() && f.width() > 0 && f.height() > 0 &&
         f.width() <= 12 && f.height() <= 12 && view.backgroundColor() == ui::Color::red();
}

// A web page: its address, and once loaded its text, a line a block.
std::string webPageText(const ui::WebView& page, bool full) {
  std::string text = "[web page] " + page.request()->url;
  if (page.isLoading()) return text + " (loading)";
  for (const auto& line : pageTextLines(page.content()))
    text += "\n\"" + oneLine(line, full) + "\"";
  return text;
}

class FingerView {
 public:
  FingerView(ui::Window& window, const ui::View* tabBar, bool full)
      : window_(window), tabBar_(tabBar), full_(full) {}

  void collect(const ui::ViewPtr& view, const ui::Rect& clip) {
    if (!view || view->isHidden() || view->alpha() <= 0.01 || view.get() == tabBar_) return;
    const auto area = intersection(view->frameInWindow(), clip);
    // Scroll views and clipping views show only what lies inside them.
    const bool clips = view->clipsToBounds() || dynamic_cast<const ui::ScrollView*>(view.get());
    if (clips && !area) return;
    const ui::Rect inner = clips ? *area : clip;
    if (auto* hud = dynamic_cast<const ui::ProgressHUD*>(view.get())) {
      add(view, area, "[notice] " + oneLine(hud->displayText(), full_));
      return;
    }
    if (dynamic_cast<const ui::TextField*>(view.get())) return;  // on the fields line
    if (auto* input = dynamic_cast<const ui::TextView*>(view.get()); input && input->isEditable())
      return;
    if (auto* button = dynamic_cast<const ui::Button*>(view.get())) {
      // What is on the button as far as it shows: a label scrolled out of
      // its list or under a bar is not read, though the button's edge is.
      std::string text = buttonFace(*button, full_, [&](const ui::View& face) {
        const auto shown = drawnArea(face, inner);
        return shown && reached(face, *shown);
      });
      if (text.empty() && !buttonFace(*button, full_).empty()) return;  // nothing of it shows
      if (text.empty()) text = "(a button without a title)";
      if (button->isSelected()) text += " selected";
      if (!button->isEnabled() || !button->isUserInteractionEnabled()) text += " disabled";
      add(view, area, "[" + text + "]");
      return;
    }
    if (auto* toggle = dynamic_cast<const ui::Switch*>(view.get())) {
      add(view, area, std::string("[switch ") + (toggle->isOn() ? "on" : "off") + "]");
      return;
    }
    if (auto* page = dynamic_cast<const ui::WebView*>(view.get()); page && page->request()) {
      add(view, area, webPageText(*page, full_));
    }
    if (auto* image = dynamic_cast<const ui::ImageView*>(view.get())) {
      if (const std::string text = imageText(*image); !text.empty())
        add(view, area, "<" + text + ">");
    } else if (isDot(*view)) {
      add(view, area, "<red dot>");
    } else if (!view->displayText().empty()) {
      // A text is covered where its letters are, not where its frame's
      // middle falls: a row's title runs under the value beside it.
      add(view, drawnArea(*view, clip), "\"" + oneLine(view->displayText(), full_) + "\"");
    }
    for (const auto& sub : view->subviews()) collect(sub, inner);
  }

  // One line a view, in reading order; the views of one cell on one line.
  std::string lines() {
    std::vector<ui::ViewPtr> keys;
    std::map<const ui::View*, std::vector<ui::ViewPtr>> inCell;
    std::map<const ui::View*, std::string> textOf;
    for (const auto& item : shown_) {
      textOf[item.view.get()] = item.text;
      if (!item.cell) {
        keys.push_back(item.view);
        continue;
      }
      auto& members = inCell[item.cell];
      if (members.empty()) keys.push_back(ui::sharedOf(const_cast<ui::View*>(item.cell)));
      members.push_back(item.view);
    }
    sortInReadingOrder(keys);
    std::string out;
    for (const auto& key : keys) {
      auto cell = inCell.find(key.get());
      if (cell == inCell.end()) {
        out += textOf[key.get()] + "\n";
        continue;
      }
      auto members = cell->second;
      sortInReadingOrder(members);
      std::string line = "-";
      for (const auto& member : members) line += " " + textOf[member.get()];
      if (auto* row = dynamic_cast<const ui::TableViewCell*>(key.get()); row && row->isSelected())
        line += " (selected)";
      out += line + "\n";
    }
    return out;
  }

 private:
  // Shown when a finger at the middle of what is visible of it (of a text,
  // its letters: `area`) would reach it, something in it, what holds it or
  // what lies beneath it: not under a pop-up, a cover or a bar.
  void add(const ui::ViewPtr& view, const std::optional<ui::Rect>& area, std::string text) {
    if (!area || !reached(*view, *area)) return;
    shown_.push_back({view, std::move(text), cellOf(*view)});
  }

  // Whether a finger at the middle of `area` (what is visible of `view`)
  // meets it, something in it, what holds it or what lies beneath it. A
  // view that takes no touches (a label) lets the finger through to what
  // lies under it, such as its row's background: only what is drawn over
  // it covers it, a pop-up, a cover, or a bar (the navigation bar, the tab
  // bar) that the list runs under.
  bool reached(const ui::View& view, const ui::Rect& area) const {
    const ui::Point middle{area.x() + area.width() / 2, area.y() + area.height() / 2};
    const auto hit = window_.hitTest(middle);
    return !hit || hit.get() == &view || hit->isDescendantOf(&view) ||
           view.isDescendantOf(hit.get()) || !drawnAbove(*hit, view);
  }

  ui::Window& window_;
  const ui::View* tabBar_;
  bool full_;
  std::vector<Shown> shown_;
};

// The visible tree, one line a view: hidden and transparent views left out,
// the shell's tab bar left to the header, notices marked as such.
void printTree(const ui::View& view, int depth, const ui::View* tabBar, bool full,
               std::string& out) {
  if (view.isHidden() || view.alpha() <= 0.01 || &view == tabBar) return;
  if (auto* hud = dynamic_cast<const ui::ProgressHUD*>(&view)) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += "[notice] " + shown(hud->displayText(), full) + "\n";
    return;
  }
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += view.className() + " " + roundedFrame(view.frame());
  if (auto owner = view.owningController()) out += " <" + owner->className() + ">";
  if (!view.displayText().empty()) out += " \"" + shown(view.displayText(), full) + "\"";
  if (const std::string picture = pictureName(view); !picture.empty())
    out += " picture=\"" + picture + "\"";
  if (const std::string shape = maskOf(view); !shape.empty()) out += " mask=\"" + shape + "\"";
  if (view.tag() != 0) out += " tag=" + std::to_string(view.tag());
  if (auto* control = dynamic_cast<const ui::Control*>(&view)) {
    if (control->isSelected()) out += " selected";
    if (!control->isEnabled()) out += " disabled";
  }
  out += '\n';
  for (const auto& sub : view.subviews()) printTree(*sub, depth + 1, tabBar, full, out);
}

std::string controllerTitle(const ui::ViewControllerPtr& screen) {
  if (!screen) return {};
  if (!screen->title().empty()) return screen->title();
  return screen->className();
}

services::LocalSharingClient* localSharing() {
  return dynamic_cast<services::LocalSharingClient*>(&services::Sharing::client());
}

}  // namespace

std::string renderScreen(bool full, bool tree) {
  std::ostringstream text;
  auto window = currentWindow();
  if (!window) return "(no window)\n";
  layOut(*window);
  const auto root = window->topViewController();
  text << "=== " << (root ? root->className() : std::string("(no screen)"));
  if (root && root->className().find("Placeholder") != std::string::npos)
    text << " (not built yet)";
  const ui::View* tabBar = nullptr;
  if (auto tabs = showingTabs(root)) {
    text << " | tabs:";
    if (auto shell = std::dynamic_pointer_cast<MainViewController>(tabs)) {
      for (const auto& button : shell->tabButtons()) {
        const bool selected = button->tag() == tabs->selectedIndex();
        text << ' ' << button->tag() << (selected ? "[" : " ") << button->lable()->text()
             << (selected ? "]" : "");
        tabBar = button->superviewRaw();
      }
    } else {
      text << " selected " << tabs->selectedIndex();
    }
  }
  if (auto navigation = showingNavigation(root)) {
    text << " | screens:";
    const auto& stack = navigation->viewControllers();
    for (std::size_t i = 0; i < stack.size(); ++i) {
      text << (i == 0 ? " " : " > ") << controllerTitle(stack[i]);
      // A stand-in pushed on a stack says so as the window's root does.
      if (stack[i]->className().find("Placeholder") != std::string::npos) {
        text << " (not built yet)";
      }
    }
  }
  // Paging views do not show their page in the tree; say it here.
  std::vector<ui::ViewPtr> views;
  collectVisible(window, views);
  const auto pager = frontMost<ui::ScrollView>(
      views,
      [](const std::shared_ptr<ui::ScrollView>& scroll) { return scroll->isPagingEnabled(); });
  if (pager && pager->bounds().size.width > 0) {
    const double width = pager->bounds().size.width;
    const int pages = static_cast<int>(std::ceil(pager->contentSize().width / width));
    text << " | page " << pager->currentPage() + 1 << " of " << pages;
  }
  if (ui::Application::shared().applicationState() == ui::ApplicationState::Background) {
    text << " | in the background";
  }
  text << '\n';
  // An alert or an action sheet takes every touch until it is answered: the
  // screen behind it is out of a finger's reach, so only the pop-up prints
  // (the tree still shows everything).
  const bool popUp =
      !ui::AlertView::visibleAlerts().empty() || !ui::ActionSheet::visibleSheets().empty();
  // Empty fields show nothing in the tree; name them by placeholder for
  // the type command.
  std::string fields;
  for (const auto& view : views) {
    if (auto input = std::dynamic_pointer_cast<ui::TextView>(view); input && input->isEditable()) {
      fields += " [" + shown(placeholderOver(*input), full) + "]";
      if (!input->text().empty()) fields += "=\"" + shown(input->text(), full) + "\"";
      continue;
    }
    auto field = std::dynamic_pointer_cast<ui::TextField>(view);
    if (!field) continue;
    fields += " [" + shown(fieldName(*field), full) + "]";
    if (!field->text().empty()) fields += "=\"" + shown(field->displayText(), full) + "\"";
  }
  if (!fields.empty() && (tree || !popUp)) text << "fields:" << fields << '\n';
  if (tree) {
    std::string lines;
    printTree(*window, 0, tabBar, full, lines);
    text << lines;
  } else if (!popUp) {
    FingerView finger(*window, tabBar, full);
    finger.collect(window, window->bounds());
    text << finger.lines();
  }
  const auto alerts = ui::AlertView::visibleAlerts();
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    const auto& alert = alerts[i];
    text << "[alert " << i + 1 << " of " << alerts.size() << "] \"" << alert->title() << '"';
    if (!alert->message().empty()) text << " \"" << shown(alert->message(), full) << '"';
    for (int f = 0; auto field = alert->textFieldAtIndex(f); ++f) {
      text << " field " << f << (field->isSecureTextEntry() ? " (secure)" : "") << "=\""
           << field->displayText() << '"';
    }
    text << " buttons:";
    for (const auto& title : alert->buttonTitles()) text << " [" << title << ']';
    text << '\n';
  }
  text << renderSheets();
  if (auto& menu = ui::MenuController::shared(); menu.isMenuVisible()) {
    text << "[menu]";
    for (const auto& item : menu.menuItems()) text << " [" << item.title << ']';
    text << '\n';
  }
  text << renderServicePanels();
  return text.str();
}

std::string renderSheets() {
  std::ostringstream text;
  for (const auto& sheet : ui::ActionSheet::visibleSheets()) {
    text << "[sheet] \"" << sheet->title() << "\" buttons:";
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
      text << " [" << sheet->buttonTitleAtIndex(i) << ']';
    text << '\n';
  }
  return text.str();
}

std::string renderServicePanels() {
  auto* sharing = localSharing();
  const services::SharePanel* panel = sharing ? sharing->openPanel() : nullptr;
  if (!panel) return {};
  std::string line =
      "[share panel] \"" + panel->text + "\" picture \"" + panel->imageName + "\" platforms:";
  for (auto platform : panel->platforms) {
    line += std::string(" [") + services::sharePlatformName(platform) + "]";
  }
  return line + "\n";
}

}  // namespace haldren
