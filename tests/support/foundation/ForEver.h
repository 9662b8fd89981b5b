#pragma once
// How long a test waits for the condition it needs before it calls it
// "never". It is a guard against waiting for ever, not a measure of how long
// anything should take: every wait ends as soon as its condition holds, so an
// idle machine never comes near it, and a loaded one (sixteen test programs
// at once on four cores, a sanitized build) meets it only when what is
// waited for will not come. Well inside the time ctest gives a shard.
namespace support {

inline constexpr int kForEverSeconds = 300;

}  // namespace support
