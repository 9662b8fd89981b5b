/*
 * Writes out chat groups with each member's kept profile, and caches what each group change shows
 * its readers. Profiles are read in one store transaction under readerMutex_, and the text is
 * built after that lock is released. Each change record maps, through byChange_, to a Kept entry
 * in kept_, which is ordered most recently asked first. Each entry's Made holds two texts, one for
 * readers inside the group and one for readers outside it. Whichever thread asks first builds a
 * text under Made's own mutex, and the oldest entries are dropped past the byte bound.
 */
#include "im/ImGroupViews.h"

#include <optional>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "platform/imwire/ImWire.h"

namespace sandbox {

ImGroupViews::ImGroupViews(const std::filesystem::path& file) : reader_(file) {}

std::string ImGroupViews::groupText(const services::ChatGroup& group) {
  // The profiles' texts in one read of the store (a few hundred bytes each:
  // the avatars' bytes are kept beside them); what is made of them with no
  // lock held.
  std::vector<std::optional<std::string>> profiles;
  profiles.reserve(group.members.size());
  {
    std::lock_guard guard(readerMutex_);
    store::Transaction reading(reader_);
    for (const auto& member : group.members) {
      auto row =
          reader_.query("SELECT profile FROM imAccounts WHERE userName = ?", {member.userName});
      // A member with no account row gets nullopt and is written out as given.
      profiles.push_back(row.step() ? std::optional(row.text(0)) : std::nullopt);
    }
    reading.commit();
  }
  services::ChatGroup shown = group;
  for (std::size_t i = 0; i < shown.members.size(); ++i) {
    if (profiles[i])
      shown.members[i] = services::ImService::keptUser(shown.members[i].userName, *profiles[i]);
    profiles[i].reset();
  }
  return services::ImWire::text(services::ImWire::group(shown));
}

void ImGroupViews::appendChangeText(std::string& out, const services::ImService::Waiting& item) {
  if (!item.change) return;
  const std::string& change = item.change->kept;
  std::shared_ptr<Made> made;
  {
    std::lock_guard guard(keptMutex_);
    auto found = byChange_.find(change);
    if (found == byChange_.end()) {
      kept_.push_front(Kept{change, std::make_shared<Made>(), 0});
      found = byChange_.emplace(change, kept_.begin()).first;
    } else {
      // Splicing moves the entry to the front without invalidating the iterator held in byChange_.
      kept_.splice(kept_.begin(), kept_, found->second);
    }
    made = found->second->made;
  }
  std::shared_ptr<const std::string> text;
  bool madeHere = false;
  {
    std::lock_guard making(made->mutex);
    auto& view = made->text[item.inGroup ? 1 : 0];
    if (!view) {
      services::ChatGroup group = item.change->group;
      group.isMember = item.inGroup;
      view = std::make_shared<const std::string>(groupText(group));
      madeHere = true;
    }
    text = view;
  }
  if (madeHere) {
    std::lock_guard guard(keptMutex_);
    // The entry may have been evicted, and even replaced by a fresh Made, while the text was being
    // built; only the same Made is charged.
    if (auto found = byChange_.find(change);
        found != byChange_.end() && found->second->made == made) {
      // The text, and with the first one the change's record, kept twice
      // as its key.
      const std::size_t bytes = text->size() + (found->second->bytes == 0 ? 2 * change.size() : 0);
      found->second->bytes += bytes;
      keptBytes_ += bytes;
    }
    // The newest entry always stays, even when it alone passes the bound.
    while (keptBytes_ > bounds::kMostKeptGroupViewBytes && kept_.size() > 1) {
      keptBytes_ -= kept_.back().bytes;
      byChange_.erase(kept_.back().change);
      kept_.pop_back();
    }
  }
  services::ImService::appendChangeText(out, item, *text);
}

}  // namespace sandbox
