#pragma once
// One fan of the logged-in member, as the fans list shows him.
#include "platform/foundation/Value.h"

namespace haldren {

struct AttentionModel {
  // The four values in this order; the last one is the fan's user id.
  static AttentionModel initWithNameStr(const sys::Value& userName, const sys::Value& headImg,
                                        const sys::Value& isSubscribe,
                                        const sys::Value& shareUserId) {
    return {userName, headImg, isSubscribe, shareUserId};
  }
  // Whether the logged-in member follows this fan: `isSubscribe` is the code
  // of a character, 48 ('0') for "not followed", anything else "followed".
  bool isFollowed() const { return sys::integerValue(isSubscribe) != 48; }

  sys::Value userName;  // nickname
  sys::Value headImg;   // avatar file name on the picture server
  sys::Value isSubscribe;
  sys::Value userId;
};

}  // namespace haldren
