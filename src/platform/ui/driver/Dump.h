#pragma once
// A view tree as indented text, for the front end and failing tests. One
// line per view, two blanks of indent per level:
//   Label (10,0,80,50) "帐号：" font=System 17 color=rgba(0,0,0,1)
//   Button (0,0,93.75,49) "首页" tag=0 selected
// Hidden views are shown with "hidden" and their subtrees are left out
// unless `includeHidden`; alpha other than 1 is shown as "alpha=0.5".
#include <string>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"

namespace ui {

struct DumpOptions {
  bool includeHidden = false;
  bool details = true;  // fonts, colours, pictures and the like
};

std::string dump(const View& view, DumpOptions options = {});
std::string dump(const ViewPtr& view, DumpOptions options = {});
// The key window with the controllers' structure (root, navigation stacks,
// presented screens) and the visible alerts and action sheets on top.
std::string dumpScreen(DumpOptions options = {});
// Controllers only: class, title, stack, selected tab, presented.
std::string dumpControllers(const ViewControllerPtr& root);

}  // namespace ui
