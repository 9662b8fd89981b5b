/*
 * Runs text through ICU transforms by id, building each transform once and keeping it in a
 * process-wide cache for later calls.
 */
#include "platform/foundation/Transliteration.h"

#include <map>
#include <memory>
#include <mutex>

#include <unicode/translit.h>

namespace sys {

std::string transliterate(std::string_view text, std::string_view transformId) {
  // The lock covers lookup, creation and the transform itself, so concurrent calls run one at a
  // time.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::Transliterator>, std::less<>> transforms;
  std::lock_guard lock(mutex);
  auto it = transforms.find(transformId);
  if (it == transforms.end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(icu::StringPiece(transformId.data(), transformId.size())),
        UTRANS_FORWARD, status));
    // A failed id is cached as null, so later calls skip createInstance and return the text
    // unchanged.
    if (U_FAILURE(status)) made.reset();
    it = transforms.emplace(std::string(transformId), std::move(made)).first;
  }
  if (!it->second) return std::string(text);
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  it->second->transliterate(unicode);
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string latinLetters(std::string_view text) {
  return transliterate(text, "Han-Latin; Latin-ASCII");
}

}  // namespace sys
