// The IM avatars every chat view asks for: decoded once for all the rows
// that share one, at the size the rows show, refused bytes not decoded
// again, and a member's avatar asked for twice fetched once.
#include "chat/common/ImAvatars.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chat/WayInFixture.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "chat/list/ORVOConversationListCell.h"
#include "platform/crypto/Sha256.h"
#include "platform/foundation/ResetList.h"
#include "platform/imwire/ImProfileChange.h"
#include "support/ui/Pictures.h"
#include "support/ui/TableDriver.h"

namespace imavatarstest {
namespace {

namespace drive = ui::testing;
using haldren::ImAvatars;
using haldren::ORVOConversationListCell;
using haldren::ORVOConversationViewController;
using haldren::ORVOMessageTableViewCell;

class ImAvatarsTest : public chattest::WayInFixture {
 protected:
  void SetUp() override {
    chattest::WayInFixture::SetUp();
    // Every decoding an avatar view makes goes through here; the sides are
    // those asked for.
    ImAvatars::shared().setDecode([this](const std::string& bytes, int side) {
      sides.push_back(side);
      return next ? next(bytes, side) : ui::Image::shownFitted(bytes, side);
    });
  }

  void giveAvatar(const std::string& member, const std::string& bytes) {
    ASSERT_FALSE(
        imClient().service().updateProfile(member, services::ImProfileChange::avatar(bytes)));
  }

  // The pictures the visible rows of `table` show in their head views.
  template <class Cell>
  static std::vector<ui::ImagePtr> heads(ui::TableView& table) {
    std::vector<ui::ImagePtr> out;
    for (const auto& cell : table.visibleCells())
      if (auto row = std::dynamic_pointer_cast<Cell>(cell)) out.push_back(row->headView()->image());
    return out;
  }

  std::shared_ptr<ORVOConversationViewController> openRow(
      const std::shared_ptr<haldren::ORVOConversationListViewController>& list, long row) {
    if (!drive::tapRow(list->chatTableView(), ui::IndexPath::forRow(row, 0))) return nullptr;
    settle();
    return topAs<ORVOConversationViewController>();
  }

  std::vector<int> sides;
  ImAvatars::Decode next;  // the decoding behind the count, when a test sets one
};

// Three members who share one picture, each with a row in the list and four
// texts in his conversation: the list's rows and the conversation's cells all
// show the one decoding, made once.
TEST_F(ImAvatarsTest, OneAvatarShownInManyRowsIsDecodedOnce) {
  const std::string avatar = ui::testing::cameraJpeg(640, 480);
  for (const char* member : {"HDQ10002", "HDQ10003", "HDQ10004"}) {
    giveAvatar(member, avatar);
    for (const char* text : {"a", "b", "c", "d"}) receive(member, text, 1);
  }
  auto list = openList();
  const auto rows = heads<ORVOConversationListCell>(*list->chatTableView());
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_TRUE(rows[0] && rows[0]->hasPixels());
  for (const auto& picture : rows) EXPECT_EQ(picture, rows[0]);
  EXPECT_EQ(sides.size(), 1u);

  auto screen = openRow(list, 0);
  ASSERT_TRUE(screen);
  const auto cells = heads<ORVOMessageTableViewCell>(*screen->messageTableView());
  ASSERT_EQ(cells.size(), 4u);
  for (const auto& picture : cells) EXPECT_EQ(picture, rows[0]);
  EXPECT_EQ(sides.size(), 1u) << "the cells' heads are the rows' size: no second decoding";
}

// Each view's avatar is decoded at the pixels the view shows (its longer
// side times the screen's scale), not whole; laid out as the whole picture.
TEST_F(ImAvatarsTest, AnAvatarIsDecodedAtTheSizeOfTheViewThatShowsIt) {
  giveAvatar("HDQ10002", ui::testing::cameraJpeg(640, 480));
  receive("HDQ10002", "a", 1);
  auto list = openList();
  auto row = std::dynamic_pointer_cast<ORVOConversationListCell>(
      drive::showRow(list->chatTableView(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  auto screen = openRow(list, 0);
  ASSERT_TRUE(screen);
  std::shared_ptr<ORVOMessageTableViewCell> cell;
  for (const auto& shown : screen->messageTableView()->visibleCells())
    if (auto message = std::dynamic_pointer_cast<ORVOMessageTableViewCell>(shown)) cell = message;
  ASSERT_TRUE(cell);
  struct Case {
    const char* what;
    std::shared_ptr<ui::ImageView> head;
  };
  for (const Case& c : {Case{"the conversation row", row->headView()},
                        Case{"the message cell", cell->headView()}}) {
    SCOPED_TRACE(c.what);
    const ui::ImagePtr picture = c.head->image();
    ASSERT_TRUE(picture && picture->hasPixels());
    const int side = ui::Image::shownSide(c.head->frame().size);
    EXPECT_EQ(side, 92);
    EXPECT_EQ(picture->pixelWidth(), side);
    EXPECT_EQ(picture->pixelHeight(), 69);
    EXPECT_NEAR(picture->size().width, 640, 1e-6);
  }
}

// Bytes the decoding refuses are decoded once, whatever the rows and
// screens that show them: every view shows its placeholder. A decoding
// refused only for want of room (busy) is tried again by the next view.
TEST_F(ImAvatarsTest, ARefusedAvatarIsNotDecodedAgain) {
  // Its markers are whole; its scan ends early, found once decoded.
  const std::string photo = ui::testing::cameraJpeg(640, 480, 75, 8);
  giveAvatar("HDQ10002", photo.substr(0, photo.size() / 2) + "\xff\xd9");
  for (const char* text : {"a", "b", "c"}) receive("HDQ10002", text, 1);
  const long started = ui::Image::fittedDecodingsStarted();
  auto list = openList();
  auto screen = openRow(list, 0);
  ASSERT_TRUE(screen);
  const auto cells = heads<ORVOMessageTableViewCell>(*screen->messageTableView());
  ASSERT_EQ(cells.size(), 3u);
  for (const auto& picture : cells) EXPECT_EQ(picture->name(), "默认头像50px.png");
  backToList(list);
  EXPECT_EQ(heads<ORVOConversationListCell>(*list->chatTableView()).at(0)->name(), "单聊详情.png");
  EXPECT_EQ(sides.size(), 1u);
  EXPECT_EQ(ui::Image::fittedDecodingsStarted() - started, 1);

  const std::string busyBytes = ui::Image::filled({4, 4}, 1, 2, 3)->pngData();
  next = [](const std::string&, int) {
    ui::Image::Fitted busy;
    busy.busy = true;
    return busy;
  };
  sides.clear();
  EXPECT_FALSE(ImAvatars::shared().picture(busyBytes, 92));
  next = nullptr;
  ASSERT_TRUE(ImAvatars::shared().picture(busyBytes, 92));
  EXPECT_EQ(sides.size(), 2u);
}

// A member's new avatar is other bytes, decoded anew; a larger view decodes
// its own picture and a smaller one is served by it; the pictures kept stay
// within the memory given them.
TEST_F(ImAvatarsTest, NewBytesAndLargerViewsAreDecodedAndTheMemoryIsBounded) {
  auto& avatars = ImAvatars::shared();
  const std::string first = ui::testing::cameraJpeg(640, 480);
  const std::string second = ui::testing::cameraJpeg(480, 640);
  const auto small = avatars.picture(first, 92);
  ASSERT_TRUE(small);
  EXPECT_EQ(avatars.picture(first, 92), small);
  const auto large = avatars.picture(first, 300);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->pixelWidth(), 300);
  EXPECT_EQ(avatars.picture(first, 200), large);
  const auto other = avatars.picture(second, 92);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->pixelHeight(), 92);
  EXPECT_EQ(sides, (std::vector<int>{92, 300, 92}));

  avatars.setMemoryLimit(300 * 225 * 4);
  EXPECT_LE(avatars.memoryHeld(), 300u * 225 * 4);
  EXPECT_TRUE(avatars.picture(first, 300));
  EXPECT_LE(avatars.memoryHeld(), 300u * 225 * 4);
}

// When the memory is full, the picture used longest ago makes room: one
// asked for again outlives one asked for only once since.
TEST_F(ImAvatarsTest, ThePictureUsedLongestAgoMakesRoomFirst) {
  auto& avatars = ImAvatars::shared();
  const std::string red = ui::Image::filled({4, 4}, 255, 0, 0)->pngData();
  const std::string green = ui::Image::filled({4, 4}, 0, 255, 0)->pngData();
  const std::string blue = ui::Image::filled({4, 4}, 0, 0, 255)->pngData();
  const auto first = avatars.picture(red, 92);
  ASSERT_TRUE(first);
  avatars.setMemoryLimit(2 * avatars.memoryHeld());  // room for two
  ASSERT_TRUE(avatars.picture(green, 92));
  EXPECT_EQ(avatars.picture(red, 92), first) << "kept";
  ASSERT_EQ(sides.size(), 2u);
  ASSERT_TRUE(avatars.picture(blue, 92));  // green makes room
  EXPECT_EQ(avatars.picture(red, 92), first) << "red was used after green";
  EXPECT_EQ(sides.size(), 3u);
  EXPECT_TRUE(avatars.picture(green, 92));
  EXPECT_EQ(sides.size(), 4u) << "green was decoded again";
}

// Avatars are kept by the whole digest of their bytes: two pictures whose
// digests begin alike (their first four bytes, found by trying comments in
// the files until two agree) are two pictures, each shown as it is.
TEST_F(ImAvatarsTest, PicturesWhoseDigestsBeginAlikeAreKeptApart) {
  // A JPEG with a comment of eight bytes before its end marker: its digest
  // is the one of its fixed start, carried on to the comment and the end.
  using Hash = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  struct Family {
    std::string start;
    Hash hashed{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    explicit Family(const std::string& jpeg) : start(jpeg.substr(0, jpeg.size() - 2)) {
      start += std::string("\xFF\xFE\x00\x0A", 4);
      EVP_DigestInit_ex(hashed.get(), EVP_sha256(), nullptr);
      EVP_DigestUpdate(hashed.get(), start.data(), start.size());
    }
    static std::string tail(std::uint32_t n) {
      char comment[9];
      std::snprintf(comment, sizeof comment, "%08x", n);
      return std::string(comment, 8) + "\xFF\xD9";
    }
    std::string bytes(std::uint32_t n) const { return start + tail(n); }
    // The first four bytes of the digest of bytes(n).
    std::uint32_t head(std::uint32_t n) const {
      const Hash copy(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
      EVP_MD_CTX_copy_ex(copy.get(), hashed.get());
      const std::string end = tail(n);
      EVP_DigestUpdate(copy.get(), end.data(), end.size());
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int length = 0;
      EVP_DigestFinal_ex(copy.get(), digest, &length);
      return std::uint32_t{digest[0]} << 24 | std::uint32_t{digest[1]} << 16 |
             std::uint32_t{digest[2]} << 8 | digest[3];
    }
  };
  const Family narrow(ui::testing::cameraJpeg(16, 16)), wide(ui::testing::cameraJpeg(24, 16));
  // 2^17 of one against the other's: some 2^15 tries find two that agree.
  std::unordered_map<std::uint32_t, std::uint32_t> heads;
  for (std::uint32_t n = 0; n < (1u << 17); ++n) heads.emplace(narrow.head(n), n);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pair;
  for (std::uint32_t n = 0; !pair && n < (1u << 24); ++n) {
    if (auto it = heads.find(wide.head(n)); it != heads.end()) pair.emplace(it->second, n);
  }
  ASSERT_TRUE(pair) << "no two digests begin alike";
  const std::string first = narrow.bytes(pair->first), second = wide.bytes(pair->second);
  ASSERT_NE(first, second);

  const auto narrowPicture = ImAvatars::shared().picture(first, 92);
  const auto widePicture = ImAvatars::shared().picture(second, 92);
  ASSERT_TRUE(narrowPicture && widePicture);
  EXPECT_EQ(narrowPicture->pixelWidth(), 16);
  EXPECT_EQ(widePicture->pixelWidth(), 24);
  EXPECT_EQ(sides.size(), 2u);
}

// The platform's reset list forgets the pictures, the refusals and a
// decoding set by a test.
TEST_F(ImAvatarsTest, TheResetListForgetsEverything) {
  const std::string photo = ui::testing::cameraJpeg(640, 480, 75, 8);
  const std::string corrupt = photo.substr(0, photo.size() / 2) + "\xff\xd9";
  ASSERT_TRUE(ImAvatars::shared().picture(photo, 92));
  EXPECT_FALSE(ImAvatars::shared().picture(corrupt, 92));
  EXPECT_GT(ImAvatars::shared().memoryHeld(), 0u);
  sys::ResetList::runAll();
  EXPECT_EQ(ImAvatars::shared().memoryHeld(), 0u);
  const long started = ui::Image::fittedDecodingsStarted();
  EXPECT_FALSE(ImAvatars::shared().picture(corrupt, 92));
  EXPECT_EQ(ui::Image::fittedDecodingsStarted() - started, 1) << "the refusal was forgotten";
  EXPECT_EQ(sides.size(), 2u) << "the test's decoding was dropped";
}

// A group of 99 names, each with an avatar of his own: the group's records
// name the avatars, and every member's avatar is fetched once, then shown
// from what is kept however often a view asks; after a restart (nothing
// kept in memory) each comes from the service again, once.
TEST_F(ImAvatarsTest, EachGroupMembersAvatarIsFetchedOnceAndShownFromWhatIsKept) {
  std::vector<std::string> names;
  std::map<std::string, std::string> avatars;
  for (int i = 0; i < 99; ++i) {
    names.push_back("tile" + std::to_string(i));
    imClient().service().ensureAccount(names.back());
    avatars[names.back()] = ui::testing::cameraJpeg(40 + i, 40);
    giveAvatar(names.back(), avatars[names.back()]);
  }
  const std::string groupId = makeGroup("HDQ10001", names);
  ASSERT_FALSE(groupId.empty());
  const auto group = imClient().service().group(groupId, "HDQ10001");
  ASSERT_TRUE(group);
  for (const auto& member : group->members) {
    if (member.userName == "HDQ10001") continue;
    EXPECT_TRUE(member.avatarData.empty()) << "a group's record names its avatars";
    EXPECT_EQ(member.avatarDigest, crypto::sha256Hex(avatars[member.userName]));
  }

  // Every tile asks, twice over.
  auto showAll = [&] {
    std::map<std::string, ui::ImagePtr> shown;
    for (const auto& name : names) {
      ImAvatars::shared().userAvatar(
          name, [] { return 92; },
          [&shown](ui::ImagePtr picture, const std::string& owner,
                   const std::optional<services::ImError>& error) {
            EXPECT_FALSE(error) << owner;
            shown[owner] = picture;
          });
    }
    drain();
    return shown;
  };
  const auto first = showAll();
  ASSERT_EQ(first.size(), names.size());
  for (const auto& [name, picture] : first) {
    ASSERT_TRUE(picture && picture->hasPixels()) << name;
    EXPECT_EQ(picture->pixelWidth(), std::min(40 + std::stoi(name.substr(4)), 92))
        << "his own picture, fitted to the view";
  }
  EXPECT_EQ(imClient().avatarsFetched(), names.size());
  const auto again = showAll();
  EXPECT_EQ(again, first) << "shown from what is kept";
  EXPECT_EQ(imClient().avatarsFetched(), names.size()) << "no avatar is fetched twice";

  ImAvatars::shared().reset();  // what a restart leaves of memory
  const auto afterRestart = showAll();
  ASSERT_EQ(afterRestart.size(), names.size());
  for (const auto& [name, picture] : afterRestart) EXPECT_TRUE(picture && picture->hasPixels());
  EXPECT_EQ(imClient().avatarsFetched(), 2 * names.size()) << "each from the service, once";
}

// Asking for a member's avatar while a fetch of it is under way joins it:
// both views are answered by the one fetch, with the one picture.
TEST_F(ImAvatarsTest, AskingTwiceWhileAFetchIsUnderWayFetchesOnce) {
  giveAvatar("HDQ10002", ui::testing::cameraJpeg(640, 480));
  std::vector<ui::ImagePtr> answered;
  auto ask = [&] {
    ImAvatars::shared().userAvatar(
        "HDQ10002", [] { return 92; },
        [&](ui::ImagePtr picture, const std::string& owner,
            const std::optional<services::ImError>& error) {
          EXPECT_EQ(owner, "HDQ10002");
          EXPECT_FALSE(error);
          answered.push_back(picture);
        });
  };
  imScripts().holdNext(services::ImCall::FetchMedia);
  ask();
  ask();
  drain();
  EXPECT_TRUE(answered.empty()) << "the second view waits for the held fetch";
  imScripts().releaseHeld();
  drain();
  ASSERT_EQ(answered.size(), 2u);
  ASSERT_TRUE(answered[0]);
  EXPECT_EQ(answered[0], answered[1]);
  EXPECT_EQ(sides.size(), 1u);
}

}  // namespace
}  // namespace imavatarstest
