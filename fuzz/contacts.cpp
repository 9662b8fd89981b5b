// The contacts screen's readings: a name's section is always a capital letter
// or "其它", the ideograph test agrees with a second decoding of the first
// character, a cleaned number holds no "-" or blank; and the rows of the
// registered-contacts answer, stored for one owner, read back as stored for
// that owner and never for another.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "Utf8.h"
#include "circle/AddressBookViewController.h"
#include "circle/RegisteredContactsStore.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Value.h"

namespace {

std::int64_t nextOwner = 1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store lives in the app home's documents: a scratch one per run.
  const auto home = std::filesystem::temp_directory_path() /
                    ("haldren-fuzz-contacts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  sys::AppHome::set(home);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using haldren::AddressBookViewController;
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (fuzztext::wellFormed(text)) {
    const std::string key = AddressBookViewController::sectionKey(text);
    const bool letter = key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
    if (!letter && key != AddressBookViewController::kOtherKey) std::abort();
    const auto first = fuzztext::firstCharacter(text);
    const bool ideograph = first && first->point >= 0x4E00 && first->point <= 0x9FFF;
    if (AddressBookViewController::IsChinese(text) != ideograph) std::abort();
  }
  const std::string number = AddressBookViewController::cleanNumber(text);
  if (number.find_first_of("- ") != std::string::npos) std::abort();
  if (number.size() > text.size()) std::abort();

  // A registered-contacts answer: [code, count, row, row, ...].
  const sys::Value answer = sys::Value::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.is_array() || answer.size() > 64) return 0;
  static auto store = haldren::RegisteredContactsStore::openStoreMedia();
  const std::int64_t owner = nextOwner++;
  std::size_t stored = 0;
  for (const auto& row : answer) {
    if (!row.is_object()) continue;
    store->addData(owner, row);
    ++stored;
  }
  const sys::Value mine = store->queryData(owner);
  if (!mine.is_array() || mine.size() > stored) std::abort();
  for (const auto& record : mine) {
    if (!record.is_object() || !record.contains("contactId")) std::abort();
  }
  // Another member on the phone sees none of them.
  if (!store->queryData(owner + 1).empty()) std::abort();
  return 0;
}
