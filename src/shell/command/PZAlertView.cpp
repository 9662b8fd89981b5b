/*
 * Turns a server return code into an alert title through a static table built on first use, and
 * adds a fixed message for one code. It shows both in a one-button alert from the main loop. Code
 * 0 gives no title and no alert.
 */
#include "shell/command/PZAlertView.h"

#include <map>

#include "platform/foundation/Contract.h"
#include "platform/ui/alerts/AlertView.h"
#include "shared/command/ReturnCodes.h"

namespace haldren {

namespace {

// Some codes share a text: 22 and 26 have the same one, as do 1002, 1008 and 1011.
const std::map<std::int64_t, std::string>& table() {
  static const std::map<std::int64_t, std::string> texts = {
      {1, "登录超时  请重新登录"},
      {2, "网络延迟  请刷新"},
      {3, "该用户不存在 请重试"},
      {4, "用户已经存在，请直接登录"},
      {5, "密码错误，请重新填写或找回密码"},
      {6, "验证码错误"},
      {7, "银行卡已存在 请勿重复添加"},
      {8, "该银行卡不存在，请确认后重新填写"},
      {9, "您未进行实名认证，请先完成实名认证"},
      {10, "您已实名认证请勿重复提交"},
      {11, "余额不足 请充值"},
      {12, "您填写的金额超出限制   请重新填写"},
      {13, "项目状态错误"},
      {14, "用户没有权限"},
      {15, "该项目不存在"},
      {16, "输入参数错误"},
      {17, "新密码与原密码相同"},
      {18, "证券帐户未找到"},
      {19, "帐户功能受限制"},
      {20, "请求错误"},
      {21, "没有支付权限"},
      {22, "该项目不能转让"},
      {23, "已经订阅"},
      {24, "您已收藏该产品，请勿重复收藏"},
      {25, "您当前已发起转让项目，请在该项目结束后再发起转让申请"},
      {26, "该项目不能转让"},
      {27, "项目运行时间未达到要求"},
      {1001, "金额类型错误"},
      {1002, "您填写的金额有误，请重新填写"},
      {1003, "您选择的杠杆比例有误，请重新填写"},
      {1004, "您填写的保证金额有误，请重新填写"},
      {1005, "您选择的项目周期有误，请重新填写"},
      {1006, "您填写的利率有误，请重新填写"},
      {1007, "您填写的分红有误，请重新填写"},
      {1008, "您填写的金额有误，请重新填写"},
      {1009, "分红类型错误"},
      {1010, "投顾错误"},
      {1011, "您填写的金额有误，请重新填写"},
      {1012, "支付密码错误，请重试"},
      {1013, "您填写的内容不符合要求，请重新填写"},
      {1014, "您填写的内容不符合要求，请重新填写"},
      {1015, "您填写的手机号码错误，请重新填写"},
      {1016, "您填写的年利率有误，请重新填写"},
      {1017, "分红比例错误"},
      {1018, "您填写的金额超出限制，请重新填写"},
      {1019, "您填写的金额超出限制，请重新填写"},
  };
  return texts;
}

}  // namespace

std::string PZAlertView::textForCode(std::int64_t code) {
  // Code 0 is not in the table, so it is checked first to give an empty title instead of the
  // default text.
  if (code == 0) return {};
  const auto& texts = table();
  auto it = texts.find(code);
  // Any other unlisted code, such as -1 or 28, gets the default text.
  return it == texts.end() ? std::string(kDefaultText) : it->second;
}

std::string PZAlertView::messageForCode(std::int64_t code) {
  // This is the only code with a message; every other code gets an empty one.
  if (code == returncode::kNoPayRight) {
    return "因多次密码输入错误，为保护资金安全，已锁定账户，如遗忘密码，请尝试找回，或联系我们客服";
  }
  return {};
}

void PZAlertView::showAlertView(std::int64_t code) {
  HALDREN_EXPECT_MAIN_LOOP();
  if (code == 0) return;
  ui::AlertView::show(textForCode(code), messageForCode(code), {}, std::string(kButtonTitle));
}

}  // namespace haldren
