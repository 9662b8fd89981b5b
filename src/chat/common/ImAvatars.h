#pragma once
// The IM service's avatars as every view shows them: the one place the
// message cells, the conversation rows, the group tiles, group settings and
// the profile headers ask for an avatar.
//
// An avatar is decoded once for its bytes and the side asked for, and kept
// (bounded memory, least recently used dropped first): a screen of rows that
// share one avatar decodes it once. Its bytes name it (their SHA-256, the
// digest by which the service names a member's avatar), so a new avatar of
// the same member is other bytes and decoded anew, and members who share a
// picture share its decoding. A member whose known record names an avatar
// kept here (or refused) is shown it without a fetch: the bytes of an avatar
// are fetched once, then again only for a larger view or once its picture
// made room for others. Bytes the decoding refused (corrupt, or over a bound
// at any size) are remembered and not decoded again; a decoding refused
// only because others held the memory budget is not. Asking for a member's
// avatar while a fetch of it is under way joins that fetch.
//
// Main loop only. The platform's reset list resets the shared one.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/imwire/ImError.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/images/Image.h"

namespace ui {
class View;
}  // namespace ui

namespace haldren {

class ImAvatars {
 public:
  // The picture (nullptr without an avatar, or when it was refused), whose
  // avatar it is (the user name or the conversation id asked for) and the
  // service's error, as the IM client answers.
  using Shown = std::function<void(ui::ImagePtr picture, const std::string& ownerId,
                                   const std::optional<services::ImError>& error)>;
  // How avatar bytes are decoded at a side (tests count the decodings).
  using Decode = std::function<ui::Image::Fitted(const std::string& bytes, int side)>;

  static constexpr std::size_t kDefaultMemoryLimit = 32u << 20;

  static ImAvatars& shared();

  ImAvatars();
  ~ImAvatars();
  ImAvatars(const ImAvatars&) = delete;
  ImAvatars& operator=(const ImAvatars&) = delete;

  // The pixels the view shows on its longer side (ui::Image::shownSide of
  // its frame), asked when the bytes are there and the view laid out; 0 for
  // a view that is gone (nothing is decoded for it).
  using Side = std::function<int()>;
  // The side `view` shows while it lives (ui::Image::shownSide of its frame
  // when asked), 0 once it is gone.
  static Side sideOf(const ui::View& view);

  // `userName`'s avatar at the view's side.
  void userAvatar(const std::string& userName, Side side, Shown shown);
  // The avatar of a conversation's partner.
  void conversationAvatar(const std::string& conversationId, Side side, Shown shown);
  // The picture of avatar bytes at `side`: the kept one when there is one
  // decoded at that side or larger (or whole), else decoded now; nullptr
  // for empty or refused bytes.
  ui::ImagePtr picture(const std::string& bytes, int side);

  void setDecode(Decode decode);  // empty: the bounded decoding of pictures from outside
  void setMemoryLimit(std::size_t bytes);
  std::size_t memoryHeld() const;
  // Forgets the pictures, the refusals, the fetches under way (their late
  // answers are dropped) and a decoding set by a test.
  void reset();

 private:
  struct State;
  // Shows `shown` the picture kept of the avatar `digest` names at the
  // view's side (nothing for a refused one), on a later turn, as `ownerId`'s;
  // false when none is kept.
  bool showKept(const std::string& digest, const std::string& ownerId, const Side& side,
                const Shown& shown);
  // Joins the fetch of `key` under way, or starts it with `fetch`.
  void ask(const std::string& key, Side side, Shown shown,
           const std::function<void(services::ImDataCompletion)>& fetch);
  std::shared_ptr<State> state_;
};

}  // namespace haldren
