// Every text the sandbox keeps is bounded: the walk takes the sandbox's own
// table of commands and, for each text a command stores, sends it one byte
// over its bound (8 KiB; the address book 2 MiB). The answer is 16 and the
// store is as it was; the same command with ordinary texts then goes
// through, so the 16 came from the bound. A command the walk has no entry
// for fails it: a new command says what it stores, or nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandsFixture.h"
#include "commands/CommandRegistry.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/store/Database.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::upperMd5;

class StoredTextsTest : public sandboxtest::CommandsTest {
 protected:
  // Every row of every table, as text: two reads are equal when the commands
  // between them stored nothing.
  std::string storeContents() {
    store::Database kept(sandbox.folder() / "sandbox.db");
    std::vector<std::string> tables;
    for (auto names =
             kept.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
         names.step();) {
      tables.push_back(names.text(0));
    }
    std::string contents;
    for (const std::string& table : tables) {
      contents += "[" + table + "]\n";
      for (auto rows = kept.query("SELECT * FROM \"" + table + "\""); rows.step();) {
        for (int column = 0; column < rows.columnCount(); ++column) {
          contents += rows.isNull(column) ? "null" : rows.text(column);
          contents += '|';
        }
        contents += '\n';
      }
    }
    return contents;
  }

  // The code the phone of `mobile` got for `type`; sent, as the walk expects.
  std::string textedCode(const std::string& mobile, int type) {
    std::string sent = smsCode(mobile, type);
    EXPECT_FALSE(sent.empty()) << mobile << " " << type;
    return sent;
  }
};

// What a command stores of the texts it is sent, and a request of it that
// goes through (0) as it stands: made when the walk reaches the command, so
// it may first ask for the SMS code it carries.
struct StoredTexts {
  std::vector<std::string> keys;
  std::function<sys::Value()> request;
};

TEST_F(StoredTextsTest, EveryTextACommandStoresIsBounded) {
  const Session member = session("13800000001", "abc123");       // verified, a card, 123456
  const Session applicant = session("13900000002", "test2016");  // not verified
  const Session mover = session("18600000004", "qwe456");
  const auto escaped = [](const std::string& text) { return sys::addingPercentEscapes(text); };

  // Every registered command by its number; those that keep no text of the
  // request (reads, ids and kinds, passwords kept as salted digests, codes
  // compared and spent, the failure report that is only logged) store none.
  const std::vector<int> storeNone = {6001, 6002, 6005, 6006,  6009,  6030, 6079, 6106, 6108,
                                      6109, 6120, 6130, 6140,  6150,  6170, 6190, 6302, 6303,
                                      6321, 6322, 6402, 6403,  6404,  6413, 6414, 6415, 6416,
                                      6417, 6461, 6462, 10000, 10001, 10002};
  std::map<int, StoredTexts> walk;
  for (int alias : storeNone) walk[alias] = {};
  walk[6003] = {{"mobileNbr", "userName"}, [&] {
                  return sys::Value{{"mobileNbr", "13700000011"},
                                    {"password", upperMd5("walker1")},
                                    {"userName", escaped("走查")},
                                    {"loginIp", "0.0.0.0"},
                                    {"loginMac", "02:00:00:00:00:00"},
                                    {"registerType", 51},
                                    {"machineType", "iPhone"},
                                    {"phoneVerifyCode", textedCode("13700000011", 1)},
                                    {"referenceId", 0}};
                }};
  walk[6004] = {{"realName", "idCard"}, [&] {
                  return applicant.with({{"mobileNbr", "13900000002"},
                                         {"realName", escaped("赵六")},
                                         {"idType", 48},
                                         {"idCard", "110101199001010033"},
                                         {"Photo1", ""},
                                         {"Photo2", ""},
                                         {"Photo3", ""},
                                         {"phoneVerifyCode", textedCode("13900000002", 19)}});
                }};
  walk[6007] = {{"newMobileNbr"}, [&] {
                  return mover.with({{"newMobileNbr", "13700000012"},
                                     {"phoneVerifyCode", textedCode("13700000012", 3)}});
                }};
  walk[6008] = {{"mobileNbr"}, [] {
                  return sys::Value{{"mobileNbr", "13700000013"}, {"type", 1}};
                }};
  walk[6021] = {{"userName", "marital", "address", "educate", "industry", "occupation", "income"},
                [&] {
                  return member.with({{"userName", escaped("走查二")},
                                      {"marital", "未婚"},
                                      {"address", "上海"},
                                      {"educate", "本科"},
                                      {"industry", "金融"},
                                      {"occupation", "职员"},
                                      {"income", "10万"}});
                }};
  walk[6022] = {{"image"}, [&] { return member.with({{"image", "walk.png"}}); }};
  walk[6161] = {{"projectName"}, [&] {
                  return member.with({{"drawPswd", upperMd5("123456")},
                                      {"relateProjectId", 2004},
                                      {"projectName", escaped("稳盈四号的转让")},
                                      {"yearRate", "0.120000"},
                                      {"transferAmount", "300"}});
                }};
  walk[6301] = {{"bankAccount", "bankCode", "openAdress"}, [&] {
                  return member.with({{"owner", escaped("王小明")},
                                      {"bankCode", "ccb"},
                                      {"bankAccount", "6217000123456789019"},
                                      {"openAdress", escaped("上海分行")},
                                      {"reservation", ""},
                                      {"isDefault", 48}});
                }};
  walk[6316] = {{"bankCode", "bankAccount"}, [&] {
                  return member.with({{"bankCode", "icbc"},
                                      {"bankAccount", "6222020200112233446"},
                                      {"amount", "1.00"},
                                      {"drawPswd", upperMd5("123456")}});
                }};
  walk[6401] = {{"title", "content", "key1", "key2", "key3", "value1", "value2", "value3"}, [&] {
                  sys::Value share = member.with({{"projectId", 2015},
                                                  {"projectType", "1"},
                                                  {"type", 2},
                                                  {"title", escaped("稳盈 十五号")},
                                                  {"content", escaped("走查")}});
                  for (const char* key : {"key1", "key2", "key3"}) share[key] = escaped("净值");
                  for (const char* key : {"value1", "value2", "value3"}) share[key] = "40.00%25";
                  return share;
                }};
  walk[6450] = {{"question"}, [&] {
                  return member.with({{"question", escaped("走查")}, {"type", 49}});
                }};
  walk[6460] = {{"contact"}, [&] {
                  return member.with({{"contact", R"({"13900000002": "%E8%B5%B5"})"}});
                }};

  for (const std::string& registered : sandbox::CommandRegistry::names()) {
    // "name number"
    const std::string name = registered.substr(0, registered.rfind(' '));
    const int alias = std::stoi(registered.substr(registered.rfind(' ') + 1));
    SCOPED_TRACE(registered);
    const auto entry = walk.find(alias);
    if (entry == walk.end()) {
      ADD_FAILURE() << "the walk does not say which texts " << registered << " stores";
      continue;
    }
    if (entry->second.keys.empty()) continue;
    const sys::Value request = entry->second.request();
    const std::string before = storeContents();
    for (const std::string& key : entry->second.keys) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(request.contains(key));
      sys::Value over = request;
      over[key] = std::string(key == "contact" ? 2 * 1024 * 1024 + 1 : 8 * 1024 + 1, 'x');
      EXPECT_EQ(code(name, alias, over), 16);
      EXPECT_TRUE(storeContents() == before) << "something was stored";
    }
    EXPECT_EQ(code(name, alias, request), 0) << request.dump();
  }
}

}  // namespace
