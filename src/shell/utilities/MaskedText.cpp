/*
 * Masks a value by keeping the first element of ui::characters(text) and writing one "*" per
 * further element; empty text gives "".
 */
#include "shell/utilities/MaskedText.h"

#include "platform/ui/text/Text.h"

namespace haldren {

std::string maskedAfterFirst(const std::string& text) {
  const auto characters = ui::characters(text);
  if (characters.empty()) return "";
  std::string shown = characters.front();
  for (std::size_t i = 1; i < characters.size(); ++i) shown += "*";
  return shown;
}

}  // namespace haldren
