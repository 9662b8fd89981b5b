#pragma once
// The text of a web page as a member reads it on screen: what its body
// shows, one line for each block (a heading, a paragraph, a list item, a
// table row, a line break), in the order of the page. Tags are dropped, and
// with them what a page does not show (its head and title, scripts, styles,
// comments); character references are read (&amp; as &, &#20320; as 你);
// runs of blanks and line ends within a block are one blank, and empty
// lines are left out. Bytes that are no UTF-8 read as U+FFFD.
#include <string>
#include <vector>

namespace haldren {

std::vector<std::string> pageTextLines(const std::string& html);

}  // namespace haldren
