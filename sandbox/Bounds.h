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

// What a stranger who knows a member's number may do with codes, however fast
// he asks. A code goes to a number for a road at most once in
// kCodeInterval seconds (the client's count-down lets a member ask again
// after 60 s; the first request may have taken a few seconds longer on its
// way than the next) and kCodesPerDay times in a day. A number may make
// kWrongCodesPerDay wrong tries in a day on the roads open to anyone
// (registration, the forgotten login password, a new number), whatever the
// roads and codes: with one code in a million right, a stranger's day of
// guesses pays once in about 50 000 days. The roads whose final command
// only the member's own session reaches (the forgotten payment password, the
// real-name application, the payment password) count their wrong tries
// apart, kWrongCodesPerDay a day too: a stranger cannot try there at all, so
// his guesses close the forgotten-login-password road for the day (what the
// bound is for) and never the member's own. Past a bound the answer is 19
// and nothing is sent or compared; a day is the last kCodeDay seconds on the
// sandbox's clock.
inline constexpr std::int64_t kCodeInterval = 55;
inline constexpr int kCodesPerDay = 10;
inline constexpr int kWrongCodesPerDay = 20;
inline constexpr std::int64_t kCodeDay = 24 * 60 * 60;
// Wrong tries that void a code: six digits are not to be guessed.
inline constexpr int kCodeTries = 5;

}  // namespace sandbox::bounds
