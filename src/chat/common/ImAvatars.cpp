#include "chat/common/ImAvatars.h"

#include <exception>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "platform/foundation/Contract.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/im/Im.h"
#include "platform/ui/views/View.h"

namespace haldren {

namespace {

// The name of an avatar's bytes: their SHA-256, as the service names a
// member's avatar (a picture a stranger made to share another's name would
// need a collision of it).
std::string digestOf(const std::string& bytes) {
  try {
    return crypto::sha256Hex(bytes);
  } catch (const std::exception&) {
    return {};
  }
}

ui::Image::Fitted decodeShown(const std::string& bytes, int side) {
  return ui::Image::shownFitted(bytes, side);
}

}  // namespace

struct ImAvatars::State {
  ImAvatars::Decode decode = decodeShown;
  // The pictures kept, by digest and the side they were decoded at; most
  // recently used first.
  using Key = std::pair<std::string, int>;
  struct Kept {
    Key key;
    ui::ImagePtr picture;
  };
  std::list<Kept> lru;
  std::map<Key, std::list<Kept>::iterator> index;
  std::set<std::string> refused;
  std::size_t bytes = 0;
  std::size_t limit = kDefaultMemoryLimit;
  // The fetches under way, by owner, and the sides and views waiting.
  std::unordered_map<std::string, std::vector<std::pair<Side, Shown>>> waiting;

  static std::size_t costOf(const ui::ImagePtr& picture) {
    return picture ? picture->rgba().size() + 64 : 0;
  }

  // A kept picture that shows `side`: decoded at that side or larger (the
  // smallest such), or holding every pixel the picture has.
  ui::ImagePtr find(const std::string& digest, int side) {
    for (auto it = index.lower_bound({digest, 0}); it != index.end() && it->first.first == digest;
         ++it) {
      const ui::ImagePtr& picture = it->second->picture;
      const bool whole = std::max(picture->pixelWidth(), picture->pixelHeight()) < it->first.second;
      if (it->first.second >= side || whole) {
        lru.splice(lru.begin(), lru, it->second);
        return picture;
      }
    }
    return nullptr;
  }

  void keep(const Key& key, const ui::ImagePtr& picture) {
    lru.push_front({key, picture});
    index[key] = lru.begin();
    bytes += costOf(picture);
    trim();
  }

  void trim() {
    while (bytes > limit && !lru.empty()) {
      bytes -= costOf(lru.back().picture);
      index.erase(lru.back().key);
      lru.pop_back();
    }
  }
};

ImAvatars& ImAvatars::shared() {
  static ImAvatars* avatars = new ImAvatars();
  return *avatars;
}

ImAvatars::ImAvatars() : state_(std::make_shared<State>()) {}

ImAvatars::~ImAvatars() = default;

ui::ImagePtr ImAvatars::picture(const std::string& bytes, int side) {
  HALDREN_EXPECT_MAIN_LOOP();
  if (bytes.empty()) return nullptr;
  State& st = *state_;
  const std::string digest = digestOf(bytes);
  if (digest.empty() || st.refused.count(digest) != 0) return nullptr;
  side = std::max(side, 1);
  if (ui::ImagePtr kept = st.find(digest, side)) return kept;
  const ui::Image::Fitted fitted = st.decode(bytes, side);
  if (!fitted.picture) {
    // Refused for what it is: no view decodes it again. Refused for want of
    // room while others decoded: a later view may try.
    if (!fitted.busy) st.refused.insert(digest);
    return nullptr;
  }
  st.keep({digest, side}, fitted.picture);
  return fitted.picture;
}

void ImAvatars::ask(const std::string& key, Side side, Shown shown,
                    const std::function<void(services::ImDataCompletion)>& fetch) {
  HALDREN_EXPECT_MAIN_LOOP();
  auto& waiting = state_->waiting[key];
  waiting.emplace_back(std::move(side), std::move(shown));
  if (waiting.size() > 1) return;
  std::weak_ptr<State> weak = state_;
  fetch([this, weak, key](const std::string& data, const std::string& ownerId,
                          const std::optional<services::ImError>& error) {
    auto st = weak.lock();
    if (!st || st != state_) return;  // reset meanwhile
    auto it = st->waiting.find(key);
    if (it == st->waiting.end()) return;
    auto list = std::move(it->second);
    st->waiting.erase(it);
    for (auto& [wanted, done] : list) {
      const int pixels = error || !wanted ? 0 : wanted();
      ui::ImagePtr image = pixels > 0 ? picture(data, pixels) : nullptr;
      if (done) done(std::move(image), ownerId, error);
    }
  });
}

ImAvatars::Side ImAvatars::sideOf(const ui::View& view) {
  return [weak = ui::Weak<const ui::View>(&view)] {
    const ui::View* shown = weak.get();
    return shown ? ui::Image::shownSide(shown->frame().size) : 0;
  };
}

bool ImAvatars::showKept(const std::string& digest, const std::string& ownerId, const Side& side,
                         const Shown& shown) {
  if (digest.empty() || !side) return false;
  State& st = *state_;
  const bool refused = st.refused.count(digest) != 0;
  const int pixels = side();
  if (pixels <= 0) return false;
  ui::ImagePtr kept = refused ? nullptr : st.find(digest, pixels);
  if (!kept && !refused) return false;
  // Answered on a later turn, as a fetch is: a view binds first, then hears.
  std::weak_ptr<State> weak = state_;
  sys::RunLoop::main().post([this, weak, kept, ownerId, shown] {
    auto now = weak.lock();
    if (!now || now != state_ || !shown) return;  // reset meanwhile
    shown(kept, ownerId, std::nullopt);
  });
  return true;
}

void ImAvatars::userAvatar(const std::string& userName, Side side, Shown shown) {
  const auto known = services::Im::client().knownUser(userName);
  if (known && showKept(known->avatarDigest, userName, side, shown)) return;
  ask("user " + userName, side, std::move(shown), [userName](services::ImDataCompletion done) {
    services::Im::client().fetchUserAvatar(userName, std::move(done));
  });
}

void ImAvatars::conversationAvatar(const std::string& conversationId, Side side, Shown shown) {
  const auto conversation = services::Im::client().conversation(conversationId);
  if (conversation && conversation->targetUser &&
      showKept(conversation->targetUser->avatarDigest, conversationId, side, shown))
    return;
  ask("conversation " + conversationId, side, std::move(shown),
      [conversationId](services::ImDataCompletion done) {
        services::Im::client().fetchConversationAvatar(conversationId, std::move(done));
      });
}

void ImAvatars::setDecode(Decode decode) {
  state_->decode = decode ? std::move(decode) : Decode(decodeShown);
}

void ImAvatars::setMemoryLimit(std::size_t bytes) {
  state_->limit = bytes;
  state_->trim();
}

std::size_t ImAvatars::memoryHeld() const {
  return state_->bytes;
}

void ImAvatars::reset() {
  state_ = std::make_shared<State>();
}

namespace {
const sys::ResetRegistration imAvatarsReset("IM avatars", sys::ResetStage::toolkit,
                                            [] { ImAvatars::shared().reset(); });
}  // namespace

}  // namespace haldren
