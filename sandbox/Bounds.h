#pragma once
// What a stranger may make the sandbox keep or spend, each bound named once
// with its figure. The routes and commands ask these; each is counted where
// the request is decoded, so no spelling of a request gets around it, and
// each refuses with the platform's own codes.
#include <cstdint>

namespace sandbox::bounds {

// ---- IM media and names ----

// ---- Uploads (/center/uploadFile) ----

// ---- SMS codes and login passwords ----

}  // namespace sandbox::bounds
