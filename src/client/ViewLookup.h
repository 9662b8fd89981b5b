#pragma once
// The views of the window as a member finds them: what is visible, what a
// view is called (its text, a picture button's picture, a field's
// placeholder or the label beside it).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "platform/ui/driver/Finger.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace haldren {

// The window the member sees: the app's, else the key window.
std::shared_ptr<ui::Window> currentWindow();

// Lays the window out until no view in it waits for layout: a view's own
// layout may ask again for its holder's (a list that sizes its footer),
// which one pass would leave to a later loop turn, so what the printout
// and the finger read would be laid out only in part.
void layOut(ui::Window& window);
// The views a member can see, depth first (later ones are drawn on top):
// hidden and transparent ones, and what they hold, left out.
void collectVisible(const ui::ViewPtr& view, std::vector<ui::ViewPtr>& out);
// The same for the whole window, laid out (layOut) first.
std::vector<ui::ViewPtr> visibleViews(ui::Window& window);
// The front-most of `views` (in the order above, so drawn over the others)
// that is a T and that `wanted` takes; null when none is. What a finger
// meets first among the lists or grids on the screen.
template <class T, class Wanted>
std::shared_ptr<T> frontMost(const std::vector<ui::ViewPtr>& views, Wanted&& wanted) {
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto view = std::dynamic_pointer_cast<T>(*it);
    if (view && wanted(view)) return view;
  }
  return nullptr;
}

// The picture a button without a title shows (its image, else its
// background), by name: what a person sees of it and taps it by.
std::string pictureName(const ui::View& view);
// What a person reads on a button, as the printout shows it inside its
// brackets: its own title (quoted) or picture, else the texts (quoted) and
// pictures of the labels and image views inside it, in reading order. A
// box that shows nothing until it is ticked is named by the picture its
// tick shows; a button drawn by its border alone by its shape ("(a ring)"
// when round); one that shows only a picture of pixels (an avatar) by its
// size ("picture 60x60"). Empty for a button with nothing on it at all.
// `seen`: of the labels and pictures inside, only those it takes (what is
// not clipped or covered).
std::string buttonFace(const ui::Button& button, bool full,
                       const std::function<bool(const ui::View&)>& seen = {});
// What a tap names `view` by: its text, its picture, an empty box's tick,
// a bordered button's shape ("ring", "box"), a picture's words as printed;
// empty when it has none.
std::string tapName(const ui::View& view);
// What the printout shows of a picture between < and >, and what a person
// taps it by: a small picture's name; a chat bubble and the picture in it
// by their shape and side ("bubble tail left", "picture 135x90, bubble tail
// left"); a voice's speaker as "voice", or "voice playing" while it plays;
// a picture of pixels (an avatar, a photo) by the size it shows at
// ("picture 40x40"), whatever its size. Empty for a picture that is a
// backdrop (a large one of the app's own without a shape, or one of a
// single colour).
std::string imageText(const ui::ImageView& image);
// The drawn shape a picture shows through, as words ("bubble tail left");
// empty for a view shown whole.
std::string maskOf(const ui::View& view);
// A text view has no placeholder of its own: screens lay a label of the
// same frame over it that shows while it is empty. That label's text names
// the text view.
std::string placeholderOver(const ui::TextView& input);
// A field without a placeholder is named by the label a person reads beside
// it: the nearest one on its left, in the same row.
std::string labelBeside(const ui::TextField& field);
// What a field is called on the screen: its placeholder, else its label.
std::string fieldName(const ui::TextField& field);
// Whether `view` shows `text`: as its text, its picture or its field name.
bool textMatches(const ui::View& view, const std::string& text);

// `text` as names are compared: full-width punctuation and blanks read as
// their plain forms (，as ",", （ as "(", the ideographic blank as " "), and
// blanks at either end dropped.
std::string plainText(const std::string& text);

// Which of several views that answer to one name a member means: the one at
// a position of the list the front end printed (#N, from 1), or the one
// whose row (or cell) shows a text (in ROW).
struct ViewChoice {
  int position = 0;  // 0: not given
  std::string row;   // empty: not given
  bool given() const { return position > 0 || !row.empty(); }
  // " #2" or " in 开心", as typed after the name.
  std::string typed() const;
};
// Takes a choice out of `args` at `at`: "in ROW" (two arguments) or "#N"
// (one). Absent, with the reason, for a malformed one; a choice not given
// when args[at] is neither.
std::optional<ViewChoice> takeChoice(std::vector<std::string>& args, std::size_t at,
                                     std::string* error);

// The texts of the row (or cell) that holds `view`, joined by " | ", the
// view's own left out; without a cell, those of its superview.
std::string rowText(const ui::View& view);
// The view a finger on `view` acts on: the nearest control, cell or view
// with a tap recogniser at or above where it lands (`hit`).
ui::ViewPtr actingView(const ui::ViewPtr& hit);
// Sorts top to bottom, then left to right, by the frames in the window.
void sortInReadingOrder(std::vector<ui::ViewPtr>& views);

// The views showing `text` that a finger reaches and that react to a tap
// (not `forTap`: or to a gesture of their own, a long press, say), one for
// each view that acts (a button and its title are one), in reading order.
// `why`: the reason the first unreachable one could not be reached.
std::vector<ui::ViewPtr> reachableNamed(ui::Window& window, ui::Finger& finger,
                                        const std::string& text, std::string* why,
                                        bool forTap = true);

// The one view of `matches` (in reading order, several may act alike) that
// `choice` names: with no choice, the only one; else null with the message
// to print: none, or several listed with their rows as `verb NAME #N`
// would choose them.
ui::ViewPtr chooseView(const std::vector<ui::ViewPtr>& matches, const ViewChoice& choice,
                       const std::string& verb, const std::string& name, std::string* message);

// A text as a person reads it in the printout: long ones shortened, with
// their length (all of it with `full`).
std::string shown(const std::string& text, bool full);
// The same on one line: line breaks as \n.
std::string oneLine(const std::string& text, bool full);
// A figure as a person reads it: at most one decimal, none when whole.
std::string roundedFigure(double value);

}  // namespace haldren
