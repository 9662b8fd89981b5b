// The sandbox's transfer commands: the check and the offer of a holding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CommandsFixture.h"
#include "platform/foundation/PercentEscape.h"
#include "store/Transfers.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;
using sandboxtest::upperMd5;

class TransferCommandsTest : public sandboxtest::CommandsTest {
 protected:
  int check(const Session& s, long long projectId) {
    return codeOf(sandbox.command("isUserCanInitTransferProject", 10002,
                                  s.with({{"projectId", projectId}, {"projectType", "1"}})));
  }
  sys::Value offer(const Session& s, long long projectId, const std::string& shares,
                   const std::string& rate, const std::string& password = "123456") {
    return s.with({{"drawPswd", upperMd5(password)},
                   {"relateProjectId", projectId},
                   {"projectName", sys::addingPercentEscapes("Corvix 稳盈四号的转让")},
                   {"yearRate", rate},
                   {"transferAmount", shares}});
  }
  int send(const sys::Value& dic) {
    return codeOf(sandbox.command("initiateTransferProject", 6161, dic));
  }
  // The member's holdings in state `sts`, by project.
  std::map<long long, sys::Value> listed(const Session& s, int sts) {
    Exchange list =
        sandbox.command("userParticipateProjectList", 6130,
                        s.with({{"shareType", 48}, {"sts", sts}, {"page", 1}, {"size", 30}}));
    std::map<long long, sys::Value> rows;
    for (std::size_t i = 2; list.answer && i < list.answer->size(); ++i) {
      rows[(*list.answer)[i]["projectId"].get<long long>()] = (*list.answer)[i];
    }
    return rows;
  }
  std::string balance(const Session& s) {
    Exchange funds = sandbox.command("accountFund", 6322, s.with());
    return codeOf(funds) == 0 ? (*funds.answer)[1]["ownAmount"].get<std::string>() : "";
  }
  // The newest transfer project `seller` opened, as `viewer` sees it; 0 when none.
  long long transferProjectOf(const Session& viewer, const Session& seller) {
    Exchange initiated = sandbox.command("userInitiateProjectList", 6140,
                                         viewer.with({{"shareType", 48},
                                                      {"shareId", seller.userId},
                                                      {"sts", 37},
                                                      {"page", 1},
                                                      {"size", 30},
                                                      {"projectType", "2"}}));
    if (codeOf(initiated) != 0 || initiated.answer->size() < 3) return 0;
    return (*initiated.answer)[2]["projectId"].get<long long>();
  }
};

TEST_F(TransferCommandsTest, OnlyARunningHoldingOfTheMemberMayBeOffered) {
  const Session member = session("13800000001", "abc123");
  ASSERT_FALSE(member.token.empty());
  EXPECT_EQ(check(member, 2004), 0);   // running
  EXPECT_EQ(check(member, 2001), 22);  // still raising
  EXPECT_EQ(check(member, 2006), 25);  // already offered
  EXPECT_EQ(check(member, 2002), 14);  // his own project, not a holding
  EXPECT_EQ(check(member, 999), 15);
  EXPECT_EQ(check({"sandbox-expired-token-10001", 10001}, 2004), 1);
}

TEST_F(TransferCommandsTest, OfferChecksPasswordSizeAndRateThenOpensATransferProject) {
  const Session member = session("13800000001", "abc123");
  // 2004: 20000 held at 9 % with a dividend, so the ceiling is 9 + 2 + 1.
  struct Case {
    sys::Value dic;
    int code;
  };
  const Case cases[] = {
      {offer(member, 2004, "300", "0.120000", "654321"), 1012},
      {offer(member, 2004, "250", "0.120000"), 16},
      {offer(member, 2004, "0", "0.120000"), 16},
      {offer(member, 2004, "20100", "0.120000"), 12},
      {offer(member, 2004, "300", "0.130000"), 1016},
      {offer(member, 2004, "300", "abc"), 1016},
      {offer(member, 2001, "300", "0.100000"), 22},
  };
  for (const auto& c : cases) EXPECT_EQ(send(c.dic), c.code) << c.dic.dump();

  const Session unverified = session("13900000002", "test2016");
  EXPECT_EQ(send(offer(unverified, 2004, "300", "0.120000")), 9);

  ASSERT_EQ(send(offer(member, 2004, "300", "0.120000")), 0);
  EXPECT_EQ(check(member, 2004), 25);  // now on offer
  EXPECT_EQ(send(offer(member, 2004, "300", "0.120000")), 25);

  // The holding is listed "in transfer"; the new project is public.
  Exchange transferring = sandbox.command("userParticipateProjectList", 6130,
                                          {{"token", member.token},
                                           {"userId", member.userId},
                                           {"shareType", 48},
                                           {"sts", 51},
                                           {"page", 1},
                                           {"size", 10}});
  ASSERT_EQ(codeOf(transferring), 0);
  bool listed = false;
  for (std::size_t i = 2; i < transferring.answer->size(); ++i) {
    listed = listed || (*transferring.answer)[i]["projectId"] == 2004;
  }
  EXPECT_TRUE(listed);
  const Session other = session("15800000003", "haldren88");
  Exchange initiated = sandbox.command("userInitiateProjectList", 6140,
                                       {{"token", other.token},
                                        {"userId", other.userId},
                                        {"shareType", 48},
                                        {"shareId", member.userId},
                                        {"sts", 37},
                                        {"page", 1},
                                        {"size", 30},
                                        {"projectType", "2"}});
  ASSERT_EQ(codeOf(initiated), 0);
  ASSERT_EQ(initiated.answer->size(), 3u);
  const sys::Value& project = (*initiated.answer)[2];
  EXPECT_EQ(project["projectName"], "Corvix 稳盈四号的转让");
  EXPECT_EQ(project["applyAmount"], "300");
  EXPECT_EQ(project["relateProjectId"], 2004);
  EXPECT_EQ(project["sts"], 50);
}

// An offer of part of a holding puts that part on offer and leaves the rest
// running (listed, and in the repayment plan); an offer of the whole holding
// moves it all.
TEST_F(TransferCommandsTest, OnlyTheSharesOfferedLeaveTheRunningHolding) {
  const Session member = session("13800000001", "abc123");
  ASSERT_EQ(send(offer(member, 2004, "300", "0.120000")), 0);
  auto running = listed(member, 49);
  auto onOffer = listed(member, 51);
  ASSERT_TRUE(running.count(2004));
  // The running part tells the stake as invested and what of it is held.
  EXPECT_EQ(running[2004]["investAmount"], 20000);
  EXPECT_EQ(running[2004]["actualAmount"], "19700");
  // Nothing more may be offered while the first offer is out, and the rows say so.
  EXPECT_EQ(running[2004]["leftAmount"], "0");
  EXPECT_EQ(running[2004].count("offeredCents"), 0u);
  ASSERT_TRUE(onOffer.count(2004));
  EXPECT_EQ(onOffer[2004]["investAmount"], 300);
  EXPECT_EQ(onOffer[2004]["sts"], 51);
  EXPECT_EQ(onOffer[2004]["leftAmount"], "0");
  EXPECT_EQ(onOffer[2004]["totalFixedProfit"], 0) << "the profit shows once";
  EXPECT_EQ(running[2004]["totalFixedProfit"], 180.6);
  EXPECT_EQ(check(member, 2004), 25) << "one offer at a time";

  // 2005: 5000 held at 7.2 % on line 5, so the ceiling is 7.2 + 4 + 1.
  ASSERT_EQ(send(offer(member, 2005, "5000", "0.100000")), 0);
  EXPECT_FALSE(listed(member, 49).count(2005));
  ASSERT_TRUE(listed(member, 51).count(2005));
  EXPECT_EQ(listed(member, 51)[2005]["investAmount"], 5000);
  EXPECT_EQ(check(member, 2005), 25);
}

// The transfer project is a project like any other: another member, verified
// and with a balance, invests in it, and the money and the holdings move.
TEST_F(TransferCommandsTest, AnotherMemberInvestsInTheTransferProject) {
  // 15800000003's application is approved at his next login.
  sandbox.stop();
  ASSERT_TRUE(sandbox.start({"--approve-real-names"}));
  const Session member = session("13800000001", "abc123");
  ASSERT_EQ(send(offer(member, 2004, "500", "0.120000")), 0);
  const Session buyer = session("15800000003", "haldren88");
  Exchange square = sandbox.command("grandProjectList", 6109, {{"page", 1}, {"size", 10}});
  ASSERT_EQ(codeOf(square), 0);
  long long projectId = 0;
  for (std::size_t i = 2; i < square.answer->size(); ++i) {
    const sys::Value& row = (*square.answer)[i];
    if (row["projectName"] == "Corvix 稳盈四号的转让") projectId = row["projectId"];
  }
  ASSERT_NE(projectId, 0) << "the transfer project is on the square";

  auto bid = [&](const Session& who, const std::string& amount, const std::string& password) {
    return codeOf(sandbox.command("participateProject", 6170,
                                  who.with({{"projectId", projectId},
                                            {"projectType", "2"},
                                            {"amount", amount},
                                            {"amountType", 49},
                                            {"drawPswd", upperMd5(password)}})));
  };
  EXPECT_EQ(bid(member, "100", "123456"), 14) << "his own transfer";
  EXPECT_EQ(bid(buyer, "250", "888888"), 12) << "shares are multiples of 100";
  EXPECT_EQ(bid(buyer, "600", "888888"), 12) << "more than is offered";
  EXPECT_EQ(bid(buyer, "300", "123456"), 1012);
  ASSERT_EQ(bid(buyer, "300", "888888"), 0);

  Exchange funds = sandbox.command("accountFund", 6322, buyer.with());
  ASSERT_EQ(codeOf(funds), 0);
  EXPECT_EQ((*funds.answer)[1]["ownAmount"], "19700.00");
  EXPECT_EQ((*funds.answer)[1]["totalInvest"], "45300.00");
  Exchange detail = sandbox.command("projectDetail", 6120,
                                    buyer.with({{"projectType", "2"}, {"projectId", projectId}}));
  ASSERT_EQ(codeOf(detail), 0);
  EXPECT_EQ((*detail.answer)[1]["actualAmount"], "300");
  EXPECT_EQ((*detail.answer)[1]["leftAmount"], "200");
  Exchange holdings =
      sandbox.command("userParticipateProjectList", 6130,
                      buyer.with({{"shareType", 48}, {"sts", 50}, {"page", 1}, {"size", 10}}));
  ASSERT_EQ(codeOf(holdings), 0);
  ASSERT_GE(holdings.answer->size(), 3u);
  EXPECT_EQ((*holdings.answer)[2]["projectId"], projectId) << "the newest holding first";
  EXPECT_EQ((*holdings.answer)[2]["investAmount"], 300);
  // The 300 left the seller's offer; 200 are still on offer.
  EXPECT_EQ(listed(member, 49)[2004]["actualAmount"], "19500");
  EXPECT_EQ(listed(member, 51)[2004]["investAmount"], 200);
  EXPECT_EQ(bid(buyer, "300", "888888"), 12) << "more than is still offered";
}

// A sale moves the shares and the money: the seller's holding shrinks by what
// was bought and his balance grows by the price less the 0.2 % fee, the
// buyer holds what he paid for, and over all members nothing is created or
// lost but the fee. The sold-out offer ends: the transfer runs, for what was
// left of the original's period, and the rest of the holding may be offered.
TEST_F(TransferCommandsTest, ASaleMovesSharesAndMoneyAndTakesTheFee) {
  sandbox.stop();
  ASSERT_TRUE(sandbox.start({"--approve-real-names"}));
  const Session seller = session("13800000001", "abc123");
  const Session buyer = session("15800000003", "haldren88");
  const long long heldBefore = sandbox.moneyHeldCents();
  const std::string sellerBalance = balance(seller);
  ASSERT_EQ(sellerBalance, "52300.00");
  ASSERT_EQ(send(offer(seller, 2004, "300", "0.120000")), 0);
  EXPECT_EQ(sandbox.moneyHeldCents(), heldBefore) << "an offer moves nothing";
  const long long projectId = transferProjectOf(buyer, seller);
  ASSERT_NE(projectId, 0);

  ASSERT_EQ(codeOf(sandbox.command("participateProject", 6170,
                                   buyer.with({{"projectId", projectId},
                                               {"projectType", "2"},
                                               {"amount", "300"},
                                               {"amountType", 49},
                                               {"drawPswd", upperMd5("888888")}}))),
            0);

  EXPECT_EQ(balance(seller), "52599.40") << "300 less the fee of 0.60";
  EXPECT_EQ(balance(buyer), "19700.00");
  EXPECT_EQ(sandbox.moneyHeldCents(), heldBefore - 60) << "only the fee leaves";
  auto running = listed(seller, 49);
  ASSERT_TRUE(running.count(2004));
  EXPECT_EQ(running[2004]["investAmount"], 19700);
  EXPECT_FALSE(listed(seller, 51).count(2004)) << "the offer ended with the sale";
  auto bought = listed(buyer, 49);
  ASSERT_TRUE(bought.count(projectId)) << "the sold-out transfer runs";
  EXPECT_EQ(bought[projectId]["investAmount"], 300);

  // The fund flow shows the proceeds and the fee.
  Exchange flow = sandbox.command("fundFlow", 6321,
                                  seller.with({{"page", 1},
                                               {"size", 10},
                                               {"orderType", ""},
                                               {"fromTime", "2000-01-01 00:00:00"},
                                               {"toTime", "2100-01-01 00:00:00"},
                                               {"projectId", 0},
                                               {"projectType", "0"}}));
  ASSERT_EQ(codeOf(flow), 0);
  std::map<std::string, std::string> rows;
  for (std::size_t i = 2; i < flow.answer->size(); ++i) {
    const sys::Value& row = (*flow.answer)[i];
    if (row["projectId"] == projectId) rows[row["orderType"].get<std::string>()] = row["amount"];
  }
  EXPECT_EQ(rows["6"], "300.00");
  EXPECT_EQ(rows["13"], "0.60");

  // The transfer's period is what remained of the original's, not all of it.
  Exchange detail = sandbox.command("projectDetail", 6120,
                                    buyer.with({{"projectType", "2"}, {"projectId", projectId}}));
  ASSERT_EQ(codeOf(detail), 0);
  EXPECT_EQ((*detail.answer)[1]["sts"], 49);
  const long long period = (*detail.answer)[1]["projectPeriod"].get<long long>();
  EXPECT_GT(period, 0);
  EXPECT_LT(period, 12) << "2004 runs 12 months and began months ago";

  EXPECT_EQ(check(seller, 2004), 0) << "the rest may be offered now";
  ASSERT_EQ(send(offer(seller, 2004, "19700", "0.120000")), 0);
  EXPECT_FALSE(listed(seller, 49).count(2004));
  EXPECT_EQ(listed(seller, 51)[2004]["investAmount"], 19700);
}

// The fee is 0.2 % of what a sale brought, rounded to the cent; the period,
// the months begun before the original ends.
TEST(TransferArithmetic, FeeAndRemainingPeriod) {
  EXPECT_EQ(sandbox::transfers::fee(30000), 60);
  EXPECT_EQ(sandbox::transfers::fee(10000), 20);
  EXPECT_EQ(sandbox::transfers::fee(25), 0);   // 0.05 cents
  EXPECT_EQ(sandbox::transfers::fee(250), 1);  // 0.5 cents, rounded up
  const std::int64_t day = 86400;
  const std::int64_t start = 1'700'000'000;  // mid-November 2023
  EXPECT_EQ(sandbox::transfers::monthsBetween(start, start), 0);
  EXPECT_EQ(sandbox::transfers::monthsBetween(start, start - day), 0);
  EXPECT_EQ(sandbox::transfers::monthsBetween(start, start + day), 1);
  EXPECT_EQ(sandbox::transfers::monthsBetween(start, start + 95 * day), 4);
}

}  // namespace
