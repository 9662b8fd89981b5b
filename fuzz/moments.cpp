// What the circle reads from a moments or show-off answer: each row fills a
// moment, whose row height never falls below the height of a moment without
// text and whose decoded text stays valid UTF-8; the show-off figures of a
// project row are never empty and never a failed division ("inf%", "nan%"),
// and carry only the types their rows can have.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Utf8.h"
#include "circle/CircleCell.h"
#include "circle/CircleSupport.h"
#include "circle/ShowOffFigures.h"
#include "platform/foundation/Value.h"
#include "shell/models/CircleModel.h"

namespace {

// A figure or title as a member may see it.
void checkShown(const std::string& text) {
  if (text.empty()) std::abort();
  for (const char* wrong : {"inf%", "nan%"}) {
    if (text.find(wrong) != std::string::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sys::Value answer = sys::Value::parse(text, nullptr, false);
  if (answer.is_discarded()) return 0;
  const bool textIsUtf8 = fuzztext::wellFormed(text);
  for (const auto& row : haldren::CircleSupport::rowsFrom(answer, 2)) {
    if (!row.is_object()) continue;
    haldren::CircleModel moment;
    moment.setValuesForKeysWithDictionary(row);
    const double height = haldren::CircleCell::heightForMoment(moment, 320);
    if (!std::isfinite(height) || height < haldren::CircleCell::kBaseHeight) std::abort();
    const std::string shown = haldren::CircleSupport::decoded(moment.content());
    if (textIsUtf8 && !fuzztext::wellFormed(shown)) std::abort();

    const auto figures = haldren::ShowOffFigures::forProject(moment);
    if (figures.type && (*figures.type < 1 || *figures.type > 18)) std::abort();
    for (const auto& value : figures.values) checkShown(value);
    for (const auto& key : figures.keys) checkShown(key);
    const auto small = haldren::ShowOffFigures::forProjectSmall(moment);
    if (small.type) {
      const int t = *small.type;
      if (!(t == 3 || (t >= 7 && t <= 12) || t == 15)) std::abort();
    }
    for (const auto& value : small.values) checkShown(value);
    for (const auto& key : small.keys) checkShown(key);
  }
  return 0;
}
