#pragma once
// Script conversion on ICU transforms. The contacts are put under the first
// letter of their names written in Latin letters without accents
// ("张三" → "zhang san", "Émile" → "Emile"): latinLetters() is the transform
// "Han-Latin; Latin-ASCII". Transforms are built once per id and shared (under
// a lock); any thread may call.
#include <string>
#include <string_view>

namespace sys {

// `text` through the ICU transform `transformId`; the text unchanged when
// the id names no transform.
std::string transliterate(std::string_view text, std::string_view transformId);
// "Han-Latin; Latin-ASCII".
std::string latinLetters(std::string_view text);

}  // namespace sys
