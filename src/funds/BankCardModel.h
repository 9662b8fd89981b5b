#pragma once
// One bound bank card as `bankCardList` answers it, and the bank table the
// card screens share: the six banks with their names, codes, logos and card
// faces.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace haldren {

struct BankCardModel {
  sys::Value bankAccount;  // the card number
  sys::Value bankCode;     // "icbc", "abc", "bcc", "CB", "ccb", "cmb"
  sys::Value isDefault;
  sys::Value leaveInfo;
  sys::Value openAdress;
  sys::Value owner;
  sys::Value sortNo;

  // Every key of the row sets the field of that name; other keys are ignored.
  void setValuesForKeysWithDictionary(const sys::Value& row);

  std::string accountText() const;
  std::string codeText() const;
  // The last four characters of the number; a shorter number whole.
  std::string lastFour() const;
};

struct Bank {
  const char* name;
  const char* code;
  const char* logo;
};

// The banks in the order the bank picker lists them.
const std::vector<Bank>& bankTable();
// The code of a bank name; empty for any other text.
std::string bankCodeForName(const std::string& name);
// The small logo of a code ("icbc.png" ...); empty for an unknown code.
std::string bankLogo(const std::string& code);
// The card face of a code ("工商.png" ...); empty for an unknown code.
std::string cardFace(const std::string& code);

// A typed card number with its blanks taken out.
std::string withoutBlanks(const std::string& text);

}  // namespace haldren
