#include "client/ViewLookup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "chat/conversation/ChatImageBubble.h"
#include "chat/conversation/ORVOMessageContentView.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "client/ArgumentRule.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/driver/Finger.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/Text.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

std::shared_ptr<ui::Window> currentWindow() {
  if (auto window = AppDelegate::shared()->window()) return window;
  return ui::Application::shared().keyWindow();
}

void collectVisible(const ui::ViewPtr& view, std::vector<ui::ViewPtr>& out) {
  if (!view || view->isHidden() || view->alpha() <= 0.01) return;
  out.push_back(view);
  for (const auto& sub : view->subviews()) collectVisible(sub, out);
}

namespace {

bool waitsForLayout(const ui::View& view) {
  if (view.needsLayout()) return true;
  return std::any_of(view.subviews().begin(), view.subviews().end(),
                     [](const auto& sub) { return waitsForLayout(*sub); });
}

}  // namespace

void layOut(ui::Window& window) {
  // A few passes settle every layout that asks for another; one that keeps
  // asking is left as it stands rather than holding the printout.
  for (int pass = 0; pass < 8; ++pass) {
    window.layoutTree();
    if (!waitsForLayout(window)) return;
  }
}

std::vector<ui::ViewPtr> visibleViews(ui::Window& window) {
  layOut(window);
  std::vector<ui::ViewPtr> views;
  collectVisible(window.self<ui::View>(), views);
  return views;
}

std::string pictureName(const ui::View& view) {
  auto* button = dynamic_cast<const ui::Button*>(&view);
  if (!button || !button->displayText().empty()) return {};
  if (auto image = button->currentImage(); image && !image->name().empty()) return image->name();
  if (auto image = button->currentBackgroundImage(); image) return image->name();
  return {};
}

namespace {

// The labels and pictures inside a button, in the order of the tree; with
// `seen`, only those it takes.
void facesInside(const ui::ViewPtr& view, std::vector<ui::ViewPtr>& out,
                 const std::function<bool(const ui::View&)>& seen = {}) {
  for (const auto& sub : view->subviews()) {
    if (sub->isHidden() || sub->alpha() <= 0.01) continue;
    bool face = false;
    if (auto* image = dynamic_cast<const ui::ImageView*>(sub.get())) {
      const auto picture = image->displayedImage();
      face = picture && (!picture->name().empty() || !imageText(*image).empty());
    } else if (dynamic_cast<const ui::Label*>(sub.get()) && !sub->displayText().empty()) {
      face = true;
    }
    if (face && (!seen || seen(*sub))) out.push_back(sub);
    facesInside(sub, out, seen);
  }
}

bool showsNothing(const ui::Button& button) {
  return button.displayText().empty() && !button.currentImage() && !button.currentBackgroundImage();
}

// The picture a box shows once ticked (its picture or its background in the
// selected state), when it shows nothing now.
std::string tickPicture(const ui::Button& button) {
  if (!showsNothing(button) || button.isSelected()) return {};
  auto tick = button.imageForState(ui::ControlState::Selected);
  if (!tick) tick = button.backgroundImageForState(ui::ControlState::Selected);
  return tick ? tick->name() : std::string();
}

// A button drawn only by its border: "ring" when it is round, else "box".
std::string drawnShape(const ui::Button& button) {
  if (!showsNothing(button) || button.borderWidth() <= 0) return {};
  std::vector<ui::ViewPtr> faces;
  facesInside(ui::sharedOf(const_cast<ui::Button*>(&button)), faces);
  if (!faces.empty()) return {};
  const ui::Rect f = button.frame();
  return button.cornerRadius() * 2 >= std::min(f.width(), f.height()) ? "ring" : "box";
}

}  // namespace

std::string roundedFigure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::round(value * 10) / 10);
  std::string out = text;
  if (out.ends_with(".0")) out.resize(out.size() - 2);
  return out == "-0" ? "0" : out;
}

std::string maskOf(const ui::View& view) {
  auto* bubble = dynamic_cast<const ChatImageBubble*>(&view);
  return bubble && bubble->maskLayer() ? bubble->maskLayer()->describe() : std::string();
}

namespace {

// Whether every pixel of `picture` is alike: a colour drawn as a picture.
bool oneColour(const ui::Image& picture) {
  const auto& rgba = picture.rgba();
  for (std::size_t i = 4; i + 4 <= rgba.size(); i += 4) {
    if (!std::equal(rgba.begin() + static_cast<long>(i), rgba.begin() + static_cast<long>(i) + 4,
                    rgba.begin()))
      return false;
  }
  return true;
}

// A picture made of pixels (an avatar or a photo from the server, another
// member's picture, one from the album) is what its view shows, whatever
// its size, and has no name: it is named by the size it shows at in a view
// of `frame` drawing it in `mode`. One of a single colour is a backdrop.
std::string pictureFromOutside(const ui::Image& picture, ui::Size frame, ui::ContentMode mode) {
  if (!picture.hasPixels() || frame.width <= 0 || frame.height <= 0 || oneColour(picture))
    return {};
  ui::Size shown = frame;
  const ui::Size own = picture.size();
  if (mode == ui::ContentMode::ScaleAspectFit && own.width > 0 && own.height > 0) {
    const double factor = std::min(frame.width / own.width, frame.height / own.height);
    shown = {own.width * factor, own.height * factor};
  } else if (mode != ui::ContentMode::ScaleToFill && mode != ui::ContentMode::ScaleAspectFill &&
             mode != ui::ContentMode::Redraw) {
    shown = own;  // drawn at its own size
  }
  return "picture " + roundedFigure(shown.width) + "x" + roundedFigure(shown.height);
}

}  // namespace

std::string imageText(const ui::ImageView& image) {
  const auto picture = image.displayedImage();
  // A message's bubble shows the sender's side whatever its size.
  if (auto* bubble = dynamic_cast<const ORVOMessageContentView*>(&image);
      bubble && bubble->message() && maskOf(image).empty()) {
    return std::string("bubble tail ") + (bubble->message()->received ? "left" : "right");
  }
  // A voice's speaker: its pictures turn only while it plays.
  if (auto* bubble = dynamic_cast<const ORVOMessageContentView*>(image.superviewRaw());
      bubble && bubble->voiceConent().get() == &image) {
    auto* cell = dynamic_cast<const ORVOMessageTableViewCell*>(bubble->superviewRaw());
    return cell && cell->isPlaying() ? "voice playing" : "voice";
  }
  const ui::Rect f = image.frame();
  if (const std::string shape = maskOf(image); picture && !shape.empty()) {
    // A picture shown through a drawn shape (a chat picture in its bubble)
    // is a message's content, whatever its size.
    const std::string what = picture->name().empty() ? "picture " + roundedFigure(f.width()) + "x" +
                                                           roundedFigure(f.height())
                                                     : picture->name();
    return what + ", " + shape;
  }
  if (picture && picture->name().empty())
    return pictureFromOutside(*picture, f.size, image.contentMode());
  // A small picture carries meaning (a bank's logo, a tick or a cross); a
  // large one of the app's own is a backdrop.
  if (picture && !picture->name().empty() && f.width() <= 100 && f.height() <= 100)
    return picture->name();
  return {};
}

std::string buttonFace(const ui::Button& button, bool full,
                       const std::function<bool(const ui::View&)>& seen) {
  if (!button.displayText().empty()) return "\"" + oneLine(button.displayText(), full) + "\"";
  std::vector<ui::ViewPtr> faces;
  facesInside(ui::sharedOf(const_cast<ui::Button*>(&button)), faces, seen);
  // A background picture is a backdrop: what the button holds over it (a
  // title label, an icon) is what a member reads, and a missed tap names it
  // so too. The picture names the button only when nothing lies over it.
  const bool ownPicture = button.currentImage() && !button.currentImage()->name().empty();
  if (faces.empty() || ownPicture) {
    if (std::string picture = pictureName(button); !picture.empty()) return picture;
  }
  sortInReadingOrder(faces);
  std::string out;
  for (const auto& face : faces) {
    std::string part;
    if (auto* image = dynamic_cast<const ui::ImageView*>(face.get())) {
      part = imageText(*image);
      if (part.empty()) part = image->displayedImage()->name();
    } else {
      part = "\"" + oneLine(face->displayText(), full) + "\"";
    }
    out += (out.empty() ? "" : " ") + part;
  }
  if (out.empty()) {
    // A picture of pixels behind nothing (an avatar the button shows).
    for (const auto& picture : {button.currentImage(), button.currentBackgroundImage()}) {
      if (!picture || !picture->name().empty()) continue;
      if (std::string text =
              pictureFromOutside(*picture, button.frame().size, ui::ContentMode::ScaleToFill);
          !text.empty())
        return text;
    }
    if (const std::string tick = tickPicture(button); !tick.empty())
      return "(an empty box, ticked: " + tick + ")";
    if (const std::string shape = drawnShape(button); !shape.empty())
      return shape == "ring" ? "(a ring)" : "(an empty box)";
  }
  return out;
}

std::string tapName(const ui::View& view) {
  if (auto* field = dynamic_cast<const ui::TextField*>(&view); field && !fieldName(*field).empty())
    return fieldName(*field);
  if (!view.displayText().empty()) return view.displayText();
  if (std::string picture = pictureName(view); !picture.empty()) return picture;
  if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
    if (std::string tick = tickPicture(*button); !tick.empty()) return tick;
    return drawnShape(*button);
  }
  if (auto* image = dynamic_cast<const ui::ImageView*>(&view)) return imageText(*image);
  return {};
}

std::string placeholderOver(const ui::TextView& input) {
  const ui::View* parent = input.superviewRaw();
  if (!parent) return {};
  for (const auto& sibling : parent->subviews()) {
    auto* label = dynamic_cast<const ui::Label*>(sibling.get());
    if (label && label->frame() == input.frame() && !label->text().empty()) return label->text();
  }
  return {};
}

std::string labelBeside(const ui::TextField& field) {
  const ui::View* parent = field.superviewRaw();
  if (!parent) return {};
  const ui::Rect f = field.frame();
  const ui::Label* nearest = nullptr;
  for (const auto& sibling : parent->subviews()) {
    auto* label = dynamic_cast<const ui::Label*>(sibling.get());
    if (!label || label->text().empty() || label->isHidden()) continue;
    const ui::Rect l = label->frame();
    const bool sameRow = l.origin.y < f.maxY() && f.origin.y < l.maxY();
    if (!sameRow || l.origin.x >= f.origin.x) continue;
    if (!nearest || l.origin.x > nearest->frame().origin.x) nearest = label;
  }
  return nearest ? nearest->text() : std::string();
}

std::string fieldName(const ui::TextField& field) {
  return field.placeholder().empty() ? labelBeside(field) : field.placeholder();
}

bool textMatches(const ui::View& view, const std::string& text) {
  if (view.displayText() == text) return true;
  if (const std::string picture = pictureName(view); !picture.empty() && picture == text)
    return true;
  if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
    return fieldName(*field) == text;
  }
  // A box that shows nothing until ticked: by the picture of its tick; one
  // drawn by its border alone: by its shape.
  if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
    const std::string tick = tickPicture(*button);
    if (!tick.empty()) return tick == text;
    const std::string shape = drawnShape(*button);
    return !shape.empty() && shape == text;
  }
  // A picture that takes touches is named by its picture too, or as the
  // printout shows it.
  if (auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
    const auto picture = image->displayedImage();
    if (picture && picture->name() == text) return true;
    const std::string printed = imageText(*image);
    return !printed.empty() && printed == text;
  }
  return false;
}

std::string plainText(const std::string& text) {
  std::string out;
  for (const auto& c : ui::characters(text)) {
    // UTF-8 of U+FF01..U+FF5E: EF BC 81..EF BD 9E, the plain forms 0x21..0x7E.
    const auto* b = reinterpret_cast<const unsigned char*>(c.data());
    if (c.size() == 3 && b[0] == 0xEF && (b[1] == 0xBC || b[1] == 0xBD)) {
      const int code = ((b[1] & 0x3F) << 6 | (b[2] & 0x3F)) + 0xF000;
      if (code >= 0xFF01 && code <= 0xFF5E) {
        out += static_cast<char>(code - 0xFF01 + 0x21);
        continue;
      }
    }
    if (c == "\u3000") {
      out += ' ';
    } else if (c == "\u3001") {
      out += ',';
    } else if (c == "\u3002") {
      out += '.';
    } else if (c == "\u201c" || c == "\u201d") {
      out += '"';
    } else if (c == "\u2018" || c == "\u2019") {
      out += '\'';
    } else if (c == "\u3010") {
      out += '[';
    } else if (c == "\u3011") {
      out += ']';
    } else {
      out += c;
    }
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string ViewChoice::typed() const {
  if (position > 0) return " #" + std::to_string(position);
  if (!row.empty()) return " in " + quoted(row);
  return {};
}

std::optional<ViewChoice> takeChoice(std::vector<std::string>& args, std::size_t at,
                                     std::string* error) {
  ViewChoice choice;
  if (at >= args.size()) return choice;
  const std::string& word = args[at];
  if (word == "in") {
    if (at + 1 >= args.size() || args[at + 1].empty()) {
      *error = "in needs a text of the row, e.g. tap 删除 in 开心";
      return std::nullopt;
    }
    choice.row = args[at + 1];
    args.erase(args.begin() + static_cast<long>(at), args.begin() + static_cast<long>(at) + 2);
    return choice;
  }
  if (word.size() >= 2 && word[0] == '#' &&
      word.find_first_not_of("0123456789", 1) == std::string::npos) {
    choice.position = std::atoi(word.c_str() + 1);
    if (choice.position < 1) {
      *error = "a position counts from #1";
      return std::nullopt;
    }
    args.erase(args.begin() + static_cast<long>(at));
  }
  return choice;
}

namespace {

const ui::View* rowOf(const ui::View& view) {
  for (const ui::View* p = &view; p; p = p->superviewRaw()) {
    if (dynamic_cast<const ui::TableViewCell*>(p) || dynamic_cast<const ui::CollectionViewCell*>(p))
      return p;
  }
  return nullptr;
}

void textsIn(const ui::ViewPtr& view, const ui::View& leftOut, std::vector<ui::ViewPtr>& out) {
  if (!view || view.get() == &leftOut || view->isHidden() || view->alpha() <= 0.01) return;
  const bool buttonPart = dynamic_cast<const ui::Button*>(view->superviewRaw()) != nullptr;
  if (!buttonPart && (!view->displayText().empty() || !pictureName(*view).empty()))
    out.push_back(view);
  for (const auto& sub : view->subviews()) textsIn(sub, leftOut, out);
}

}  // namespace

std::string rowText(const ui::View& view) {
  const ui::View* row = rowOf(view);
  if (!row) row = view.superviewRaw();
  if (!row) return {};
  // The button that holds the view (its title) is left out with it.
  const ui::View* own = &view;
  if (dynamic_cast<const ui::Button*>(view.superviewRaw())) own = view.superviewRaw();
  std::vector<ui::ViewPtr> texts;
  for (const auto& sub : row->subviews()) textsIn(sub, *own, texts);
  sortInReadingOrder(texts);
  std::string out;
  for (const auto& text : texts) {
    std::string shownText = text->displayText();
    if (shownText.empty()) shownText = pictureName(*text);
    if (!out.empty()) out += " | ";
    out += shownText;
  }
  return out;
}

ui::ViewPtr actingView(const ui::ViewPtr& hit) {
  for (ui::View* p = hit.get(); p; p = p->superviewRaw()) {
    const bool acts = dynamic_cast<ui::Control*>(p) || dynamic_cast<ui::TableViewCell*>(p) ||
                      dynamic_cast<ui::CollectionViewCell*>(p) ||
                      std::any_of(p->gestureRecognizers().begin(), p->gestureRecognizers().end(),
                                  [](const auto& g) { return g->isEnabled(); });
    if (acts) return ui::sharedOf(p);
  }
  return hit;
}

void sortInReadingOrder(std::vector<ui::ViewPtr>& views) {
  // Top to bottom first; then each line (the views whose tops lie above the
  // middle of the line's first view) left to right.
  std::vector<std::pair<ui::Rect, ui::ViewPtr>> framed;
  for (auto& view : views) framed.emplace_back(view->frameInWindow(), view);
  std::stable_sort(framed.begin(), framed.end(), [](const auto& a, const auto& b) {
    return a.first.origin.y < b.first.origin.y;
  });
  for (std::size_t start = 0; start < framed.size();) {
    const ui::Rect& first = framed[start].first;
    const double middle = first.origin.y + first.size.height / 2;
    std::size_t end = start + 1;
    while (end < framed.size() && framed[end].first.origin.y < middle) ++end;
    std::stable_sort(
        framed.begin() + static_cast<long>(start), framed.begin() + static_cast<long>(end),
        [](const auto& a, const auto& b) { return a.first.origin.x < b.first.origin.x; });
    start = end;
  }
  for (std::size_t i = 0; i < views.size(); ++i) views[i] = framed[i].second;
}

std::vector<ui::ViewPtr> reachableNamed(ui::Window& window, ui::Finger& finger,
                                        const std::string& text, std::string* why, bool forTap) {
  std::vector<ui::ViewPtr> matches, acting;
  for (const auto& view : visibleViews(window)) {
    if (!textMatches(*view, text)) continue;
    auto hit = finger.landing(view);
    if (!hit) {
      if (why->empty()) *why = finger.why();
      continue;
    }
    auto actor = actingView(hit);
    // A tap's target; for other gestures also a view with a recogniser of
    // its own (a long press).
    const bool gesture = !forTap && std::any_of(actor->gestureRecognizers().begin(),
                                                actor->gestureRecognizers().end(),
                                                [](const auto& g) { return g->isEnabled(); });
    if (!ui::Finger::reacts(*view) && !gesture) {
      if (why->empty()) *why = "nothing there reacts to a tap";
      continue;
    }
    if (std::find(acting.begin(), acting.end(), actor) != acting.end()) continue;
    acting.push_back(actor);
    matches.push_back(view);
  }
  sortInReadingOrder(matches);
  return matches;
}

ui::ViewPtr chooseView(const std::vector<ui::ViewPtr>& matches, const ViewChoice& choice,
                       const std::string& verb, const std::string& name, std::string* message) {
  if (matches.empty()) return nullptr;
  if (!choice.given() && matches.size() == 1) return matches.front();
  if (choice.position > 0) {
    if (static_cast<std::size_t>(choice.position) <= matches.size())
      return matches[static_cast<std::size_t>(choice.position) - 1];
    *message = "there is no #" + std::to_string(choice.position) + ": \"" + name + "\" matches " +
               std::to_string(matches.size()) + (matches.size() == 1 ? " view" : " views");
    return nullptr;
  }
  std::vector<std::size_t> inRow;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (choice.row.empty() ||
        plainText(rowText(*matches[i])).find(plainText(choice.row)) != std::string::npos)
      inRow.push_back(i);
  }
  if (inRow.size() == 1) return matches[inRow.front()];
  std::string text;
  if (inRow.empty()) {
    text = "no row with \"" + choice.row + "\" holds \"" + name + "\"; the rows that do:\n";
    for (std::size_t i = 0; i < matches.size(); ++i) inRow.push_back(i);
  } else {
    text = "\"" + name + "\" matches " + std::to_string(inRow.size()) + " views" +
           (choice.row.empty() ? "" : " in rows with \"" + choice.row + "\"") +
           "; nothing was done. Say which with " + verb + " " + quoted(name) +
           " #N or in ROW (a text of its row):\n";
  }
  for (std::size_t i : inRow) {
    const auto& view = matches[i];
    text +=
        "  #" + std::to_string(i + 1) + " " + view->className() + " \"" + shown(name, false) + "\"";
    if (const std::string row = rowText(*view); !row.empty())
      text += " in row \"" + shown(row, false) + "\"";
    text += "\n";
  }
  text.pop_back();
  *message = text;
  return nullptr;
}

std::string oneLine(const std::string& text, bool full) {
  std::string out;
  for (char c : shown(text, full)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

std::string shown(const std::string& text, bool full) {
  constexpr std::size_t kLongest = 60;
  const auto chars = ui::characters(text);
  if (full || chars.size() <= kLongest) return text;
  std::string out;
  for (std::size_t i = 0; i < 40; ++i) out += chars[i];
  return out + "… (" + std::to_string(chars.size()) + " characters)";
}

}  // namespace haldren
