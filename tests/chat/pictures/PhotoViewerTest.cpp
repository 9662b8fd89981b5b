// The image viewer opened from the conversation screen: pages, the page
// label, loading with the ring, zooming, saving and closing; and the page's
// fitting and the ring's drawing as rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "chat/ConversationFixture.h"
#include "chat/pictures/QXPhotoBrowser.h"
#include "chat/pictures/QXPhotoProgressView.h"
#include "chat/pictures/QXPhotoView.h"
#include "platform/foundation/AppHome.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/GraphicsContext.h"
#include "platform/ui/views/Screen.h"
#include "support/ui/Pictures.h"

namespace {

using haldren::QXPhotoBrowser;
using haldren::QXPhotoProgressView;
using haldren::QXPhotoToolbar;
using haldren::QXPhotoView;
using services::ImCall;

class PhotoViewerTest : public chattest::ConversationFixture {
 protected:
  void SetUp() override {
    ConversationFixture::SetUp();
    album_ = services::PhotoLibrary::installLocal(sys::AppHome::path() / "Pictures");
  }
  void TearDown() override {
    services::PhotoLibrary::install(nullptr);
    ConversationFixture::TearDown();
  }

  // `n` received pictures; picture i is 100 + 10 i pixels wide and 50 high,
  // so a picture tells its place by its width.
  void receivePictures(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(im().receiveImage(
          chattest::kPartner, ui::Image::filled({100.0 + 10 * i, 50}, 20, 40, 60)->pngData()));
      drain();
      // A text between the pictures: the viewer counts image rows only.
      ASSERT_TRUE(im().receiveText(chattest::kPartner, "看图" + std::to_string(i)));
      drain();
    }
  }

  // The row of image number `image` (0 the first) on the screen.
  static long imageRow(const haldren::ORVOConversationViewController& screen, int image) {
    int seen = 0;
    for (long row = 0; row < static_cast<long>(screen.allmessageIdArr().size()); ++row) {
      auto model = screen.modelAt(row);
      if (!model || model->isTime() || !model->message() ||
          model->contentKind() != services::ChatContentKind::Image)
        continue;
      if (seen++ == image) return row;
    }
    return -1;
  }

  // Taps the bubble of image `image` and returns the viewer it opened.
  std::shared_ptr<QXPhotoBrowser> openViewer(haldren::ORVOConversationViewController& screen,
                                             int image) {
    auto c = cellAt(screen, imageRow(screen, image));
    // The member taps the picture he sees: a row just scrolled into sight
    // shows its thumbnail once the client has answered.
    settle();
    if (!c || !ui::testing::tap(c->messageContent())) return nullptr;
    settle();
    return viewer();
  }

  static std::shared_ptr<QXPhotoBrowser> viewer() {
    auto root = ui::testing::window() ? ui::testing::window()->rootViewController() : nullptr;
    if (!root) return nullptr;
    for (const auto& child : root->childViewControllers())
      if (auto browser = std::dynamic_pointer_cast<QXPhotoBrowser>(child)) return browser;
    return nullptr;
  }

  // Lets the grow animation end and the page's pictures come.
  static void load() {
    ui::testing::advance(QXPhotoView::kGrowSeconds);
    settle();
  }

  static std::shared_ptr<QXPhotoView> page(const QXPhotoBrowser& browser) {
    return browser.photoViewAtIndex(static_cast<long>(browser.currentPhotoIndex()));
  }

  // The viewer opened on a conversation's only picture, loaded: its page.
  std::shared_ptr<QXPhotoView> showOnePicture() {
    receivePictures(1);
    auto screen = open(single());
    auto browser = openViewer(*screen, 0);
    if (!browser) return nullptr;
    load();
    return page(*browser);
  }

  static void closeByTap(const QXPhotoBrowser& browser) {
    auto p = page(browser);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->singleTap()->fireAt({187, 333}));
    ui::testing::advance(QXPhotoView::kSingleTapDelay);
    ui::testing::advance(QXPhotoView::kShrinkSeconds);
    settle();
  }

  static std::string label(const QXPhotoBrowser& browser) {
    auto l = browser.toolbar()->indexLabel();
    return l ? l->text() : "<no label>";
  }

  std::shared_ptr<services::LocalPhotoLibrary> album_;
};

TEST_F(PhotoViewerTest, OpensOnTheTappedPictureAmongTheImageRowsAndClosesBack) {
  receivePictures(5);
  auto screen = open(single());
  ASSERT_EQ(screen->imgDataArr().size(), 5u);
  struct Case {
    int tapped;
    const char* label;
  };
  for (const Case& c : {Case{0, "1 / 5"}, Case{1, "2 / 5"}, Case{4, "5 / 5"}}) {
    SCOPED_TRACE(c.tapped);
    auto& app = ui::Application::shared();
    app.setStatusBarHidden(false);
    auto browser = openViewer(*screen, c.tapped);
    ASSERT_TRUE(browser);
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_EQ(browser->view()->superview(), ui::testing::window());
    EXPECT_EQ(browser->photos().size(), 5u);
    EXPECT_EQ(browser->currentPhotoIndex(), static_cast<std::size_t>(c.tapped));
    EXPECT_EQ(browser->photoScrollView()->contentOffset().x, 375.0 * c.tapped);
    ASSERT_EQ(browser->visiblePhotoViews().size(), 1u) << "only the page in sight is made";
    EXPECT_EQ(browser->visiblePhotoViews()[0]->tag(), 1000 + c.tapped);
    EXPECT_EQ(label(*browser), c.label);

    load();
    auto shown = page(*browser)->imageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 100 + 10 * c.tapped) << "the tapped picture, large";

    closeByTap(*browser);
    EXPECT_FALSE(viewer()) << "closed, and released by the root controller";
    EXPECT_FALSE(browser->view()->superview());
    EXPECT_FALSE(app.isStatusBarHidden());
  }
}

TEST_F(PhotoViewerTest, PagingKeepsOnePageInSightAndAtMostTwoWaiting) {
  receivePictures(5);
  auto screen = open(single());
  auto browser = openViewer(*screen, 0);
  ASSERT_TRUE(browser);
  load();
  std::set<const QXPhotoView*> made;
  for (int to = 1; to < 5; ++to) {
    SCOPED_TRACE(to);
    ASSERT_TRUE(ui::testing::drag(browser->photoScrollView(), {-375, 0}));
    settle();
    EXPECT_EQ(browser->currentPhotoIndex(), static_cast<std::size_t>(to));
    EXPECT_EQ(label(*browser), std::to_string(to + 1) + " / 5");
    ASSERT_EQ(browser->visiblePhotoViews().size(), 1u);
    EXPECT_LE(browser->reusablePhotoViews().size(), 2u);
    for (const auto& p : browser->visiblePhotoViews()) made.insert(p.get());
    for (const auto& p : browser->reusablePhotoViews()) made.insert(p.get());
    // Records out of sight hold no large picture.
    for (std::size_t i = 0; i < browser->photos().size(); ++i) {
      if (i != static_cast<std::size_t>(to)) {
        EXPECT_FALSE(browser->photos()[i]->image()) << i;
      }
    }
    settle();
    auto shown = page(*browser)->imageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 100 + 10 * to);
  }
  EXPECT_LE(made.size(), 3u) << "pages are reused";
}

TEST_F(PhotoViewerTest, OnePictureHasNoLabelAndClosingRestoresTheStatusBar) {
  receivePictures(1);
  auto screen = open(single());
  for (bool hiddenBefore : {false, true}) {
    SCOPED_TRACE(hiddenBefore);
    ui::Application::shared().setStatusBarHidden(hiddenBefore);
    auto browser = openViewer(*screen, 0);
    ASSERT_TRUE(browser);
    EXPECT_FALSE(browser->toolbar()->indexLabel());
    load();
    // Another scroll of the pages makes no second page.
    browser->scrollViewDidScroll(*browser->photoScrollView());
    EXPECT_EQ(browser->visiblePhotoViews().size(), 1u);
    closeByTap(*browser);
    EXPECT_FALSE(viewer());
    EXPECT_EQ(ui::Application::shared().isStatusBarHidden(), hiddenBefore);
  }
}

TEST_F(PhotoViewerTest, TheLargePictureLoadsBehindTheRing) {
  receivePictures(2);
  auto screen = open(single());
  auto browser = openViewer(*screen, 1);
  ASSERT_TRUE(browser);
  auto p = page(*browser);
  // The picture grows out of the bubble with what the bubble showed.
  ASSERT_TRUE(p->imageView()->image());
  EXPECT_TRUE(p->imageView()->image()->sameAs(*browser->photos()[1]->placeholder()));
  imScripts().holdNext(ImCall::FetchMedia);
  imScripts().holdNext(ImCall::FetchMedia);
  load();
  ASSERT_EQ(imScripts().heldCount(), 2u) << "thumbnail and large picture asked for";
  auto ring = p->photoLoadingView()->progressView();
  ASSERT_TRUE(ring);
  EXPECT_EQ(p->photoLoadingView()->superview().get(), p.get());
  EXPECT_EQ(ring->superview(), p->photoLoadingView());
  EXPECT_FLOAT_EQ(ring->progress(), 0.0001f);
  EXPECT_FALSE(p->isScrollEnabled());
  EXPECT_TRUE(browser->toolbar()->saveImageBtn()->isHidden());

  imScripts().releaseHeld();
  settle();
  EXPECT_FALSE(p->photoLoadingView()->superview());
  EXPECT_TRUE(p->isScrollEnabled());
  ASSERT_TRUE(browser->photos()[1]->image());
  EXPECT_EQ(p->imageView()->image(), browser->photos()[1]->image());
  EXPECT_EQ(p->imageView()->image()->pixelWidth(), 110);
}

// A received photo larger than the viewer's bound is kept at the bound for
// the zoom, never whole, and lays out as the whole photo would.
TEST_F(PhotoViewerTest, ALargePhotoIsKeptAtTheViewersBoundNotWhole) {
  ASSERT_TRUE(im().receiveImage(chattest::kPartner, ui::testing::cameraJpeg(5000, 3000)));
  drain();
  auto screen = open(single());
  auto browser = openViewer(*screen, 0);
  ASSERT_TRUE(browser);
  load();
  auto p = page(*browser);
  ASSERT_TRUE(p->imageView()->image());
  const ui::ImagePtr shown = p->imageView()->image();
  EXPECT_EQ(shown->pixelWidth(), ui::Image::kMostShownSide);
  EXPECT_EQ(shown->pixelHeight(), 2458);
  EXPECT_NEAR(shown->size().width, 5000, 1e-6);
  EXPECT_NEAR(shown->size().height, 3000, 1);
}

// A progressive photo too large to decode at the viewer's bound beside its
// coefficients is kept as large as the memory bound admits rather than not
// shown: one pixel more would be refused for its memory.
TEST_F(PhotoViewerTest, AProgressivePhotoTooLargeForTheBoundIsKeptAsLargeAsTheBoundAdmits) {
  const std::string photo = ui::testing::progressiveJpeg(6400, 6400, 2);
  ASSERT_TRUE(im().receiveImage(chattest::kPartner, photo));
  drain();
  auto screen = open(single());
  auto browser = openViewer(*screen, 0);
  ASSERT_TRUE(browser);
  load();
  const ui::ImagePtr shown = page(*browser)->imageView()->image();
  ASSERT_TRUE(shown);
  EXPECT_GT(shown->pixelWidth(), ui::Image::shownSide({}));
  EXPECT_LT(shown->pixelWidth(), ui::Image::kMostShownSide);
  const auto larger = ui::Image::fittedFromData(photo, shown->pixelWidth() + 1);
  EXPECT_FALSE(larger.picture);
  EXPECT_TRUE(larger.overMemory);
  EXPECT_NEAR(shown->size().width, 6400, 1e-6);
}

TEST_F(PhotoViewerTest, ALargePictureThatFailsSaysSoAndOneThatIsNoPictureShowsTheFailureState) {
  receivePictures(2);
  auto screen = open(single());
  auto browser = openViewer(*screen, 0);
  ASSERT_TRUE(browser);
  // Thumbnail and large picture both fail.
  imScripts().failNext(ImCall::FetchMedia, services::kImErrorDownloadFailed);
  imScripts().failNext(ImCall::FetchMedia, services::kImErrorDownloadFailed);
  load();
  EXPECT_TRUE(ui::testing::isShown("下载大图失败!！"));
  auto p = page(*browser);
  EXPECT_TRUE(p->imageView()->image()) << "the bubble's picture stays";
  EXPECT_FALSE(browser->photos()[0]->image());
  closeByTap(*browser);
  EXPECT_FALSE(viewer()) << "a failed page still closes";

  // Data that is no picture.
  ui::testing::advance(2);
  auto message = screen->imgDataArr()[1]->message();
  message->imageData = "not a picture";
  browser = openViewer(*screen, 1);
  ASSERT_TRUE(browser);
  load();
  p = page(*browser);
  ASSERT_EQ(p->photoLoadingView()->superview().get(), p.get());
  ASSERT_TRUE(p->photoLoadingView()->failureLabel());
  EXPECT_EQ(p->photoLoadingView()->failureLabel()->superview(), p->photoLoadingView());
  EXPECT_EQ(p->photoLoadingView()->failureLabel()->text(), "");
  EXPECT_FALSE(p->photoLoadingView()->progressView()->superview());
  EXPECT_TRUE(p->imageView()->image()) << "the thumbnail stays";
}

// The viewer offers no saving: its save button never shows, on any page,
// with or without the large picture; its action saves nothing.
TEST_F(PhotoViewerTest, TheSaveButtonStaysHiddenWhateverThePicture) {
  receivePictures(2);
  auto screen = open(single());
  auto browser = openViewer(*screen, 0);
  ASSERT_TRUE(browser);
  auto save = browser->toolbar()->saveImageBtn();
  ASSERT_TRUE(save);
  EXPECT_TRUE(save->isHidden()) << "before the large picture";
  load();
  ASSERT_TRUE(browser->photos()[0]->image());
  EXPECT_TRUE(save->isHidden()) << "with the large picture";
  EXPECT_FALSE(ui::testing::tap(save));
  ASSERT_TRUE(ui::testing::drag(browser->photoScrollView(), {-375, 0}));
  load();
  EXPECT_TRUE(save->isHidden()) << "on the next page";
  browser->toolbar()->downLoadImg();  // the hidden button's action
  settle();
  EXPECT_EQ(album_->writeCount(), 0);
  EXPECT_FALSE(ui::testing::isShown("成功保存到相册"));
}

// The saving path, for whoever calls it: the picture on screen written to
// the album once, the outcome told, the button (hidden) disabled once saved.
TEST_F(PhotoViewerTest, SavingWritesThePictureOnceAndSaysHowItWent) {
  receivePictures(2);
  auto screen = open(single());
  auto browser = openViewer(*screen, 1);
  ASSERT_TRUE(browser);
  load();
  auto toolbar = browser->toolbar();
  auto save = toolbar->saveImageBtn();
  EXPECT_EQ(ui::describe(save->currentImage()), "QXPhotoBrowser.bundle/save_icon.png");

  album_->failNextWrites(1);
  toolbar->saveImage();
  settle();
  EXPECT_TRUE(ui::testing::isShown("保存失败"));
  EXPECT_TRUE(album_->savedFiles().empty());
  EXPECT_FALSE(browser->photos()[1]->save());
  EXPECT_TRUE(save->isEnabled()) << "a failed save may be tried again";
  ui::testing::advance(2);

  toolbar->saveImage();
  settle();
  EXPECT_TRUE(ui::testing::isShown("成功保存到相册"));
  ASSERT_EQ(album_->savedFiles().size(), 1u);
  const auto written = ui::Image::fromFile(album_->savedFiles()[0].string());
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->sameAs(*browser->photos()[1]->image()));
  EXPECT_TRUE(browser->photos()[1]->save());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_TRUE(save->isHidden());
  EXPECT_EQ(album_->writeCount(), 2);
}

TEST_F(PhotoViewerTest, DoubleTapZoomsInAndOutAndCancelsTheCloseOfTheTapBefore) {
  auto p = showOnePicture();
  ASSERT_TRUE(p);
  const double fitted = p->zoomScale();
  EXPECT_DOUBLE_EQ(fitted, 0.8) << "a picture smaller than the page";
  ASSERT_TRUE(p->singleTap()->fireAt({187, 333}));
  ASSERT_TRUE(p->doubleTap()->fireAt({187, 333}));
  ui::testing::advance(0.5);
  EXPECT_TRUE(viewer()) << "the double tap kept the viewer open";
  EXPECT_DOUBLE_EQ(p->zoomScale(), QXPhotoView::kMaximumZoom);
  ASSERT_TRUE(p->doubleTap()->fireAt({187, 333}));
  ui::testing::advance(0.5);
  EXPECT_DOUBLE_EQ(p->zoomScale(), fitted);
  ASSERT_TRUE(ui::testing::pinch(p, 2));
  EXPECT_DOUBLE_EQ(p->zoomScale(), 2 * fitted);
}

// Zoomed in around a point of the picture, then back out by a second double
// tap or part of the way by a pinch: the picture is on the page again (where
// it was before, once back at the fitted scale), not scrolled out of sight
// with only the page label left.
TEST_F(PhotoViewerTest, ZoomingBackShowsThePictureAgain) {
  auto p = showOnePicture();
  ASSERT_TRUE(p);
  const ui::Rect fitted = p->imageView()->frameInWindow();
  const ui::Rect window = ui::testing::window()->bounds();
  // How much of the picture a member sees on the page.
  auto shownPart = [&] {
    const ui::Rect f = p->imageView()->frameInWindow();
    const double w = std::min(f.maxX(), window.maxX()) - std::max(f.x(), window.x());
    const double h = std::min(f.maxY(), window.maxY()) - std::max(f.y(), window.y());
    return w > 0 && h > 0 ? w * h : 0.0;
  };

  struct Case {
    const char* what;
    std::function<bool()> back;
  };
  const Case cases[] = {
      {"a second double tap",
       [&] {
         return p->doubleTap()->fireAt({300, 400});
       }},
      {"a pinch to half", [&] { return ui::testing::pinch(p, 0.5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Near the picture's lower right corner: the zoom scrolls far along.
    ASSERT_TRUE(p->doubleTap()->fireAt({300, 400}));
    ui::testing::advance(0.5);
    ASSERT_DOUBLE_EQ(p->zoomScale(), QXPhotoView::kMaximumZoom);
    ASSERT_TRUE(c.back());
    ui::testing::advance(0.5);
    settle();
    EXPECT_LT(p->zoomScale(), QXPhotoView::kMaximumZoom);
    const ui::Point max = p->maximumContentOffset();
    EXPECT_LE(p->contentOffset().x, max.x);
    EXPECT_LE(p->contentOffset().y, max.y);
    EXPECT_GT(shownPart(), fitted.width() * fitted.height() / 2) << ui::dump(*p);
    // Back to the fitted scale before the next case.
    p->setZoomScale(p->minimumZoomScale());
    settle();
    const ui::Rect back = p->imageView()->frameInWindow();
    EXPECT_NEAR(back.x(), fitted.x(), 1);
    EXPECT_NEAR(back.y(), fitted.y(), 1);
    EXPECT_DOUBLE_EQ(back.width(), fitted.width());
    EXPECT_DOUBLE_EQ(back.height(), fitted.height());
  }
}

TEST_F(PhotoViewerTest, APageOutOfSightDropsTheLateAnswersOfItsLastPicture) {
  receivePictures(4);
  auto screen = open(single());
  // One page on: picture 0's page waits for reuse; three on: it shows
  // picture 2 by the time picture 0's answers come.
  for (int pages : {1, 3}) {
    SCOPED_TRACE(pages);
    auto browser = openViewer(*screen, 0);
    ASSERT_TRUE(browser);
    imScripts().holdNext(ImCall::FetchMedia);
    imScripts().holdNext(ImCall::FetchMedia);
    load();
    ASSERT_EQ(imScripts().heldCount(), 2u);
    for (int i = 0; i < pages; ++i) {
      ASSERT_TRUE(ui::testing::drag(browser->photoScrollView(), {-375, 0}));
      settle();
    }
    imScripts().releaseHeld();
    settle();
    EXPECT_FALSE(browser->photos()[0]->image());
    for (const auto& p : browser->visiblePhotoViews()) {
      ASSERT_TRUE(p->imageView()->image());
      EXPECT_EQ(p->imageView()->image()->pixelWidth(), 100 + 10 * (p->tag() - 1000));
    }
    closeByTap(*browser);
    ASSERT_FALSE(viewer());
  }
}

// --- rules ---

TEST(PhotoPageFit, PicturesFitThePageWidthCentredOnThePage) {
  struct Case {
    ui::Size picture;
    ui::Rect frame;
    double scale;
  };
  const ui::Size page{320, 568};
  for (const Case& c : {
           Case{{640, 1136}, {0, 0, 320, 568}, 0.5},
           Case{{100, 50}, {0, 204, 320, 160}, 0.8},
           // Taller than the page at its width: centred, so its top lies above
           // the page's (a narrow one's offset scaled by the fitting zoom).
           Case{{100, 200}, {0, -28.8, 320, 640}, 0.8},
           Case{{400, 3000}, {0, -916, 320, 2400}, 568.0 / 3000},
           Case{{100, 150}, {0, 35.2, 320, 480}, 0.8},
       }) {
    SCOPED_TRACE(ui::toString(c.picture));
    auto fit = QXPhotoView::fit(page, c.picture);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->frame.x(), c.frame.x(), 1e-9);
    EXPECT_NEAR(fit->frame.y(), c.frame.y(), 1e-9);
    EXPECT_NEAR(fit->frame.width(), c.frame.width(), 1e-9);
    EXPECT_NEAR(fit->frame.height(), c.frame.height(), 1e-9);
    EXPECT_NEAR(fit->scale, c.scale, 1e-9);
  }
  EXPECT_FALSE(QXPhotoView::fit(page, {0, 100})) << "a picture without pixels is not fitted";
  EXPECT_FALSE(QXPhotoView::fit(page, {100, 0}));
}

// The fills the ring draws, by colour.
struct RingDrawing {
  std::vector<ui::Fill> track, progress, cleared;
};
RingDrawing drawRing(ui::Rect frame, float value) {
  QXPhotoProgressView ring(frame);
  ring.setProgress(value);
  auto context = ui::drawnContents(ring);
  RingDrawing out;
  for (const auto& fill : context.fills()) {
    if (fill.blendMode == ui::BlendMode::Clear)
      out.cleared.push_back(fill);
    else if (fill.color == ring.progressTintColor())
      out.progress.push_back(fill);
    else
      out.track.push_back(fill);
  }
  return out;
}

ui::Point centreOf(const ui::Rect& r) {
  return {r.x() + r.width() / 2, r.y() + r.height() / 2};
}

TEST(PhotoProgressRing, TheFilledPartFollowsTheProgressAroundTheCentre) {
  // A ring wider than high: the centre is (w/2, h/2), never swapped.
  const ui::Rect frame{0, 0, 80, 60};
  const ui::Point c{40, 30};
  const double r = 30;
  for (float value : {0.0001f, 0.25f, 0.5f, 0.9f}) {
    SCOPED_TRACE(value);
    const auto drawn = drawRing(frame, value);
    ASSERT_EQ(drawn.track.size(), 1u);
    EXPECT_EQ(ui::pathBounds(drawn.track[0].path), ui::Rect(c.x - r, c.y - r, 2 * r, 2 * r));
    ASSERT_EQ(drawn.progress.size(), 3u) << "sector and two caps";
    const auto& sector = drawn.progress[0].path;
    const auto arc = std::find_if(sector.begin(), sector.end(), [](const ui::PathElement& e) {
      return e.kind == ui::PathElement::Kind::Arc;
    });
    ASSERT_NE(arc, sector.end());
    EXPECT_EQ(arc->point, c);
    EXPECT_DOUBLE_EQ(arc->radius, r);
    EXPECT_DOUBLE_EQ(arc->startAngle, 1.5 * std::numbers::pi) << "from the top";
    EXPECT_NEAR(arc->endAngle, (value * 359.9 - 90) * std::numbers::pi / 180, 1e-9);
    EXPECT_TRUE(arc->clockwise);
    // The caps: at the top and at the end of the filled part, on the ring.
    const double a = QXPhotoProgressView::endAngle(value);
    const auto startCap = ui::pathBounds(drawn.progress[1].path);
    const auto endCap = ui::pathBounds(drawn.progress[2].path);
    EXPECT_NEAR(centreOf(startCap).x, c.x, 1e-9);
    EXPECT_NEAR(centreOf(startCap).y, c.y - 0.85 * r, 1e-9);
    EXPECT_NEAR(centreOf(endCap).x, c.x + 0.85 * r * std::cos(a), 1e-9);
    EXPECT_NEAR(centreOf(endCap).y, c.y + 0.85 * r * std::sin(a), 1e-9);
    ASSERT_EQ(drawn.cleared.size(), 1u);
    EXPECT_EQ(ui::pathBounds(drawn.cleared[0].path),
              ui::Rect(c.x - 0.7 * r, c.y - 0.7 * r, 1.4 * r, 1.4 * r));
  }
}

TEST(PhotoProgressRing, NoProgressFillsNothingOfTheRing) {
  const auto drawn = drawRing({0, 0, 60, 60}, 0);
  EXPECT_EQ(drawn.track.size(), 1u);
  EXPECT_TRUE(drawn.progress.empty());
  EXPECT_EQ(drawn.cleared.size(), 1u);
}

TEST(PhotoLoadingView, TheRingStartsAtTheTopAndLeavesWhenFull) {
  auto shared = std::make_shared<haldren::QXPhotoLoadingView>();
  auto& loading = *shared;
  loading.setFrame({10, 10, 20, 20});
  EXPECT_EQ(loading.frame(), ui::Screen::main().bounds()) << "always the whole screen";
  loading.showLoading();
  auto ring = loading.progressView();
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->superview().get(), &loading);
  EXPECT_EQ(ring->center(), loading.center());
  loading.setProgress(0.5f);
  EXPECT_FLOAT_EQ(ring->progress(), 0.5f);
  EXPECT_TRUE(ring->superview());
  loading.setProgress(1);
  EXPECT_FALSE(ring->superview());
  loading.showFailure();
  EXPECT_EQ(loading.failureLabel()->text(), "");
  loading.showLoading();
  EXPECT_FALSE(loading.failureLabel()->superview());
  EXPECT_FLOAT_EQ(loading.progressView()->progress(), 0.0001f);
}

}  // namespace
