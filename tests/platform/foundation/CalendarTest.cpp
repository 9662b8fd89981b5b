/*
 * Tests CalendarClock and DateFormatter while the main RunLoop runs on a virtual clock. Test
 * settings make Shanghai the default zone. The clock starts at a fixed moment and moves only when
 * the loop advances. setNow jumps the clock, setTimeZone changes which zone defines a day, and
 * reset drops both. Formatters read the clock's zone at each call unless they set their own, so
 * tests can change the zone between calls on one formatter.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace {

using sys::CalendarClock;
using sys::DateFormatter;

// Seconds since 1970 of a local time in Shanghai (UTC+8, no summer time).
double shanghai(const char* text) {
  auto t = DateFormatter("yyyy-MM-dd HH:mm:ss").dateFromString(text);
  EXPECT_TRUE(t) << text;
  // Failing to parse marks the test as failed and returns 0, so the caller never dereferences an
  // empty result.
  return t.value_or(0);
}

std::string shown(double t, const char* pattern = "yyyy-MM-dd HH:mm:ss") {
  return DateFormatter(pattern).stringFromDate(t);
}

class CalendarTest : public ::testing::Test {
 protected:
  // Order matters: settings first, then the virtual clock, then reset, so each test starts at
  // fixedTestTime in the default zone.
  void SetUp() override {
    sys::Settings::setCurrent(sys::Settings::forTests());
    sys::RunLoop::main().useVirtualClock();
    CalendarClock::reset();
  }
  // The clock returns to real time so later tests in the same run do not inherit the virtual one.
  void TearDown() override {
    CalendarClock::reset();
    sys::RunLoop::main().useRealClock();
  }
};

TEST_F(CalendarTest, FollowsTheVirtualClockFromAFixedTime) {
  EXPECT_EQ(CalendarClock::now(), CalendarClock::fixedTestTime);
  EXPECT_EQ(shown(CalendarClock::now()), "2016-06-15 10:00:00");
  sys::RunLoop::main().advance(90.5);
  EXPECT_EQ(CalendarClock::now(), CalendarClock::fixedTestTime + 90.5);
  CalendarClock::setNow(shanghai("2016-02-29 23:59:59"));
  sys::RunLoop::main().advance(1);
  EXPECT_EQ(shown(CalendarClock::now()), "2016-03-01 00:00:00");
  CalendarClock::reset();
  // reset drops the setNow jump but keeps the loop's elapsed virtual time: 90.5 + 1 = 91.5 seconds
  // past fixedTestTime.
  EXPECT_EQ(CalendarClock::now(), CalendarClock::fixedTestTime + 91.5);
}

TEST_F(CalendarTest, FollowsTheSystemClockOnTheRealLoop) {
  sys::RunLoop::main().useRealClock();
  CalendarClock::setNow(0);  // ignored: only a virtual clock is set
  const double system =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(CalendarClock::now(), system, 5);
}

TEST_F(CalendarTest, StartOfTodayAndOfDaysBack) {
  struct Case {
    const char* now;
    int daysBack;
    const char* start;
  } cases[] = {
      {"2016-06-15 10:00:00", 0, "2016-06-15 00:00:00"},
      {"2016-06-15 00:00:00", 0, "2016-06-15 00:00:00"},
      {"2016-06-15 23:59:59", 1, "2016-06-14 00:00:00"},
      {"2016-03-01 08:30:00", 1, "2016-02-29 00:00:00"},  // leap day
      {"2015-03-01 08:30:00", 1, "2015-02-28 00:00:00"},
      {"2016-05-29 12:00:00", 90, "2016-02-29 00:00:00"},  // across month ends and the leap day
      {"2016-01-01 00:00:01", 90, "2015-10-03 00:00:00"},  // across a year end
  };
  // The 90-day case from 2016-05-29 steps back 28 days to May 1, 30 to April 1, 31 to March 1,
  // then one more to Feb 29.
  for (const auto& c : cases) {
    CalendarClock::setNow(shanghai(c.now));
    EXPECT_EQ(shown(CalendarClock::startOfDaysAgo(c.daysBack)), c.start) << c.now;
    if (c.daysBack == 0) {
      EXPECT_EQ(shown(CalendarClock::startOfToday()), c.start);
    }
  }
}

TEST_F(CalendarTest, DaysFollowTheClientsZone) {
  CalendarClock::setNow(1465948800);  // 2016-06-15 00:00:00 UTC, 08:00 in Shanghai
  // 08:00 in Shanghai lies 8 hours after that day's local midnight.
  EXPECT_EQ(CalendarClock::startOfToday(), 1465948800 - 8 * 3600);
  CalendarClock::setTimeZone("America/New_York");  // 2016-06-14 20:00 there, summer time
  EXPECT_EQ(shown(CalendarClock::now()), "2016-06-14 20:00:00");
  // At 20:00 on 06-14 in New York, local midnight is 20 hours earlier.
  EXPECT_EQ(CalendarClock::startOfToday(), 1465948800 - 20 * 3600);
  // The spring-forward day is 23 hours long.
  CalendarClock::setNow(*DateFormatter("yyyy-MM-dd HH:mm").dateFromString("2016-03-14 12:00"));
  // In New York, 2016-03-13 loses an hour to summer time, so the two midnights are 82800 seconds
  // apart.
  EXPECT_EQ(CalendarClock::startOfToday() - CalendarClock::startOfDaysAgo(1), 23 * 3600);
  // An empty name does not select a zone; it restores the default zone.
  CalendarClock::setTimeZone("");
  EXPECT_EQ(CalendarClock::timeZone(), "Asia/Shanghai");
  EXPECT_TRUE(CalendarClock::isKnownTimeZone("Europe/Berlin"));
  EXPECT_FALSE(CalendarClock::isKnownTimeZone("Mars/Olympus"));
  EXPECT_FALSE(CalendarClock::isKnownTimeZone(""));
}

TEST_F(CalendarTest, PartsOfAMoment) {
  const auto p = CalendarClock::parts(shanghai("2016-01-01 09:08:07"));  // a Friday
  EXPECT_EQ(p.year, 2016);
  EXPECT_EQ(p.month, 1);
  EXPECT_EQ(p.day, 1);
  EXPECT_EQ(p.hour, 9);
  EXPECT_EQ(p.minute, 8);
  EXPECT_EQ(p.second, 7);
  // The number 6 for a Friday counts the days from Sunday as 1.
  EXPECT_EQ(p.weekday, 6);
  EXPECT_EQ(p.weekOfYear, 1);
  // Weeks start on Monday in the members' region: a Sunday ends its week.
  EXPECT_EQ(CalendarClock::parts(shanghai("2016-06-18 12:00:00")).weekOfYear,
            CalendarClock::parts(shanghai("2016-06-19 12:00:00")).weekOfYear);
  EXPECT_NE(CalendarClock::parts(shanghai("2016-06-19 12:00:00")).weekOfYear,
            CalendarClock::parts(shanghai("2016-06-20 12:00:00")).weekOfYear);
}

// Every pattern the client reads or writes: text of one moment and back.
TEST_F(CalendarTest, PatternsRoundTrip) {
  const double t = shanghai("2016-12-31 15:04:05");  // a Saturday, last day of a week-year
  struct Case {
    const char* pattern;
    const char* text;
    const char* readBack;  // the moment the text reads as
  } cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "2016-12-31 15:04:05", "2016-12-31 15:04:05"},
      {"yyyy-MM-dd HH:mm", "2016-12-31 15:04", "2016-12-31 15:04:00"},
      {"yyyy-MM-dd", "2016-12-31", "2016-12-31 00:00:00"},
      {"yyyyMMddHHmmss", "20161231150405", "2016-12-31 15:04:05"},
      {"YYYY-MM-dd", "2016-12-31", "2016-12-31 00:00:00"},  // calendar year, not 2017
      {"YY-MM-dd HH:mm:ss", "16-12-31 15:04:05", "2016-12-31 15:04:05"},
      {"yyyy/MM/dd", "2016/12/31", "2016-12-31 00:00:00"},
      {"yyyy-MM-dd-hh-mm-ss", "2016-12-31-03-04-05", "2016-12-31 03:04:05"},
  };
  for (const auto& c : cases) {
    DateFormatter f(c.pattern);
    EXPECT_EQ(f.stringFromDate(t), c.text) << c.pattern;
    auto back = f.dateFromString(c.text);
    ASSERT_TRUE(back) << c.pattern;
    EXPECT_EQ(shown(*back), c.readBack) << c.pattern;
  }
}

TEST_F(CalendarTest, WeekYearPatternsReadTheYearAsWritten) {
  // The end times and sort keys the server sends carry four-digit years.
  EXPECT_EQ(shown(*DateFormatter("YY-MM-dd HH:mm:ss").dateFromString("2016-12-31 23:59:59")),
            "2016-12-31 23:59:59");
  EXPECT_EQ(shown(*DateFormatter("YYYY-MM-dd").dateFromString("2015-12-28")),
            "2015-12-28 00:00:00");
  EXPECT_EQ(shown(*DateFormatter("YY-MM-dd HH:mm:ss").dateFromString("99-01-02 03:04:05")),
            "1999-01-02 03:04:05");
}

TEST_F(CalendarTest, ChatPatternsInChinese) {
  DateFormatter f("ahh:mm");
  f.setLocale("zh");
  EXPECT_EQ(f.stringFromDate(shanghai("2016-06-15 15:04:00")), "下午03:04");
  EXPECT_EQ(f.stringFromDate(shanghai("2016-06-15 09:30:00")), "上午09:30");
  f.setDateFormat("eee");
  EXPECT_EQ(f.stringFromDate(shanghai("2016-06-15 09:30:00")), "周三");
  f.setDateFormat("eee ahh:mm");
  EXPECT_EQ(f.stringFromDate(shanghai("2016-06-19 21:00:00")), "周日 下午09:00");
  auto back = f.dateFromString("周日 下午09:00");
  EXPECT_TRUE(back);
}

TEST_F(CalendarTest, RelativeWordsFollowTheCalendarClock) {
  DateFormatter f;
  f.setLocale("zh");
  f.setDateStyle(DateFormatter::Style::shortStyle);
  f.setDoesRelativeDateFormatting(true);
  CalendarClock::setNow(shanghai("2016-03-01 00:30:00"));
  // Days are counted by calendar date: 23:00 the evening before is only 1.5 hours back but reads
  // as the day before.
  EXPECT_EQ(f.stringFromDate(shanghai("2016-02-29 23:00:00")), "昨天");
  EXPECT_EQ(f.stringFromDate(shanghai("2016-03-01 00:00:00")), "今天");
  EXPECT_EQ(f.stringFromDate(shanghai("2016-02-28 12:00:00")), "前天");
  EXPECT_EQ(f.stringFromDate(shanghai("2016-02-20 12:00:00")), "2016/2/20");
  sys::RunLoop::main().advance(86400);
  // After the clock moves 86400 seconds it is 2016-03-02 00:30, so the same moment is now two days
  // back.
  EXPECT_EQ(f.stringFromDate(shanghai("2016-02-29 23:00:00")), "前天");

  DateFormatter longDate;
  longDate.setLocale("zh");
  longDate.setDateStyle(DateFormatter::Style::longStyle);
  EXPECT_EQ(longDate.stringFromDate(shanghai("2016-02-20 12:00:00")), "2016年2月20日");
}

TEST_F(CalendarTest, ParsingIsStrict) {
  DateFormatter f("yyyy-MM-dd HH:mm:ss");
  for (const char* text : {"", "2016-06-15", "2016-06-15 10:00:00 extra", "2016-02-30 10:00:00",
                           "2016-06-15 25:00:00", "abc", "2016/06/15 10:00:00"}) {
    EXPECT_FALSE(f.dateFromString(text)) << text;
  }
  // 2015 is not a leap year, so Feb 29 is rejected instead of rolling over to March 1.
  EXPECT_FALSE(DateFormatter("yyyy-MM-dd").dateFromString("2015-02-29"));
  EXPECT_TRUE(DateFormatter("yyyy-MM-dd").dateFromString("2016-02-29"));
}

TEST_F(CalendarTest, AFormatterReadsTheZoneAtEachCall) {
  DateFormatter f("yyyy-MM-dd HH:mm");
  const double t = 1465948800;  // 2016-06-15 00:00 UTC
  // The formatter was built before any zone change and shows the default +8 hours.
  EXPECT_EQ(f.stringFromDate(t), "2016-06-15 08:00");
  CalendarClock::setTimeZone("UTC");
  EXPECT_EQ(f.stringFromDate(t), "2016-06-15 00:00");
  EXPECT_EQ(*f.dateFromString("2016-06-15 00:00"), t);
  // The formatter's own zone overrides the clock's zone for this formatter only.
  f.setTimeZone("Asia/Tokyo");
  EXPECT_EQ(f.stringFromDate(t), "2016-06-15 09:00");
}

}  // namespace
