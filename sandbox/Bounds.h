#pragma once
// What a stranger may make the sandbox keep or spend, each bound named once
// with its figure. The routes and commands ask these; each is counted where
// the request is decoded, so no spelling of a request gets around it, and
// each refuses with the platform's own codes.
#include <cstdint>

namespace sandbox::bounds {

// ---- IM media and names ----

// ---- Uploads (/center/uploadFile) ----

// The route asks for no session (the client sends none). The uploads in the
// uploads folder take at most this many bytes and files together; past
// either an upload is answered 503 ([{"returnCode": -1}], the route's
// answer while it cannot take a picture now) and nothing is stored.
inline constexpr std::uint64_t kMostUploadBytes = 256ull << 20;
inline constexpr std::uint64_t kMostUploads = 4096;
// An upload that no member's record names (his `headImg`) is removed once
// it is this old (seconds): a member names his new avatar moments after he
// uploads it. Swept before every upload and at start.
inline constexpr std::int64_t kUnnamedUploadSeconds = 3600;

// ---- SMS codes and login passwords ----

}  // namespace sandbox::bounds
