/*
 * Drives a ZoomImageView under a virtual clock. A tap hides the small view and puts a black
 * full-screen scroll layer on the window, and over 0.6 seconds the picture grows from the view's
 * place to the whole screen. Pinches and pans change the enlarged picture, a long press asks
 * whether to save it to the photo album, and a tap on the layer sends the picture back and then
 * removes the layer. The fixture gives each test a local album in its own temporary folder and
 * resets the loop, animations and alerts around it. The second suite acts through the toolkit
 * driver on a shown screen.
 */
#include "shell/widgets/ZoomImageView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/driver/Dump.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "support/ui/Driver.h"

namespace {

using haldren::ZoomImageView;

class ZoomImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the virtual clock, advance() moves animations by exact amounts and no test waits in
    // real time.
    sys::RunLoop::main().useVirtualClock();
    ui::Animations::reset();
    ui::AlertView::dismissAll();
    ui::Screen::main().reset();
    sys::Log::setEcho(false);
    // The process id and the test name keep runs and tests from sharing an album, and the folder
    // is removed first so nothing from an earlier run remains.
    albumFolder_ = std::filesystem::temp_directory_path() /
                   ("zoom-album-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(albumFolder_);
    album_ = services::PhotoLibrary::installLocal(albumFolder_);
    window_ = std::make_shared<ui::Window>();
    window_->makeKeyAndVisible();
    // A 60 by 60 picture of one colour, shown by a view of the same size at (15, 100), so opening
    // starts from that frame.
    picture_ = ui::Image::filled({60, 60}, 200, 30, 30);
    view_ = std::make_shared<ZoomImageView>(ui::Rect(15, 100, 60, 60));
    view_->setImage(picture_);
    window_->addSubview(view_);
  }
  // Alerts and animations are cleared first, the album is uninstalled before its folder is
  // deleted, and the loop is reset last.
  void TearDown() override {
    ui::AlertView::dismissAll();
    ui::Animations::reset();
    services::PhotoLibrary::install(nullptr);
    album_.reset();
    std::filesystem::remove_all(albumFolder_);
    window_.reset();
    sys::RunLoop::main().reset();
  }
  void advance(double s) { sys::RunLoop::main().advance(s); }

  template <class G>
  std::shared_ptr<G> gestureOn(const ui::ViewPtr& v) {
    // Returns the first recognizer of type G on v, or null; callers assert it before firing.
    for (auto& g : v->gestureRecognizers())
      if (auto typed = std::dynamic_pointer_cast<G>(g)) return typed;
    return nullptr;
  }
  void open() {
    // (45, 130) lies inside the view's frame, which spans x 15 to 75 and y 100 to 160 on the
    // window.
    ASSERT_TRUE(view_->tapGesture()->fireAt({45, 130}));
    // 0.6 seconds is the whole opening animation (see
    // OpeningGrowsThePictureFromTheViewToTheWholeScreen).
    advance(0.6);
    ASSERT_TRUE(view_->isOpen());
  }
  void pinch(double scale, ui::GestureState state = ui::GestureState::Changed) {
    auto g = gestureOn<ui::PinchGestureRecognizer>(view_->fullImageView());
    ASSERT_TRUE(g);
    g->setScale(scale);
    g->fire(state);
    // Each step's scale is used up by the step that took it.
    if (state != ui::GestureState::Ended) {
      // The view resets the scale to 1 after each step, so steps multiply: 2 and then 1.5 give 3.
      EXPECT_EQ(g->scale(), 1);
    }
  }
  // Reads the x scale of the transform; the pinch test checks that d equals it, so the zoom is
  // uniform.
  double zoom() const { return view_->fullImageView()->transform().a; }
  void tapLayer() {
    auto g = gestureOn<ui::TapGestureRecognizer>(view_->scrollView());
    ASSERT_TRUE(g);
    // The centre of the 375 by 667 screen.
    g->fireAt({187, 333});
  }
  void longPress(ui::GestureState state) {
    auto g = gestureOn<ui::LongPressGestureRecognizer>(view_->scrollView());
    ASSERT_TRUE(g);
    g->fire(state);
  }
  std::shared_ptr<ui::AlertView> topAlert() const {
    auto alerts = ui::AlertView::visibleAlerts();
    // The last visible alert is the newest one.
    return alerts.empty() ? nullptr : alerts.back();
  }

  std::filesystem::path albumFolder_;
  std::shared_ptr<services::LocalPhotoLibrary> album_;
  std::shared_ptr<ui::Window> window_;
  ui::ImagePtr picture_;
  std::shared_ptr<ZoomImageView> view_;
};

// The full-screen layer sits on the window, not in the view: it must go when
// the view leaves the window (its screen replaced, or the view taken out).
TEST_F(ZoomImageViewTest, TheLayerGoesWithItsView) {
  auto layersOnWindow = [this] {
    int count = 0;
    // The layer is a scroll view placed directly on the window, and in this test it is the only
    // one there.
    for (const auto& sub : window_->subviews())
      count += std::dynamic_pointer_cast<ui::ScrollView>(sub) != nullptr;
    return count;
  };
  // The view inside a screen that the window's root then replaces.
  auto screen = std::make_shared<ui::ViewController>();
  window_->setRootViewController(screen);
  screen->view()->addSubview(view_);
  open();
  ASSERT_EQ(layersOnWindow(), 1);
  window_->setRootViewController(std::make_shared<ui::ViewController>());
  // The loop is drained so the view can react to leaving the window before the count.
  sys::RunLoop::main().drain();
  EXPECT_EQ(layersOnWindow(), 0);
  EXPECT_FALSE(view_->isOpen());

  // Taken out of its superview.
  window_->addSubview(view_);
  open();
  // Taking the view out removes the layer at once, with no drain needed.
  view_->removeFromSuperview();
  EXPECT_EQ(layersOnWindow(), 0);
}

TEST_F(ZoomImageViewTest, TakesTouchesAndATapOpensIt) {
  EXPECT_TRUE(view_->isUserInteractionEnabled());
  EXPECT_TRUE(view_->isMultipleTouchEnabled());
  ASSERT_TRUE(view_->tapGesture());
  EXPECT_EQ(view_->tapGesture()->view().get(), view_.get());
  EXPECT_FALSE(view_->isOpen());

  // Made with a picture, it is framed as the picture.
  ZoomImageView made(picture_);
  // Made from a picture, the view sits at the origin with the picture's size.
  EXPECT_EQ(made.frame(), ui::Rect(0, 0, 60, 60));
  EXPECT_TRUE(made.tapGesture());
}

TEST_F(ZoomImageViewTest, OpeningGrowsThePictureFromTheViewToTheWholeScreen) {
  ASSERT_TRUE(view_->tapGesture()->fireAt({45, 130}));
  // On the tap the view hides at once, and the layer and the full picture view are set up without
  // waiting.
  EXPECT_TRUE(view_->isHidden());
  auto layer = view_->scrollView();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->superview(), window_);
  EXPECT_EQ(layer->frame(), ui::Rect(0, 0, 375, 667));
  EXPECT_EQ(layer->backgroundColor(), ui::Color::black());
  EXPECT_FALSE(layer->showsHorizontalScrollIndicator());
  EXPECT_TRUE(layer->showsVerticalScrollIndicator());

  auto full = view_->fullImageView();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->superview(), layer);
  EXPECT_EQ(full->image(), picture_);
  EXPECT_EQ(full->contentMode(), ui::ContentMode::ScaleAspectFit);
  EXPECT_TRUE(full->isUserInteractionEnabled());
  EXPECT_EQ(full->frame(), ui::Rect(15, 100, 60, 60));
  EXPECT_FALSE(full->backgroundColor().has_value());

  auto spinner = view_->indicator();
  EXPECT_EQ(spinner->superview(), layer);
  // The 40-point spinner is centred on the screen: (375 - 40) / 2 = 167.5 and (667 - 40) / 2 =
  // 313.5. It is not spinning.
  EXPECT_EQ(spinner->frame(), ui::Rect(167.5, 313.5, 40, 40));
  EXPECT_FALSE(spinner->isAnimating());

  // The full frame and black background show only once the whole 0.6 seconds have passed; at 0.59
  // the frame is still the start.
  advance(0.59);
  EXPECT_EQ(full->frame(), ui::Rect(15, 100, 60, 60));
  advance(0.01);
  EXPECT_EQ(full->frame(), ui::Rect(0, 0, 375, 667));
  EXPECT_EQ(full->backgroundColor(), ui::Color::black());
}

TEST_F(ZoomImageViewTest, AViewInAScrolledListOpensAndClosesWhereItShows) {
  auto list = std::make_shared<ui::ScrollView>(ui::Rect(0, 64, 375, 603));
  list->setContentSize({375, 2000});
  window_->addSubview(list);
  auto cellPicture = std::make_shared<ZoomImageView>(ui::Rect(10, 400, 50, 50));
  list->addSubview(cellPicture);
  list->setContentOffset({0, 300});

  // The list is at y 64 with an offset of 300, so the cell at content y 400 shows at window y 400
  // - 300 + 64 = 164. (35, 189) falls inside its window frame.
  ASSERT_TRUE(cellPicture->tapGesture()->fireAt({35, 189}));
  auto full = cellPicture->fullImageView();
  ASSERT_TRUE(full);
  // The start frame is the view's place on the window, not its place in the list's content.
  EXPECT_EQ(full->frame(), ui::Rect(10, 164, 50, 50));
  advance(0.6);

  // The layer itself was scrolled a little meanwhile.
  auto layer = cellPicture->scrollView();
  layer->setContentSize({375, 1000});
  layer->setContentOffset({0, 30});
  auto g = gestureOn<ui::TapGestureRecognizer>(layer);
  g->fireAt({187, 333});
  advance(0.6);
  // Closing aims at the cell's window frame plus the layer's own offset: 164 + 30 = 194.
  EXPECT_EQ(full->frame(), ui::Rect(10, 194, 50, 50));
}

TEST_F(ZoomImageViewTest, PinchZoomsWithinBoundsAndPanMovesThePicture) {
  open();
  pinch(2, ui::GestureState::Began);
  // Began already applies its scale.
  EXPECT_DOUBLE_EQ(zoom(), 2);
  pinch(1.5);
  EXPECT_DOUBLE_EQ(zoom(), 3);
  // Far out: held at the largest zoom, and pinching in works from there.
  pinch(50);
  EXPECT_DOUBLE_EQ(zoom(), ZoomImageView::kMaximumScale);
  pinch(0.5);
  EXPECT_DOUBLE_EQ(zoom(), ZoomImageView::kMaximumScale / 2);
  // Far in: never below the smallest, so it can still be pinched back.
  pinch(0.001);
  EXPECT_DOUBLE_EQ(zoom(), ZoomImageView::kMinimumScale);
  pinch(4);
  EXPECT_DOUBLE_EQ(zoom(), ZoomImageView::kMinimumScale * 4);
  EXPECT_DOUBLE_EQ(view_->fullImageView()->transform().d, zoom());
  // The end of a pinch changes nothing.
  pinch(2, ui::GestureState::Ended);
  EXPECT_DOUBLE_EQ(zoom(), ZoomImageView::kMinimumScale * 4);

  auto pan = gestureOn<ui::PanGestureRecognizer>(view_->fullImageView());
  ASSERT_TRUE(pan);
  const ui::Point c = view_->fullImageView()->center();
  // Translations are added to the centre and then cleared: (30, -20) and then (5, 5) move it by
  // (35, -15), and the translation reads zero afterwards.
  pan->setTranslation({30, -20});
  pan->fire(ui::GestureState::Began);
  pan->setTranslation({5, 5});
  pan->fire(ui::GestureState::Changed);
  EXPECT_EQ(view_->fullImageView()->center(), (ui::Point{c.x + 35, c.y - 15}));
  EXPECT_EQ(pan->translationInView(nullptr), (ui::Point{0, 0}));
}

TEST_F(ZoomImageViewTest, ClosingReturnsThePictureAndDropsTheLayer) {
  open();
  pinch(3);
  auto layer = view_->scrollView();
  // The small view shows again and the layer turns clear at once, but the layer stays on the
  // window until the return animation ends.
  tapLayer();
  EXPECT_FALSE(view_->isHidden());
  EXPECT_FALSE(view_->isOpen());
  EXPECT_EQ(layer->backgroundColor(), ui::Color::clear());
  EXPECT_EQ(layer->superview(), window_) << "still there while the picture moves back";
  advance(0.6);
  EXPECT_EQ(layer->superview(), nullptr);

  // A new layer each time: the picture starts unzoomed.
  open();
  // Each open builds a new layer and picture view, so the zoom from the last open is not kept.
  EXPECT_NE(view_->scrollView(), layer);
  EXPECT_DOUBLE_EQ(zoom(), 1);
}

TEST_F(ZoomImageViewTest, ATapDuringTheCloseOpensAFreshLayer) {
  open();
  auto old = view_->scrollView();
  tapLayer();
  // Half-way through the close, a tap on the view opens a new layer, while the old layer still
  // leaves when its own animation ends.
  advance(0.3);
  ASSERT_TRUE(view_->tapGesture()->fireAt({45, 130}));
  auto fresh = view_->scrollView();
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, old);
  advance(0.6);
  EXPECT_EQ(old->superview(), nullptr);
  EXPECT_EQ(fresh->superview(), window_);
  EXPECT_TRUE(view_->isOpen());
}

TEST_F(ZoomImageViewTest, WithoutAPictureTheLayerIsEmptyAndATapClosesIt) {
  // A view without a picture still opens a black layer, and a tap anywhere on it closes the layer
  // and shows the view again.
  auto empty = std::make_shared<ZoomImageView>(ui::Rect(200, 100, 40, 40));
  window_->addSubview(empty);
  ASSERT_TRUE(empty->tapGesture()->fireAt({220, 120}));
  advance(0.6);
  ASSERT_TRUE(empty->isOpen());
  EXPECT_FALSE(empty->fullImageView()->image());
  EXPECT_EQ(empty->scrollView()->backgroundColor(), ui::Color::black());
  auto g = gestureOn<ui::TapGestureRecognizer>(empty->scrollView());
  g->fireAt({10, 10});
  advance(0.6);
  EXPECT_FALSE(empty->isOpen());
  EXPECT_FALSE(empty->isHidden());
}

TEST_F(ZoomImageViewTest, SavingAsksFirstAndTellsTheOutcome) {
  open();
  longPress(ui::GestureState::Began);
  auto question = topAlert();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->title(), "提示");
  EXPECT_EQ(question->message(), "是否保存图片");
  EXPECT_EQ(question->buttonTitles(), (std::vector<std::string>{"否", "是"}));
  // "否" is at index 0 and is the cancel button.
  EXPECT_EQ(question->cancelButtonIndex(), 0);
  // The later steps of the same press ask nothing more.
  longPress(ui::GestureState::Changed);
  longPress(ui::GestureState::Ended);
  EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);

  ASSERT_TRUE(question->tapButton("是"));
  // The save finishes on the main loop, so the loop is drained before the album is checked.
  sys::RunLoop::main().drain();
  ASSERT_EQ(album_->savedFiles().size(), 1u);
  const auto written = ui::Image::fromFile(album_->savedFiles()[0].string());
  ASSERT_TRUE(written);
  // The written file holds the same pixels as the picture.
  EXPECT_TRUE(written->sameAs(*picture_));
  auto done = topAlert();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->title(), "");
  EXPECT_EQ(done->message(), "保存成功");
  EXPECT_EQ(done->buttonTitles(), (std::vector<std::string>{"确认"}));
}

TEST_F(ZoomImageViewTest, NoSavesNothing) {
  open();
  longPress(ui::GestureState::Began);
  ASSERT_TRUE(topAlert()->tapButton("否"));
  sys::RunLoop::main().drain();
  EXPECT_EQ(album_->writeCount(), 0);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(ZoomImageViewTest, AFailedSaveIsToldNotHidden) {
  struct Case {
    const char* what;
    bool denied;
    int failures;
  };
  // A refused album and a single failed write both end in the failure alert and no file.
  for (const Case& c : {Case{"access refused", true, 0}, Case{"write failed", false, 1}}) {
    album_->setAccessDenied(c.denied);
    album_->failNextWrites(c.failures);
    open();
    longPress(ui::GestureState::Began);
    ASSERT_TRUE(topAlert()->tapButton("是")) << c.what;
    sys::RunLoop::main().drain();
    EXPECT_TRUE(album_->savedFiles().empty()) << c.what;
    auto told = topAlert();
    ASSERT_TRUE(told) << c.what;
    EXPECT_EQ(told->message(), "保存失败") << c.what;
    EXPECT_EQ(told->buttonTitles(), (std::vector<std::string>{"确认"})) << c.what;
    ASSERT_TRUE(told->tapButton("确认"));
    // The layer is closed so the next round's open() starts from a closed view.
    tapLayer();
    advance(0.6);
  }
}

TEST_F(ZoomImageViewTest, SavingAnEmptyPictureFailsVisibly) {
  auto empty = std::make_shared<ZoomImageView>(ui::Rect(200, 100, 40, 40));
  window_->addSubview(empty);
  // An empty view still asks before saving, and then reports failure instead of staying silent.
  empty->tapGesture()->fireAt({220, 120});
  advance(0.6);
  auto press = gestureOn<ui::LongPressGestureRecognizer>(empty->scrollView());
  press->fire(ui::GestureState::Began);
  ASSERT_TRUE(topAlert()->tapButton("是"));
  sys::RunLoop::main().drain();
  EXPECT_TRUE(album_->savedFiles().empty());
  ASSERT_TRUE(topAlert());
  EXPECT_EQ(topAlert()->message(), "保存失败");
}

}  // namespace

// The member's fingers on a screen with a small picture.
namespace {

// Its gestures act as touches on a shown screen rather than firing recognizers directly.
class ZoomImageViewOnScreenTest : public ui::testing::ToolkitTest {};

TEST_F(ZoomImageViewOnScreenTest, TapToOpenLongPressToSaveTapToClose) {
  sys::Log::setEcho(false);
  // The album lives in a Pictures folder under a temporary home and is uninstalled at the end.
  auto album = services::PhotoLibrary::installLocal(sys::AppHome::setTemporary() / "Pictures");
  auto screen = std::make_shared<ui::ViewController>();
  auto window = ui::testing::show(screen);
  auto avatar = std::make_shared<ZoomImageView>(ui::Rect(7, 80, 30, 30));
  auto picture = ui::Image::filled({30, 30}, 10, 120, 200);
  avatar->setImage(picture);
  screen->view()->addSubview(avatar);

  ASSERT_TRUE(ui::testing::tap(avatar)) << ui::testing::lastError();
  ui::testing::advance(0.6);
  ASSERT_TRUE(avatar->isOpen());
  // While the layer is open, the small view is not visible on screen.
  EXPECT_FALSE(avatar->isVisibleOnScreen());

  // A pinch of 20 from 1 passes the maximum, so the zoom is held at kMaximumScale.
  ASSERT_TRUE(ui::testing::pinch(avatar->fullImageView(), 20));
  EXPECT_DOUBLE_EQ(avatar->fullImageView()->transform().a, ZoomImageView::kMaximumScale);

  ASSERT_TRUE(ui::testing::longPress(avatar->fullImageView())) << ui::testing::lastError();
  ASSERT_TRUE(ui::testing::isShown("是否保存图片"));
  ASSERT_TRUE(ui::testing::tapAlertButton("是"));
  ui::testing::settle();
  EXPECT_TRUE(ui::testing::isShown("保存成功"));
  ASSERT_EQ(album->savedFiles().size(), 1u);
  ASSERT_TRUE(ui::testing::tapAlertButton("确认"));

  // A tap on the enlarged picture reaches the layer and closes it.
  ASSERT_TRUE(ui::testing::tap(avatar->fullImageView())) << ui::testing::lastError();
  ui::testing::advance(0.6);
  EXPECT_FALSE(avatar->isOpen());
  EXPECT_TRUE(avatar->isVisibleOnScreen());
  // A single subview left on the window shows that the layer has gone.
  EXPECT_EQ(window->subviews().size(), 1u) << ui::testing::screenDump();
  services::PhotoLibrary::install(nullptr);
}

// A picture loaded from an address shows in the view at the view's own
// small size; the full-screen layer asks for it again at the screen's.
TEST_F(ZoomImageViewOnScreenTest, ALoadedPictureOpensAtTheScreensSize) {
  sys::Log::setEcho(false);
  sys::AppHome::setTemporary();
  // Every fetch returns this 3000 by 2000 PNG, whatever the address.
  const std::string photo = ui::Image::filled({3000, 2000}, 30, 60, 90)->pngData();
  auto& loader = ui::ImageLoader::shared();
  loader.setFetch([photo](const std::string&,
                          std::function<void(std::optional<std::string>)> done) { done(photo); });
  // The loader's disk and decoding thread hands its results to the loop.
  auto until = [&](const std::function<bool()>& condition) {
    // Runs up to 50 rounds of waiting for the worker and draining the loop, and checks the
    // condition once more after the last round.
    for (int round = 0; round < 50 && !condition(); ++round) {
      loader.waitForWorker();
      sys::RunLoop::main().drain();
    }
    return condition();
  };
  auto screen = std::make_shared<ui::ViewController>();
  ui::testing::show(screen);
  auto avatar = std::make_shared<ZoomImageView>(ui::Rect(7, 80, 40, 40));
  screen->view()->addSubview(avatar);
  loader.setImage(*avatar, "http://pictures.test/avatar.png", "默认头像50px.png");
  ASSERT_TRUE(until([&] { return avatar->image() && avatar->image()->hasPixels(); }));
  // The 40-point view holds the picture 80 pixels wide, two pixels per point.
  EXPECT_EQ(avatar->image()->pixelWidth(), 80);

  ASSERT_TRUE(ui::testing::tap(avatar)) << ui::testing::lastError();
  ASSERT_TRUE(avatar->isOpen());
  // shownSide({}) gives the pixel side meant for the screen, and the layer's picture must reach
  // that width.
  const int screenSide = ui::Image::shownSide({});
  ASSERT_TRUE(until([&] {
    const ui::ImagePtr full = avatar->fullImageView()->image();
    return full && full->pixelWidth() == screenSide;
  })) << "the layer shows "
      << ui::describe(avatar->fullImageView()->image());
  const ui::ImagePtr full = avatar->fullImageView()->image();
  // The image keeps the photo's size in points: exactly 3000 wide, and within one pixel's worth of
  // 2000 high, since the height may round.
  EXPECT_NEAR(full->size().width, 3000, 1e-9);
  EXPECT_NEAR(full->size().height, 2000, 1 / full->scale());
}

}  // namespace
