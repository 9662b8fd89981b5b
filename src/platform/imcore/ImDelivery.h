#pragma once
// Routing and delivery: a message from its sender to the partner of a
// single conversation or to every member of a group, given to their
// devices in process or waiting for them, once for every id its sender
// sends; and what waited, given to a device that logs in.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/imcore/ImDevice.h"
#include "platform/imcore/ImMediaFiles.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImError.h"

namespace store {
class Database;
}

namespace services {

class ImAccounts;
class ImDevices;
class ImGroups;
class ImWaitingQueue;

class ImDelivery {
 public:
  ImDelivery(store::Database& db, const ImAccounts& accounts, const ImGroups& groups,
             ImDevices& devices, ImWaitingQueue& waiting, const ImMediaFiles& media)
      : db_(db),
        accounts_(accounts),
        groups_(groups),
        devices_(devices),
        waiting_(waiting),
        media_(media) {}

  void deviceLoggedIn(ImDevice* device);
  std::optional<ImError> route(const std::string& sender, const ChatMessage& message,
                               ImMediaFiles::MediaFiles* files = nullptr);
  bool forgetSentIds(std::int64_t olderThanSeconds, std::size_t mostRows);

 private:
  // A message's media, kept in the store once (`id`) when it first waits for
  // a member.
  struct OutgoingMedia {
    std::string imageData, thumbnailData, voiceData;
    const ImMediaFiles::MediaFiles* files = nullptr;  // where the picture and voice are kept
    std::optional<std::int64_t> id;
  };
  void deliverTo(const std::string& userName, const ChatMessage& message,
                 OutgoingMedia* media = nullptr, std::optional<std::int64_t>* shared = nullptr);

  store::Database& db_;
  const ImAccounts& accounts_;
  const ImGroups& groups_;
  ImDevices& devices_;
  ImWaitingQueue& waiting_;
  const ImMediaFiles& media_;
};

}  // namespace services
