// The text metric, UTF-16 ranges, attributed labels, pictures and the web view.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "support/ui/Driver.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace textandimagetest {
namespace {

using namespace ui;
using namespace ui::testing;

// One row of the metric table; rows treat a width of 0 and a line cap of 0 as no limit, and lines
// holds the expected text of each line that TextMeasurer::lines returns.
struct MeasureCase {
  const char* name;
  std::string text;
  Font font;
  double width;
  LineBreakMode mode;
  int maxLines;
  Size box;
  std::vector<std::string> lines;
};

class MeasureTest : public ::testing::TestWithParam<MeasureCase> {};

// Both calls take the same five arguments, so each row checks that the box and the line split
// agree; only each line's text is compared.
TEST_P(MeasureTest, BoxAndLines) {
  const auto& c = GetParam();
  EXPECT_EQ(TextMeasurer::boundingBox(c.text, c.font, c.width, c.mode, c.maxLines), c.box);
  std::vector<std::string> lines;
  for (auto& l : TextMeasurer::lines(c.text, c.font, c.width, c.mode, c.maxLines))
    lines.push_back(l.text);
  EXPECT_EQ(lines, c.lines);
}

// The boxes encode the metric: at size 10 a lowercase letter is 5 wide and a CJK character 10, and
// a line is 1.2 times the font size tall, so "abc" is 15 by 12. "abcdefgh" at width 12 fits two
// letters per line, giving four lines, 48 tall. TruncateTail cuts the box to width 25 but still
// returns the whole text as its line, and empty text is a 0 x 0 box with one empty line.
INSTANTIATE_TEST_SUITE_P(
    Metric, MeasureTest,
    ::testing::Values(
        MeasureCase{
            "latin", "abc", Font::system(10), 0, LineBreakMode::WordWrap, 0, {15, 12}, {"abc"}},
        MeasureCase{
            "cjk", "你好", Font::system(16), 0, LineBreakMode::WordWrap, 0, {32, 19.2}, {"你好"}},
        MeasureCase{"digitsUpperPunct",
                    "A1,",
                    Font::system(20),
                    0,
                    LineBreakMode::WordWrap,
                    0,
                    {13 + 11 + 6, 24},
                    {"A1,"}},
        MeasureCase{
            "bold", "A", Font::boldSystem(20), 0, LineBreakMode::WordWrap, 0, {13.65, 24}, {"A"}},
        MeasureCase{"wordWrap",
                    "Hello world",
                    Font::system(10),
                    30,
                    LineBreakMode::WordWrap,
                    0,
                    {26.5, 24},
                    {"Hello", "world"}},
        MeasureCase{"longWordBreaksByCharacter",
                    "abcdefgh",
                    Font::system(10),
                    12,
                    LineBreakMode::WordWrap,
                    0,
                    {10, 48},
                    {"ab", "cd", "ef", "gh"}},
        MeasureCase{"charWrap",
                    "ab cd",
                    Font::system(10),
                    12,
                    LineBreakMode::CharWrap,
                    0,
                    {10, 24},
                    {"ab", "cd"}},
        MeasureCase{"cjkBreaksAnywhere",
                    "我们abc",
                    Font::system(10),
                    25,
                    LineBreakMode::WordWrap,
                    0,
                    {20, 24},
                    {"我们", "abc"}},
        MeasureCase{"newlines",
                    "a\n\nb",
                    Font::system(10),
                    0,
                    LineBreakMode::WordWrap,
                    0,
                    {5, 36},
                    {"a", "", "b"}},
        MeasureCase{"maxLines",
                    "一二三四五六",
                    Font::system(10),
                    20,
                    LineBreakMode::WordWrap,
                    2,
                    {20, 24},
                    {"一二", "三四"}},
        MeasureCase{"singleLineTruncates",
                    "一二三四五六",
                    Font::system(10),
                    25,
                    LineBreakMode::TruncateTail,
                    1,
                    {25, 12},
                    {"一二三四五六"}},
        MeasureCase{"empty", "", Font::system(10), 100, LineBreakMode::WordWrap, 0, {0, 0}, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeasureRules, SameTextMeasuresTheSameEveryRun) {
  std::string text = "投资圈 Haldren 2015，欢迎！😀";
  Size first = TextMeasurer::boundingBox(text, Font::system(15), 120);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(TextMeasurer::boundingBox(text, Font::system(15), 120), first);
  // Pinned, so a change of the metric is a visible decision.
  EXPECT_EQ(first, (Size{108, 36}));
}

// Only "b" takes size 20: "a" at 5 plus "b" at 10 gives 15, and the line is as tall as the larger
// run, 1.2 x 20 = 24.
TEST(MeasureRules, AttributedRunsUseTheirOwnFonts) {
  AttributedString s("ab");
  s.addFont(Font::system(20), {1, 1});
  EXPECT_EQ(TextMeasurer::boundingBox(s, Font::system(10), 0), (Size{15, 24}));
}

// Counts are in UTF-16 units, so a CJK character is one unit and an emoji is two. Range {1, 2} in
// "你好世界" covers 好世, and in "a😀b" it covers just the emoji. A start past the end is clamped, so the
// replacement is appended, and characters() counts three characters in four units.
TEST(TextRanges, CountInUtf16Units) {
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("你好"), 2u);
  EXPECT_EQ(utf16Length("😀"), 2u);
  EXPECT_EQ(replaceRange("你好世界", {1, 2}, "们"), "你们界");
  EXPECT_EQ(substring("a😀b", {1, 2}), "😀");
  EXPECT_EQ(replaceRange("abc", {5, 3}, "d"), "abcd") << "ranges clamp to the text";
  EXPECT_EQ(characters("a你😀").size(), 3u);
}

// sizeToFit must equal the measured size rounded up by ceilSize. Range {2, 2} recolours indices 2
// and 3, so indices 1 and 4 keep the base white 0.35. Setting plain text then drops the
// attributes.
TEST(LabelTest, SizeToFitAndAttributedRanges) {
  Label label;
  label.setFont(Font::boldSystem(16));
  label.setText("正在加载...");
  label.sizeToFit();
  EXPECT_EQ(label.frame().size, ceilSize(TextMeasurer::size("正在加载...", Font::boldSystem(16))));

  AttributedString s("点击邀请你的好友", {Color::white(0.35), std::nullopt});
  s.addColor(Color::rgb(0.145, 0.482, 1.0), {2, 2});
  label.setAttributedText(s);
  EXPECT_EQ(label.text(), "点击邀请你的好友");
  EXPECT_EQ(label.attributedText()->colorAt(1, Color::black()), Color::white(0.35));
  EXPECT_EQ(label.attributedText()->colorAt(2, Color::black()), Color::rgb(0.145, 0.482, 1.0));
  EXPECT_EQ(label.attributedText()->colorAt(4, Color::black()), Color::white(0.35));
  label.setText("plain");
  EXPECT_FALSE(label.attributedText().has_value());

  // Twelve size-10 CJK characters fit ten to a 100-wide line, so there are two lines, 24 tall.
  Label wrapped(Rect{0, 0, 100, 0});
  wrapped.setFont(Font::system(10));
  wrapped.setNumberOfLines(0);
  wrapped.setText("一二三四五六七八九十一二");
  EXPECT_EQ(wrapped.sizeThatFits({100, 0}), (Size{100, 24}));
}

// The four pixels are given at scale 2, so the image is 1 x 1 in points. Decoding must give back
// every byte, including the colour bytes of the fully transparent last pixel. Bytes 1 to 3 of the
// PNG signature read "PNG".
TEST(ImageTest, PngRoundTripKeepsPixels) {
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 0};
  auto img = Image::fromPixels(2, 2, px, 2);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->size(), (Size{1, 1}));
  std::string png = img->pngData();
  ASSERT_EQ(png.substr(1, 3), "PNG");
  auto back = Image::fromData(png);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rgba(), px);
}

// A JPEG starts with 0xFF and decodes a flat fill to within 6 per channel, with alpha opaque. The
// size comparison uses a patterned image, because a flat fill leaves quality little to discard.
TEST(ImageTest, JpegRoundTripIsCloseAndQualityMatters) {
  auto img = Image::filled({16, 16}, 200, 30, 40);
  std::string high = img->jpegData(0.95), low = img->jpegData(0.1);
  ASSERT_EQ(static_cast<unsigned char>(high[0]), 0xFF);
  auto back = Image::fromData(high);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pixelWidth(), 16);
  EXPECT_NEAR(back->rgba()[0], 200, 6);
  EXPECT_NEAR(back->rgba()[1], 30, 6);
  EXPECT_NEAR(back->rgba()[2], 40, 6);
  EXPECT_EQ(back->rgba()[3], 255);
  auto noisy = Image::fromPixels(16, 16, [] {
    std::vector<std::uint8_t> v(16 * 16 * 4);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>((i * 97) % 251);
    return v;
  }());
  EXPECT_LT(noisy->jpegData(0.1).size(), noisy->jpegData(0.95).size());
  EXPECT_FALSE(low.empty());
}

TEST(ImageTest, OrientationSwapsSizeAndNormalizingTurnsPixels) {
  // Two pixels side by side, stored as the camera does for a portrait shot.
  std::vector<std::uint8_t> px = {1, 1, 1, 255, 2, 2, 2, 255};
  // With orientation Right, the 2 x 1 pixels read as 1 x 2 points. normalized() must turn them
  // upright, with pixel 1 above pixel 2 (bytes 0 and 4).
  auto img = Image::fromPixels(2, 1, px, 1, ImageOrientation::Right);
  EXPECT_EQ(img->size(), (Size{1, 2}));
  auto up = img->normalized();
  EXPECT_EQ(up->pixelWidth(), 1);
  EXPECT_EQ(up->pixelHeight(), 2);
  EXPECT_EQ(up->rgba()[0], 1);
  EXPECT_EQ(up->rgba()[4], 2);
  EXPECT_EQ(up->orientation(), ImageOrientation::Up);
}

// An unknown name still gives an image, 0 x 0 but carrying its name, never null. A PNG or JPEG
// signature followed by garbage fails like plain text. clearRegistry removes what this test
// registered.
TEST(ImageTest, NamedPicturesAndBadData) {
  Image::registerNamed("avatar.png", {50, 50});
  EXPECT_EQ(Image::named("avatar.png")->size(), (Size{50, 50}));
  EXPECT_EQ(Image::named("missing.png")->size(), (Size{0, 0}));
  EXPECT_EQ(Image::named("missing.png")->name(), "missing.png");
  EXPECT_TRUE(Image::named("a.png")->sameAs(*Image::named("a.png")));
  EXPECT_EQ(Image::fromData("not a picture"), nullptr);
  EXPECT_EQ(Image::fromData(std::string("\x89PNG\r\n\x1a\n broken", 16)), nullptr);
  EXPECT_EQ(Image::fromData(std::string("\xFF\xD8\xFF broken", 10)), nullptr);
  Image::clearRegistry();
}

// The size comes back as an optional pixel pair. Text, or a PNG signature followed by garbage,
// gives no value.
TEST(ImageTest, TheDeclaredSizeIsReadFromTheHeaderAlone) {
  const std::string png = Image::filled({7, 5}, 1, 2, 3)->pngData();
  const std::string jpeg = Image::filled({9, 4}, 1, 2, 3)->jpegData(0.8);
  using PixelSize = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(Image::declaredPixelSize(png), PixelSize(7, 5));
  EXPECT_EQ(Image::declaredPixelSize(jpeg), PixelSize(9, 4));
  EXPECT_FALSE(Image::declaredPixelSize("not a picture"));
  EXPECT_FALSE(Image::declaredPixelSize(std::string("\x89PNG\r\n\x1a\n broken", 16)));
}

class WebViewTest : public ToolkitTest {};

struct WebDelegate : Object, WebViewDelegate {
  std::vector<std::string> events;
  bool allow = true;
  bool shouldStartLoad(WebView&, const URLRequest& r, WebNavigationType) override {
    events.push_back("should " + r.url);
    return allow;
  }
  void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
  void didFailLoad(WebView&, const WebError& e) override { events.push_back("fail " + e.domain); }
};

// The loader keeps the completion without calling it, so the load stays pending until answer runs.
// The title is read from the body, yet evaluating document.title gives an empty string. A refused
// load never reaches the loader, so asked stays at 2.
TEST_F(WebViewTest, LoadsThroughTheLoaderAndTellsTheDelegate) {
  std::vector<URLRequest> asked;
  std::function<void(net::Response)> answer;
  WebView::setLoader([&](const URLRequest& r, std::function<void(net::Response)> done) {
    asked.push_back(r);
    answer = std::move(done);
  });
  auto d = std::make_shared<WebDelegate>();
  auto web = std::make_shared<WebView>(Rect{0, 0, 375, 603});
  web->setDelegate(d);
  web->setScalesPageToFit(true);
  web->loadRequest({"http://web.example/wap/aboutUs"});
  EXPECT_TRUE(web->isLoading());
  ASSERT_EQ(asked.size(), 1u);
  net::Response ok;
  ok.status = 200;
  ok.body = "<html><title>关于我们</title><script>alert(1)</script></html>";
  answer(ok);
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->documentTitle(), "关于我们");
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "");
  EXPECT_EQ(d->events,
            (std::vector<std::string>{"should http://web.example/wap/aboutUs", "start", "finish"}));

  d->events.clear();
  web->loadRequest({"http://web.example/other"});
  net::Response failed;
  failed.error = net::Error{net::Error::Code::cannotConnect, "refused", 7};
  answer(failed);
  EXPECT_EQ(d->events, (std::vector<std::string>{"should http://web.example/other", "start",
                                                 "fail NSURLErrorDomain"}));

  d->events.clear();
  d->allow = false;
  web->loadRequest({"http://web.example/refused"});
  EXPECT_EQ(asked.size(), 2u) << "a refused start fetches nothing";
  EXPECT_EQ(d->events, (std::vector<std::string>{"should http://web.example/refused"}));
}

// The answer to the replaced first load is ignored. After reset the weak pointer expires, so a
// pending load holds no strong reference to the view, and its late completion does nothing.
TEST_F(WebViewTest, AStoppedOrReplacedLoadIsNotReported) {
  std::vector<std::function<void(net::Response)>> answers;
  WebView::setLoader([&](const URLRequest&, std::function<void(net::Response)> done) {
    answers.push_back(std::move(done));
  });
  auto d = std::make_shared<WebDelegate>();
  auto web = std::make_shared<WebView>();
  web->setDelegate(d);
  web->loadRequest({"http://a/1"});
  web->loadRequest({"http://a/2"});
  net::Response r;
  r.status = 200;
  r.body = "first";
  answers[0](r);
  EXPECT_EQ(web->content(), "");
  r.body = "second";
  answers[1](r);
  EXPECT_EQ(web->content(), "second");
  std::weak_ptr<WebView> weak = web;
  web->loadRequest({"http://a/3"});
  web.reset();
  EXPECT_TRUE(weak.expired());
  answers[2](r);  // the view is gone: nothing happens
}

// No loader is set here, so the request goes to the HTTP client at closed port 1. The main run
// loop runs until loading stops, with 10 as the runUntil limit.
TEST_F(WebViewTest, DefaultLoaderUsesTheHttpClient) {
  auto d = std::make_shared<WebDelegate>();
  auto web = std::make_shared<WebView>();
  web->setDelegate(d);
  web->loadRequest({"http://127.0.0.1:1/closed"});
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10));
  EXPECT_EQ(d->events.back(), "fail NSURLErrorDomain");
}

}  // namespace
}  // namespace textandimagetest
