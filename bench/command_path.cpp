// The command path without the network: a request's build, write, strip,
// encipher and Base64 steps, and an answer's Base64, decipher and parse steps,
// each beside its floor (OpenSSL AES-128-CBC and Base64 on the same bytes).
#include <benchmark/benchmark.h>

#include "RatioReporter.h"
#include "platform/crypto/Aes.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "shared/command/CommandTable.h"
#include "shell/command/PZDataService.h"

namespace {

using haldren::Command;
using haldren::CommandTable;
using haldren::PZDataService;

// Runs its setup once per process through the static initialiser; every benchmark calls it first
// so that encodeAnswer, the floors and PZDataService all read the same key and IV from
// Settings::current(), and log echo is off so no logging is printed inside the timed loops.
void useBenchSettings() {
  static const bool done = [] {
    sys::Settings settings = sys::Settings::forTests();
    // Both key and IV are 16 characters, the sizes AES-128-CBC needs for its key and its
    // block-sized IV.
    settings.commandKey = "test1234case5678";
    settings.commandIV = "8765432109876543";
    sys::Settings::setCurrent(settings);
    sys::Log::setEcho(false);
    return true;
  }();
  (void)done;
}

// The parameters exactly as the login screen builds them (its digest and
// device address are taken as already computed: they are not part of the
// command path).
sys::Value loginSecondDic() {
  sys::Value secondDic = sys::Value::object();
  secondDic["mobileNbr"] = "13800138000";
  secondDic["password"] = "E1DB6F0379E148A24BE84916D1457BD0";
  secondDic["loginIp"] = "192.168.1.5";
  secondDic["loginMac"] = "02:00:00:00:00:00";
  // Stores the character code of '3' as an integer, not the number 3.
  secondDic["loginType"] = static_cast<int>('3');
  secondDic["machineType"] = "iPhone";
  return secondDic;
}

// The one-line JSON text that the login request enciphers.
std::string loginLine() {
  // The dereference assumes the write succeeded. Every '\n' and '\r' in the written JSON is
  // dropped, so the floor enciphers a single line.
  std::string json = *sys::JsonText::write(
      sys::Value::array({CommandTable::firstDic(Command::login), loginSecondDic()}));
  std::string line;
  for (char c : json) {
    if (c != '\n' && c != '\r') line.push_back(c);
  }
  return line;
}

// Element 0 is the header with returnCode, element 1 carries the total, then one object per row;
// projectList(10) gives 12 elements. The non-ASCII names make the body contain multi-byte UTF-8.
sys::Value projectList(int rows) {
  sys::Value answer = sys::Value::array();
  answer.push_back({{"returnCode", 0}, {"timeStamp", "2016-03-01 12:00:00"}});
  answer.push_back({{"total", rows}});
  for (int i = 0; i < rows; ++i) {
    answer.push_back({{"projectId", 100200 + i},
                      {"projectName", "Corvix 稳健理财第" + std::to_string(i) + "期"},
                      {"projectType", 1},
                      {"sts", 49},
                      {"yearRate", 0.085},
                      {"shareRate", 0.4235},
                      {"totalAmount", "1000000.00"},
                      {"investedAmount", "423500.00"},
                      {"minBid", "1000.00"},
                      {"bidStep", "100.00"},
                      {"startTime", "2016-03-01 10:00:00"},
                      {"endTime", "2016-03-31 10:00:00"},
                      {"period", 90},
                      {"initiator", "13800138000"},
                      {"description", "项目简介：面向个人投资者的稳健型理财产品"}});
  }
  return answer;
}

// Same layout as projectList. type cycles through 49 to 52 with i % 4, and balance rises by 7 per
// row: row 3 gives "52321.50". fundFlow(1000) gives 1002 elements.
sys::Value fundFlow(int rows) {
  sys::Value answer = sys::Value::array();
  answer.push_back({{"returnCode", 0}, {"timeStamp", "2016-03-01 12:00:00"}});
  answer.push_back({{"total", rows}});
  for (int i = 0; i < rows; ++i) {
    answer.push_back({{"flowId", 5000000 + i},
                      {"flowNo", "FL20160301" + std::to_string(1000000 + i)},
                      {"userId", 1001},
                      {"type", 49 + i % 4},
                      {"amount", std::to_string(1000 + i) + ".00"},
                      {"balance", std::to_string(52300 + 7 * i) + ".50"},
                      {"createTime", "2016-03-01 12:34:56"},
                      {"projectName", "Pellion 第" + std::to_string(i % 40) + "期"},
                      {"remark", "投资冻结"},
                      {"sts", 49}});
  }
  return answer;
}

// Compact JSON, AES-128-CBC under the current key and IV, then Base64. The decode benchmarks build
// this body once, outside their timed loops.
std::string encodeAnswer(const sys::Value& answer) {
  const auto& settings = sys::Settings::current();
  return crypto::base64Encode(*crypto::aes128CbcEncrypt(*sys::JsonText::writeCompact(answer),
                                                        settings.commandKey, settings.commandIV));
}

// Both dictionaries are built inside the loop, so their construction is part of the time.
void BM_EncodeLogin(benchmark::State& state) {
  useBenchSettings();
  for (auto _ : state) {
    const sys::Value firstDic = CommandTable::firstDic(Command::login);
    const sys::Value secondDic = loginSecondDic();
    benchmark::DoNotOptimize(PZDataService::encodeRequest(firstDic, secondDic));
  }
}
BENCHMARK(BM_EncodeLogin);

// The same without building the two dictionaries: write, strip, encipher, Base64.
void BM_EncodeLoginBuilt(benchmark::State& state) {
  useBenchSettings();
  // Built once before the loop, so only encodeRequest's own steps are timed.
  const sys::Value firstDic = CommandTable::firstDic(Command::login);
  const sys::Value secondDic = loginSecondDic();
  for (auto _ : state) {
    benchmark::DoNotOptimize(PZDataService::encodeRequest(firstDic, secondDic));
  }
}
BENCHMARK(BM_EncodeLoginBuilt);

// The floor: the pre-stripped line is only enciphered and Base64-encoded. No JSON is written
// inside the loop.
void BM_EncodeLoginFloor(benchmark::State& state) {
  useBenchSettings();
  const auto& settings = sys::Settings::current();
  const std::string line = loginLine();
  for (auto _ : state) {
    benchmark::DoNotOptimize(crypto::base64Encode(
        *crypto::aes128CbcEncrypt(line, settings.commandKey, settings.commandIV)));
  }
}
BENCHMARK(BM_EncodeLoginFloor);

void decode(benchmark::State& state, const sys::Value& answer) {
  useBenchSettings();
  const std::string body = encodeAnswer(answer);
  // Reports the Base64 body's length, so the decode and floor rows can be seen to handle the same
  // bytes.
  state.counters["bytes"] = static_cast<double>(body.size());
  for (auto _ : state) {
    auto value = PZDataService::decodeAnswer(body);
    // Marks the run as errored whenever decodeAnswer returns no value.
    if (!value) state.SkipWithError("the answer did not decode");
    benchmark::DoNotOptimize(value);
  }
}

// Undoes only the Base64 and the cipher, with no JSON parse, on the same body that decode() uses.
void decodeFloor(benchmark::State& state, const sys::Value& answer) {
  useBenchSettings();
  const auto& settings = sys::Settings::current();
  const std::string body = encodeAnswer(answer);
  state.counters["bytes"] = static_cast<double>(body.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(crypto::aes128CbcDecrypt(*crypto::base64Decode(body),
                                                      settings.commandKey, settings.commandIV));
  }
}

void BM_DecodeProjectList(benchmark::State& state) {
  decode(state, projectList(10));
}
void BM_DecodeProjectListFloor(benchmark::State& state) {
  decodeFloor(state, projectList(10));
}
void BM_DecodeFundFlow(benchmark::State& state) {
  decode(state, fundFlow(1000));
}
void BM_DecodeFundFlowFloor(benchmark::State& state) {
  decodeFloor(state, fundFlow(1000));
}
BENCHMARK(BM_DecodeProjectList);
BENCHMARK(BM_DecodeProjectListFloor);
// The 1000-row runs are reported in microseconds instead of the default nanoseconds.
BENCHMARK(BM_DecodeFundFlow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeFundFlowFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Each entry pairs a measured benchmark with its floor under a label. Both encode rows share
  // BM_EncodeLoginFloor, since the enciphered line is the same whether or not the dictionaries are
  // built in the loop.
  return bench::runWithRatios(
      argc, argv,
      {{"encode login (build included)", "BM_EncodeLogin", "BM_EncodeLoginFloor", 3.0},
       {"encode login (dictionaries built)", "BM_EncodeLoginBuilt", "BM_EncodeLoginFloor", 3.0},
       {"decode 10-row project list", "BM_DecodeProjectList", "BM_DecodeProjectListFloor", 3.0},
       {"decode 1000-row fund flow", "BM_DecodeFundFlow", "BM_DecodeFundFlowFloor", 3.0}});
}
