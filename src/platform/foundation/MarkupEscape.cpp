/*
 * Escapes byte by byte, copying every byte but the five markup characters unchanged, so multibyte
 * UTF-8 passes through whole. Quotes become entities only under Quotes::escaped.
 */
#include "platform/foundation/MarkupEscape.h"

namespace sys {

std::string escapedMarkup(std::string_view text, Quotes quotes) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += quotes == Quotes::escaped ? "&quot;" : "\"";
        break;
      case '\'':
        out += quotes == Quotes::escaped ? "&#39;" : "'";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace sys
