#pragma once
// A member's public home page, served at /myhomepage?userId=N: the page the
// client's invitation and share links point to. It shows what anyone may see
// of the member (nickname, avatar, registration date, successful loans,
// follows and fans), never his number, identity card or real name.
#include <cstdint>
#include <optional>
#include <string>

namespace sandbox {

class SandboxStore;

// The page's HTML, or absent when no member has that id.
std::optional<std::string> memberHomePage(SandboxStore& store, std::int64_t userId);

// The member id of the page's query value: digits only, else absent.
std::optional<std::int64_t> homePageUserId(const std::string& query);

}  // namespace sandbox
