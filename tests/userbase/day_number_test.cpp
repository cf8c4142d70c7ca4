/*
 * Checks the conversion between a day number and a date, both as two-digit texts and as a calendar
 * date. Day 0 is 1 January 1900, and years divisible by four get a 29 February, 1900 included.
 * Tables pin the month and year ends, then loops up to 65535 compare the conversions with a
 * separate day count and with each other.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "userbase/day_number.h"

namespace taltu {
namespace {

// The order is month, day, year: 65535, the 5th of June, comes out as 06-05-79.
std::string Shown(std::int32_t n) {
  const DayNumberTexts t = DayNumberToText(n);
  return t.MonthText.Str() + "-" + t.DayText.Str() + "-" + t.YearText.Str();
}

TEST(DayNumberToText, GivesDayMonthAndYearOfTwoDigits) {
  struct Case {
    std::int32_t n;
    const char* day;
    const char* month;
    const char* year;
  } cases[] = {
      {0, "01", "01", "00"},      {1, "02", "01", "00"},      {30, "31", "01", "00"},
      {31, "01", "02", "00"},     {59, "29", "02", "00"},     {60, "01", "03", "00"},
      {365, "31", "12", "00"},    {366, "01", "01", "01"},    {396, "31", "01", "01"},
      {397, "01", "02", "01"},    {424, "28", "02", "01"},    {425, "01", "03", "01"},
      {1460, "31", "12", "03"},   {1461, "01", "01", "04"},   {1520, "29", "02", "04"},
      {32000, "12", "08", "87"},  {33238, "01", "01", "91"},  {33603, "01", "01", "92"},
      {36524, "31", "12", "99"},
  };
  for (const Case& c : cases) {
    const DayNumberTexts t = DayNumberToText(c.n);
    EXPECT_EQ(t.DayText, c.day) << "n = " << c.n;
    EXPECT_EQ(t.MonthText, c.month) << "n = " << c.n;
    EXPECT_EQ(t.YearText, c.year) << "n = " << c.n;
  }
}

TEST(DayNumberToText, YearsOf100AndMoreShowTheirLastTwoDigits) {
  EXPECT_EQ(Shown(36525), "01-01-00");  // year 100
  // Year 100 has 366 days, as 100 divides by four, so the next 1 January lies 366 days on.
  EXPECT_EQ(Shown(36525 + 366), "01-01-01");
  EXPECT_EQ(Shown(65535), "06-05-79");  // the last day number: 5 June of year 179
  for (std::int32_t n = 36525; n <= 65535; n += 997) {
    const DayNumberTexts t = DayNumberToText(n);
    EXPECT_EQ(t.YearText.Length(), 2u) << n;
    EXPECT_EQ(t.DayText.Length(), 2u) << n;
    EXPECT_EQ(t.MonthText.Length(), 2u) << n;
  }
}

TEST(DayNumberToText, EveryDayNumberGivesAValidDateOneDayAfterTheLast) {
  // Walks all 65536 values: each is the day after its predecessor.
  int day = 1, month = 1, year = 0;
  for (std::int32_t n = 1; n <= 65535; ++n) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The walk keeps its own calendar and takes nothing from the code under test. Its year runs on
    // past 99 to 179, so the leap rule sees the full year and the comparison below reduces it with
    // % 100.
    const int inMonth = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    if (++day > inMonth) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
    const DayNumberTexts t = DayNumberToText(n);
    // ASSERT ends the test at the first wrong day; otherwise one slip could be reported again for
    // thousands of days after it.
    ASSERT_EQ(std::stoi(t.DayText.Str()), day) << "n = " << n;
    ASSERT_EQ(std::stoi(t.MonthText.Str()), month) << "n = " << n;
    ASSERT_EQ(std::stoi(t.YearText.Str()), year % 100) << "n = " << n;
  }
}

// The calendar date of a day number and back: 1900 is year 00 (the door's leap year
// too), every day number comes back to itself and shows the date it was made from.
TEST(DayNumberCalendar, EveryDayNumberRoundTrips) {
  const struct {
    std::int32_t n;
    CalendarDate date;
  } known[] = {
      {0, {1900, 1, 1}},     {59, {1900, 2, 29}},    {366, {1901, 1, 1}},   {425, {1901, 3, 1}},
      {32000, {1987, 8, 12}}, {36525, {2000, 1, 1}}, {46380, {2026, 12, 25}}, {65535, {2079, 6, 5}},
  };
  for (const auto& k : known) {
    EXPECT_EQ(DayNumberToCalendar(k.n), k.date) << k.n;
    EXPECT_EQ(DayNumberOfCalendar(k.date), k.n) << k.n;
  }
  EXPECT_EQ(DayNumberOfCalendar({2079, 6, 6}), 65536) << "past the last day number";
  EXPECT_EQ(DayNumberOfCalendar({1899, 12, 31}), -1) << "before the first";
  // Dates before 1900 count backwards: 1899 has 365 days, and 1896 to 1899 have 366 + 3 x 365 =
  // 1461.
  EXPECT_EQ(DayNumberOfCalendar({1899, 1, 1}), -365);
  EXPECT_EQ(DayNumberOfCalendar({1896, 1, 1}), -1461);
  for (std::int32_t n = 0; n <= 65535; ++n) {
    const CalendarDate date = DayNumberToCalendar(n);
    ASSERT_EQ(DayNumberOfCalendar(date), n);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%02d-%02d-%02d", date.month, date.day, date.year % 100);
    ASSERT_EQ(Shown(n), shown) << n;
  }
}

}  // namespace
}  // namespace taltu
