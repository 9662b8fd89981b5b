/*
 * Turns one server row into a `BankCardModel` and holds the bank tables that the card screens
 * share. Values are copied into the model key by key. Display text comes from `shownText`, and the
 * last four characters are found by counting UTF-8 character starts rather than bytes. Names map
 * to codes, and codes map to logos, through one static table searched in order; card faces use a
 * second table keyed by the same codes.
 */
#include "funds/BankCardModel.h"

#include <utility>

#include "shell/utilities/ShownValue.h"

namespace haldren {

void BankCardModel::setValuesForKeysWithDictionary(const sys::Value& row) {
  // If the row is not an object, the model is left as it was. A key that is missing from the row
  // also keeps the field's earlier value.
  if (!row.is_object()) return;
  for (auto [key, field] :
       {std::pair{"bankAccount", &bankAccount}, std::pair{"bankCode", &bankCode},
        std::pair{"isDefault", &isDefault}, std::pair{"leaveInfo", &leaveInfo},
        std::pair{"openAdress", &openAdress}, std::pair{"owner", &owner},
        std::pair{"sortNo", &sortNo}}) {
    if (const sys::Value* value = sys::find(row, key)) *field = *value;
  }
}

std::string BankCardModel::accountText() const {
  return shownText(bankAccount);
}

std::string BankCardModel::codeText() const {
  return shownText(bankCode);
}

std::string BankCardModel::lastFour() const {
  const std::string account = accountText();
  // Card numbers are ASCII digits; count characters, not bytes, all the same.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < account.size(); ++i) {
    // A byte of the form 10xxxxxx continues a UTF-8 character; every other byte starts one. For a
    // 19-digit number there are 19 starts, and the substring begins at starts[15], giving the last
    // four digits.
    if ((static_cast<unsigned char>(account[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // With four or fewer characters, including the empty string, the whole text comes back
  // unchanged.
  if (starts.size() <= 4) return account;
  return account.substr(starts[starts.size() - 4]);
}

const std::vector<Bank>& bankTable() {
  // Built once, on the first call. The order of this table is the order in which the picker lists
  // banks.
  static const std::vector<Bank> banks = {
      {"招商银行", "cmb", "cmb.png"},     {"中国建设银行", "ccb", "ccb.png"},
      {"中国农业银行", "abc", "abc.png"}, {"中国工商银行", "icbc", "icbc.png"},
      {"交通银行", "bcc", "bcc.png"},     {"中国银行", "CB", "CB.png"},
  };
  return banks;
}

std::string bankCodeForName(const std::string& name) {
  for (const Bank& bank : bankTable()) {
    if (name == bank.name) return bank.code;
  }
  return {};
}

std::string bankLogo(const std::string& code) {
  for (const Bank& bank : bankTable()) {
    if (code == bank.code) return bank.logo;
  }
  return {};
}

std::string cardFace(const std::string& code) {
  static const std::pair<const char*, const char*> faces[] = {
      {"icbc", "工商.png"}, {"abc", "农行.png"}, {"bcc", "交行.png"},
      {"CB", "银行卡.png"}, {"ccb", "建行.png"}, {"cmb", "招商.png"}};
  for (const auto& [known, face] : faces) {
    // Matching is exact and case-sensitive: "CB" has a face, but "cb" gets an empty name.
    if (code == known) return face;
  }
  return {};
}

std::string withoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Only spaces and tabs are dropped; any other separator stays in the number.
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

}  // namespace haldren
