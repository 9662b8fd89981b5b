#pragma once
// The groups the IM server writes out, every member with his profile, his
// avatar named by its digest and never carried (a reader fetches the ones
// he does not hold): a call's answer and what a group's change brings each
// member, at most bounds::kMostGroupViewBytes. They are made outside the IM
// server's lock, from the accounts' profiles read through a connection of
// this class's own (the avatars' bytes, kept beside them, are not read); a
// change's group is made once for every member told of it who is in the
// group it left and once for those who are not (the group says whether its
// reader belongs to it), as it stands when the first of them reads it, and
// kept (the most recent ones, within bounds::kMostKeptGroupViewBytes).
//
// Thread-safe: the poll thread and the workers ask at once.
#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/imcore/ImService.h"
#include "platform/imwire/ChatRecords.h"
#include "store/SandboxStore.h"

namespace sandbox {

class ImGroupViews {
 public:
  // Reads the accounts of the store `file`.
  explicit ImGroupViews(const std::filesystem::path& file);

  // `group` (its members by their user names) written out with every
  // member's profile as it is kept now, each avatar named.
  std::string groupText(const services::ChatGroup& group);
  // Appends to `out` what the member reads of a waiting group change
  // (`item.change` set).
  void appendChangeText(std::string& out, const services::ImService::Waiting& item);

 private:
  // A change's group written out, once for its members and once for those
  // it told who are not, each by whichever thread asks first; the others
  // wait for it.
  struct Made {
    std::mutex mutex;
    std::shared_ptr<const std::string> text[2];  // by whether the reader is in the group
  };
  struct Kept {
    std::string change;  // the change's record
    std::shared_ptr<Made> made;
    std::size_t bytes = 0;  // of the texts made
  };

  std::mutex readerMutex_;
  Database reader_;
  std::mutex keptMutex_;
  std::list<Kept> kept_;  // the most recently asked first
  std::map<std::string, std::list<Kept>::iterator> byChange_;
  std::size_t keptBytes_ = 0;
};

}  // namespace sandbox
