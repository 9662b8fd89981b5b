// A web page's text as the printout reads it: what its body shows, a line a
// block, whatever the markup around it.
#include "client/PageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(PageText, WhatTheBodyShowsALineABlock) {
  // Each case pairs raw HTML with the exact lines expected, in order; an empty vector means the
  // page yields no line at all.
  struct Case {
    // Shown by SCOPED_TRACE so a failing comparison names its case.
    const char* name;
    const char* html;
    Lines lines;
  };
  // The table covers the edge cases the test checks: malformed or unterminated markup, references
  // that do not parse (kept verbatim) and bytes that are not valid UTF-8. For example,
  // "&#x0010FFFF;" is expected to stay as written while "&#x10FFFF;" and "&#1114111;" both decode.
  const Case cases[] = {
      {"the sandbox's help page",
       "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta "
       "charset=\"utf-8\"><title>帮助中心</title>"
       "</head>\n<body>\n<h1>帮助中心</h1>\n<h2>如何注册？</h2><p>点击注册。</p>\n</body>\n</"
       "html>\n",
       {"帮助中心", "如何注册？", "点击注册。"}},
      {"blanks and line ends within a block are one blank",
       "<p>  Haldren \n\t 是一个\r\n平台 </p>",
       {"Haldren 是一个 平台"}},
      {"inline tags join their words",
       "<p>年化<b>8.5</b>%，<a href=\"/x\">详情</a></p>",
       {"年化8.5%，详情"}},
      {"a line break, a list, a table's cells",
       "一<br>二<br/><ul><li>甲</li><li>乙</li></ul>"
       "<table><tr><td>期限</td><td>6个月</td></tr></table>",
       {"一", "二", "甲", "乙", "期限 6个月"}},
      {"scripts, styles and comments show nothing",
       "<script>var s = '<p>不显示</p>';</script><STYLE>p{}</STYLE><!-- <p>注释</p> --><p>显示</p>",
       {"显示"}},
      {"a '>' inside a quoted attribute", "<p title=\"a > b\" class='c>d'>正文</p>", {"正文"}},
      {"character references",
       "<p>&lt;tag&gt; &amp; &quot;q&quot; &#20320;&#x597D; a&nbsp;b</p>",
       {"<tag> & \"q\" 你好 a b"}},
      {"what is no reference stays as it stands",
       "<p>A&B &unknown; &#xZZ; &#0; 1 < 2</p>",
       {"A&B &unknown; &#xZZ; \xEF\xBF\xBD 1 < 2"}},
      {"a reference as long as one reads, and one longer",
       "<p>&#x10FFFF; &#x0010FFFF; &#1114111;</p>",
       {"\xF4\x8F\xBF\xBF &#x0010FFFF; \xF4\x8F\xBF\xBF"}},
      {"ampersands before a reference, and a ';' far after them",
       "<p>&&&&amp;&& &&&&&&&&&&&&;</p>",
       {"&&&&&& &&&&&&&&&&&&;"}},
      {"bytes that are no UTF-8", "<p>a\xFF b</p>", {"a\xEF\xBF\xBD b"}},
      {"a tag that never closes, a script that never ends", "<p>前<script>x", {"前"}},
      {"no markup at all", "just text", {"just text"}},
      {"nothing", "", {}},
  };
  // EXPECT_EQ rather than ASSERT_EQ lets every case run and report even after one fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Vector equality checks the line count and order as well as each line's text.
    EXPECT_EQ(haldren::pageTextLines(c.html), c.lines);
  }
}

}  // namespace
