#pragma once
// Answers and helpers shared by the project screens' tests.
#include <string>

#include "platform/foundation/Value.h"

namespace projecttest {

// A project row as the lists answer it.
inline sys::Value projectRow(long long projectId, const std::string& projectType = "1",
                             long long userId = 10004) {
  return {{"projectId", projectId},
          {"projectName", "项目" + std::to_string(projectId)},
          {"projectType", projectType},
          {"yearRate", "0.1"},
          {"shareRate", "0.2"},
          {"shareReturnRate", "0.9"},
          {"projectPeriod", 6},
          {"applyAmount", "100000"},
          {"actualAmount", "50000"},
          {"marginAmount", "10000"},
          {"projectBeginTime", "2016-06-01 10:00:00"},
          {"userId", userId},
          {"userName", "老张"},
          {"headImg", "10004.png"},
          {"sts", 50}};
}

// [{"returnCode": code}, {...}, rows...] with `count` rows from `firstId`.
inline sys::Value listAnswer(int count, long long firstId = 1, int code = 0) {
  sys::Value answer = sys::Value::array();
  answer.push_back({{"returnCode", code}});
  answer.push_back({{"number", count}});
  for (int i = 0; i < count; ++i) answer.push_back(projectRow(firstId + i));
  return answer;
}

inline sys::Value header(int code) {
  return sys::Value::array({sys::Value{{"returnCode", code}}});
}

}  // namespace projecttest
