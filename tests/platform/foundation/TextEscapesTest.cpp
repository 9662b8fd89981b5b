/*
 * Checks the text escaping helpers against fixed expected texts: percent-escaping a whole URL
 * string and a single component, decoding both back, building URLs in which a value stays one
 * segment or one query value, escaping markup, and writing names in Latin letters. Each escape row
 * is checked in both directions, so an escaper and its decoder are tested as a pair.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/MarkupEscape.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Transliteration.h"
#include "platform/foundation/URLBuilder.h"

namespace {

// Expected texts made by Python's urllib.parse.quote with safe="!$&'()*+,-./:;=?@_~"
// (the URL string) and safe="-._~" (a segment or query value).
struct EscapeCase {
  const char* text;
  // urlString keeps the characters that delimit a URL, so "a&b=c+d/e" passes unchanged, while
  // component escapes them as well (& to %26, = to %3D, + to %2B, / to %2F) so the value cannot
  // split the URL around it.
  const char* urlString;
  const char* component;
};

const EscapeCase kEscapes[] = {
    {"张三", "%E5%BC%A0%E4%B8%89", "%E5%BC%A0%E4%B8%89"},
    {"a b", "a%20b", "a%20b"},
    {"a&b=c+d/e", "a&b=c+d/e", "a%26b%3Dc%2Bd%2Fe"},
    {"100%", "100%25", "100%25"},
    {"#1", "%231", "%231"},
    {"😀", "%F0%9F%98%80", "%F0%9F%98%80"},
    {"~!$'()*,.:;?@_-", "~!$'()*,.:;?@_-", "~%21%24%27%28%29%2A%2C.%3A%3B%3F%40_-"},
    {"\"<>\\^`{|}[]", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
    {"昵称 Ann", "%E6%98%B5%E7%A7%B0%20Ann", "%E6%98%B5%E7%A7%B0%20Ann"},
    {"", "", ""},
};

// Each row is checked four ways, both escapers and the decoder on both encodings; the empty row
// checks that nothing escapes and decodes to nothing.
TEST(PercentEscape, EscapesAsAUrlStringAndAsOneComponent) {
  for (const auto& c : kEscapes) {
    EXPECT_EQ(sys::addingPercentEscapes(c.text), c.urlString) << c.text;
    EXPECT_EQ(sys::escapedQueryValue(c.text), c.component) << c.text;
    EXPECT_EQ(sys::removingPercentEscapes(c.urlString), c.text) << c.text;
    EXPECT_EQ(sys::removingPercentEscapes(c.component), c.text) << c.text;
  }
  // Control characters and line breaks a member may type.
  EXPECT_EQ(sys::addingPercentEscapes("a\nb\tc"), "a%0Ab%09c");
}

// A "%" without two hex digits after it is kept as it is, and lowercase hex is accepted. The
// result has no value when the decoded bytes are not whole UTF-8: "%E5%BC" stops partway through a
// sequence, and "%FF" can never start one.
TEST(PercentEscape, DecoderKeepsLoneSignsAndRefusesBrokenUtf8) {
  EXPECT_EQ(sys::removingPercentEscapes("50%"), "50%");
  EXPECT_EQ(sys::removingPercentEscapes("%zz%4"), "%zz%4");
  EXPECT_EQ(sys::removingPercentEscapes("%e5%bc%a0"), "张");
  EXPECT_FALSE(sys::removingPercentEscapes("%E5%BC"));
  EXPECT_FALSE(sys::removingPercentEscapes("%FF"));
}

// Within a segment a value made only of dots is escaped (%2E) so it cannot step up a path level,
// but in a query value it stays literal; "/", "?", "#" and "&" are escaped in both, so no value
// adds a level, a query, a fragment or a parameter.
TEST(URLBuilder, AValueStaysOneSegmentOrOneQueryValue) {
  struct Case {
    const char* value;
    const char* segment;
    const char* query;
  } cases[] = {
      {"a1.png", "http://h/head_image/a1.png", "http://h/fund.html?fundid=a1.png"},
      {"../etc/passwd", "http://h/head_image/..%2Fetc%2Fpasswd",
       "http://h/fund.html?fundid=..%2Fetc%2Fpasswd"},
      {"..", "http://h/head_image/%2E%2E", "http://h/fund.html?fundid=.."},
      {".", "http://h/head_image/%2E", "http://h/fund.html?fundid=."},
      {"x?admin=1#top", "http://h/head_image/x%3Fadmin%3D1%23top",
       "http://h/fund.html?fundid=x%3Fadmin%3D1%23top"},
      {"12&userId=9", "http://h/head_image/12%26userId%3D9",
       "http://h/fund.html?fundid=12%26userId%3D9"},
      {"头像 1.jpg", "http://h/head_image/%E5%A4%B4%E5%83%8F%201.jpg",
       "http://h/fund.html?fundid=%E5%A4%B4%E5%83%8F%201.jpg"},
      {"", "http://h/head_image/", "http://h/fund.html?fundid="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sys::URLBuilder("http://h").path("/head_image/").segment(c.value).str(), c.segment);
    EXPECT_EQ(sys::URLBuilder("http://h").path("/fund.html").query("fundid", c.value).str(),
              c.query);
  }
}

// segment puts a "/" before its value; query starts with "?", or with "&" when a query is already
// there; a bare trailing "?" is reused, not doubled.
TEST(URLBuilder, SegmentsAndQueriesJoin) {
  EXPECT_EQ(sys::URLBuilder("http://h/a").segment("b").segment("c d").str(), "http://h/a/b/c%20d");
  EXPECT_EQ(sys::URLBuilder("http://h/p?x=1").query("y", "2").query("z", "3").str(),
            "http://h/p?x=1&y=2&z=3");
  EXPECT_EQ(sys::URLBuilder("http://h/p?").query("y", "2").str(), "http://h/p?y=2");
}

// By default only <, > and & change; Quotes::escaped also turns " into &quot; and ' into &#39;.
TEST(MarkupEscape, NoTextOpensAnElementAndQuotesOnlyWhereAsked) {
  const std::string text = "<b>\"A&B\"</b> 'c'";
  EXPECT_EQ(sys::escapedMarkup(text), "&lt;b&gt;\"A&amp;B\"&lt;/b&gt; 'c'");
  EXPECT_EQ(sys::escapedMarkup(text, sys::Quotes::escaped),
            "&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt; &#39;c&#39;");
  EXPECT_EQ(sys::escapedMarkup("张三"), "张三");
}

TEST(Transliteration, NamesInLatinLettersWithoutAccents) {
  struct Case {
    const char* name;
    const char* latin;
  } cases[] = {
      {"张三", "zhang san"},
      {"李", "li"},
      {"王小明", "wang xiao ming"},
      {"Émile", "Emile"},
      {"Ann", "Ann"},
      {"13800000001", "13800000001"},
      {"", ""},
      {"李Lee", "li Lee"},
  };
  // Each converted character becomes a syllable followed by a space, accents are dropped, and
  // Latin letters and digits pass through.
  for (const auto& c : cases) EXPECT_EQ(sys::latinLetters(c.name), c.latin) << c.name;
  // An unknown transform name gives back the input unchanged instead of failing.
  EXPECT_EQ(sys::transliterate("abc", "No-Such-Transform"), "abc");
  EXPECT_EQ(sys::transliterate("abc", "Any-Upper"), "ABC");
}

}  // namespace
