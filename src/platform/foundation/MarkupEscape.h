#pragma once
// Text placed into XML or HTML: "&", "<" and ">" become entities, so no text
// can open or close an element. Quotes are escaped too where the text may
// stand in an attribute (`Quotes::escaped`); a stored property list keeps its
// quotes as they are, as every reader of it expects.
#include <string>
#include <string_view>

namespace sys {

enum class Quotes { kept, escaped };

std::string escapedMarkup(std::string_view text, Quotes quotes = Quotes::kept);

}  // namespace sys
