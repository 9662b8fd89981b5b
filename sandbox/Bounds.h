#pragma once
// What a stranger may make the sandbox keep or spend, each bound named once
// with its figure. The routes and commands ask these; each is counted where
// the request is decoded, so no spelling of a request gets around it, and
// each refuses with the platform's own codes.
#include <cstddef>
#include <cstdint>

namespace sandbox::bounds {

// ---- IM media and names ----

// A picture as a phone sends it (scaled down before it goes).
inline constexpr std::size_t kMostImPictureBytes = 5 * 1024 * 1024;
// A voice of a minute, with room to spare.
inline constexpr std::size_t kMostImVoiceBytes = 2 * 1024 * 1024;
inline constexpr int kMostImVoiceSeconds = 60;
// An avatar, which every member's list shows.
inline constexpr std::size_t kMostImAvatarBytes = 2 * 1024 * 1024;
// A text or a custom message's data.
inline constexpr std::size_t kMostImTextBytes = 16 * 1024;
// The media waiting for one receiver: some thirty phone pictures or voices
// of a minute; a member who never reads costs the store this much.
inline constexpr std::int64_t kMostMediaWaitingForReceiver = 64 << 20;
// The media one sender's messages keep waiting, each counted once however
// many receive it: the receivers he makes up do not multiply his share.
inline constexpr std::int64_t kMostMediaWaitingFromSender = 64 << 20;
// The media waiting for all receivers together (--media-limit sets it):
// the most pictures and voices strangers may make the store keep.
inline constexpr std::int64_t kDefaultMediaLimit = std::int64_t{1} << 30;
// IM names that are no platform member's (not "HDQ" and digits) kept: the
// stand-ins' and tests' names, each a receiver and a profile kept for good.
// Past it a stranger's new one is refused; a member's name never counts, and
// the run's own stand-ins (with its secret) are never refused.
inline constexpr std::int64_t kMostFreeImNames = 10000;

// ---- Uploads (/center/uploadFile) ----

// ---- SMS codes and login passwords ----

}  // namespace sandbox::bounds
