/*
 * Renders a view tree or a controller tree as indented text, two spaces per level of depth.
 * dumpView writes one line per view: class, frame, owning controller, text, tag, hidden and alpha.
 * It then adds either style details plus the view's own dumpDetails, or only a selected mark, and
 * recurses into subviews. dumpVC walks navigation stacks, tab lists with the selected tab starred,
 * or plain children, and then any presented controller. dumpScreen lays out the key window first,
 * then joins the controllers, views, visible alerts, action sheets and the edit menu.
 */
#include "platform/ui/driver/Dump.h"

#include <sstream>

#include "platform/ui/alerts/ActionSheet.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/Window.h"

namespace ui {

namespace {

// Six significant digits keep fractional values short: 93.75 prints as 93.75 and 1.0/3 as
// 0.333333.
std::string number(double v) {
  std::ostringstream os;
  os.precision(6);
  os << v;
  return os.str();
}

void dumpView(const View& v, int depth, const DumpOptions& o, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += v.className() + " " + toString(v.frame());
  if (auto vc = v.owningController()) out += " <" + vc->className() + ">";
  std::string text = v.displayText();
  if (!text.empty()) out += " \"" + text + "\"";
  if (v.tag() != 0) out += " tag=" + std::to_string(v.tag());
  if (v.isHidden()) out += " hidden";
  if (v.alpha() != 1) out += " alpha=" + number(v.alpha());
  if (o.details) {
    if (v.backgroundColor() && !v.backgroundColor()->isClear())
      out += " bg=" + toString(*v.backgroundColor());
    if (v.cornerRadius() != 0) out += " radius=" + number(v.cornerRadius());
    if (v.borderWidth() != 0)
      out += " border=" + number(v.borderWidth()) + ":" + toString(v.borderColor());
    if (!v.transform().isIdentity()) {
      const Transform& t = v.transform();
      out += " transform=[" + number(t.a) + "," + number(t.b) + "," + number(t.c) + "," +
             number(t.d) + "," + number(t.tx) + "," + number(t.ty) + "]";
    }
    for (auto& g : v.gestureRecognizers()) out += " +" + g->kind();
    // Each subclass appends its own text, each part starting with a space, as WebView's url and
    // status do.
    out += v.dumpDetails();
  } else {
    // Without details only controls add a state word, and only when selected.
    if (auto c = dynamic_cast<const Control*>(&v); c && c->isSelected()) out += " selected";
  }
  out += "\n";
  // A hidden view's own line is always written; only its subtree is left out.
  if (v.isHidden() && !o.includeHidden) return;
  for (auto& sub : v.subviews()) dumpView(*sub, depth + 1, o, out);
}

void dumpVC(const ViewControllerPtr& vc, int depth, std::string& out) {
  if (!vc) return;
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += vc->className();
  if (!vc->title().empty()) out += " \"" + vc->title() + "\"";
  if (vc->isOnScreen()) out += " on-screen";
  out += "\n";
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
    for (auto& c : nav->viewControllers()) dumpVC(c, depth + 1, out);
  } else if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
    int i = 0;
    for (auto& c : tab->viewControllers()) {
      out.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
      // The selected tab is marked "*" and the others get two spaces so the columns align. With
      // selectedIndex 1 the lines are "  tab 0" and "* tab 1".
      out += (i == tab->selectedIndex() ? "* tab " : "  tab ") + std::to_string(i) + "\n";
      dumpVC(c, depth + 2, out);
      ++i;
    }
  } else {
    for (auto& c : vc->childViewControllers()) dumpVC(c, depth + 1, out);
  }
  // Only a controller without a parent lists what it presents; a child controller's presentation
  // is not printed here.
  if (vc->presentedViewController() && !vc->parentViewController()) {
    out.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
    out += "presents:\n";
    dumpVC(vc->presentedViewController(), depth + 2, out);
  }
}

}  // namespace

std::string dump(const View& view, DumpOptions options) {
  std::string out;
  dumpView(view, 0, options, out);
  return out;
}

std::string dump(const ViewPtr& view, DumpOptions options) {
  // A null pointer yields the fixed line "(no view)\n" rather than an empty string.
  return view ? dump(*view, options) : std::string("(no view)\n");
}

std::string dumpControllers(const ViewControllerPtr& root) {
  std::string out;
  dumpVC(root, 0, out);
  return out;
}

std::string dumpScreen(DumpOptions options) {
  std::string out;
  auto window = Application::shared().keyWindow();
  if (!window) return "(no key window)\n";
  // Lays out the tree first, so the printed frames reflect pending layout changes.
  window->layoutTree();
  out += "controllers:\n" + dumpControllers(window->rootViewController());
  out += "views:\n" + dump(*window, options);
  for (auto& a : AlertView::visibleAlerts()) out += a->describe() + "\n";
  for (auto& s : ActionSheet::visibleSheets()) out += s->describe() + "\n";
  auto& menu = MenuController::shared();
  if (menu.isMenuVisible()) {
    out += "Menu [";
    for (std::size_t i = 0; i < menu.menuItems().size(); ++i)
      out += (i ? ", \"" : "\"") + menu.menuItems()[i].title + "\"";
    out += "]\n";
  }
  return out;
}

}  // namespace ui
