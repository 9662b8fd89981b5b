#pragma once
// The return codes of the command protocol, one name for each, for both
// sides: the codes the sandbox answers a command with, whichever area answers
// it, and the ones the client tells apart. The client shows a code by its
// number alone, so two names for one number would be two meanings the member
// cannot tell apart. The store's account throttles answer some of them for
// the commands that call them.
namespace returncode {

// The server could not do what was asked: a handler that failed, an upload
// it could not read or keep.
inline constexpr int kFailed = -1;
// The session (`token`, `userId`) is unknown, expired or not the member's.
inline constexpr int kSessionExpired = 1;
inline constexpr int kNoSuchMember = 3;
// A member holds the number, or goes by the nickname, already.
inline constexpr int kMemberExists = 4;
// A wrong login password, or a wrong payment password where the platform
// answers it so (a withdrawal).
inline constexpr int kWrongPassword = 5;
// "验证码错误": a wrong or no live SMS code.
inline constexpr int kWrongCode = 6;
inline constexpr int kCardExists = 7;
inline constexpr int kNoSuchCard = 8;
inline constexpr int kNotVerified = 9;
inline constexpr int kAlreadyVerified = 10;
inline constexpr int kBalanceTooLow = 11;
// An amount past what the project or the holding allows.
inline constexpr int kAmountOutOfRange = 12;
// The project is not in a state that takes the command.
inline constexpr int kNotInvestable = 13;
inline constexpr int kNoRight = 14;
inline constexpr int kNoSuchProject = 15;
// An input error: a key of the wrong kind or out of range.
inline constexpr int kBadParameter = 16;
inline constexpr int kSamePassword = 17;
// "帐户功能受限制": a throttle's bound (SMS codes, login passwords) holds.
inline constexpr int kAccountRestricted = 19;
// "没有支付权限": no payment password set, or the payment password locked
// after too many wrong ones.
inline constexpr int kNoPayRight = 21;
inline constexpr int kNotTransferable = 22;
inline constexpr int kAlreadyOffered = 25;
// A transfer offered of a holding bought in a transfer.
inline constexpr int kTransferOfTransfer = 26;
// The command's name or number is none the sandbox knows.
inline constexpr int kUnknownCommandCode = 99;
inline constexpr int kBadAmount = 1002;
inline constexpr int kWrongPayPassword = 1012;
inline constexpr int kContentRefused = 1013;
inline constexpr int kBadRate = 1016;
// "分红比例错误": a wrong dividend share in a bid. The client names it apart
// (its own alert); the sandbox never answers it.
inline constexpr int kBadShare = 1017;

}  // namespace returncode
