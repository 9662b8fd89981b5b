#pragma once
// Return codes that the commands of several areas answer with, one name for
// each. A code that only one area's commands answer stays beside them.
namespace sandbox {

inline constexpr int kSessionExpired = 1;
inline constexpr int kNoSuchMember = 3;
inline constexpr int kMemberExists = 4;
inline constexpr int kNotVerified = 9;
inline constexpr int kBalanceTooLow = 11;
inline constexpr int kNoRight = 14;
inline constexpr int kNoSuchProject = 15;
inline constexpr int kBadParameter = 16;
inline constexpr int kWrongPayPassword = 1012;
inline constexpr int kContentRefused = 1013;

}  // namespace sandbox
