#pragma once
// The window as the front end prints it: a header (the showing screen, the
// tabs, the stack of screens, the page of a paging view), the fields by
// name, what a finger finds on screen, and what lies over the screen
// (alerts, action sheets, the services' panels).
//
// What a finger finds: the views that show something (texts, buttons in
// brackets, small pictures by name in <> and pictures of pixels by their
// size, switches, notices), top to bottom and left to right, one line each
// and the views of one list row on one line after a "-". Left out: what is
// hidden, outside the window, scrolled out of its list or page, or covered
// (by a view laid over it, the navigation bar or the tab bar; a text where
// its letters are, whatever its frame runs under), and so each label and
// picture on a button. Line breaks show as \n. While an alert or
// an action sheet is up, only it prints after the header: it takes every
// touch, so nothing behind it is in reach.
#include <string>

namespace haldren {

// `full`: long texts whole. `tree`: the whole visible view tree instead,
// one line a view with its class and frame.
std::string renderScreen(bool full = false, bool tree = false);
// Open action sheets, one line each.
std::string renderSheets();
// What the services show over the screen (the open share panel), one line
// each; empty when nothing.
std::string renderServicePanels();

}  // namespace haldren
