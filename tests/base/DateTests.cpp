/*
 * Pins down how TDate and TDayTime convert to and from text, calendar records and time values, and
 * what becomes of input outside their ranges. The parsing tables start from a preset value to show
 * that a failed read leaves the target unchanged. The tests of localised dates steer the C library
 * through environment variables, which TScopedEnvironment puts back at the end of its scope. Those
 * variables belong to the whole process, so no other thread may use the environment meanwhile.
 */
#include "base/values/Date.h"
#include "tests/support/StringPrinting.h"

#include "base/text/String.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#if defined(LUMBO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace {


// Sets (or, with nullopt, removes) environment variables and puts them back afterwards.
class TScopedEnvironment {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    // The old value is copied before the change, because the pointer from getenv may not outlive
    // setenv. An absent variable is stored as nullopt, which keeps it apart from one set to an
    // empty text.
    mSaved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~TScopedEnvironment() {
    // Goes backwards so that the oldest value wins when a name was set twice: from 1, setting 2
    // and then 3 saves 1 and 2, and restoring 2 and then 1 ends at 1.
    for (auto saved = mSaved.rbegin(); saved != mSaved.rend(); ++saved) {
      if (saved->second) {
        setenv(saved->first.c_str(), saved->second->c_str(), 1);
      } else {
        unsetenv(saved->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

// The user's locale for the time formats, as the environment names it: only LC_TIME.
void UseTimeLocale(TScopedEnvironment& environment, const char* name) {
  // LC_ALL outranks LC_TIME, so the name set below would have no effect while it is present.
  environment.Set("LC_ALL", std::nullopt);
  environment.Set("LC_TIME", std::string(name));
}

// Compiles a locale from the C library's locale sources into folder with localedef, so that a
// test can use a real user locale on a machine that has only the C locales installed.
bool CompileLocale(const std::filesystem::path& folder, const char* source, const char* name) {
  const std::string output = (folder / name).string();
  // The slash in the output path makes localedef write a folder there instead of adding to the
  // system's locale archive; -c lets it write despite warnings.
  const char* arguments[] = {"localedef", "-c", "-i", source, "-f", "UTF-8", output.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0) {
    return false;
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Judged by the file the test needs and not by the exit status, which may be non-zero for mere
  // warnings.
  return std::filesystem::exists(folder / name / "LC_TIME");
}

}  // namespace

TEST(DateTest, TextForms) {
  EXPECT_EQ(TDate(2025, 11, 19).ToString(), TString(u"2025-11-19"));
  EXPECT_EQ(TDate(7, 1, 2).ToString(), TString(u"0007-01-02"));
  EXPECT_EQ(TDate::Unset().ToString(), TString());
  EXPECT_EQ(TDayTime(7, 5, 9).ToString(), TString(u"07:05:09"));
  EXPECT_EQ(TDayTime(0, 0, 0).ToString(), TString());  // midnight is the unset time
  EXPECT_EQ(TDayTime(0, 0, 1).ToString(), TString(u"00:00:01"));
  EXPECT_EQ(TDayTime(23, 59, 59).ToString(), TString(u"23:59:59"));
}

TEST(DateTest, ReadingDates) {
  struct TCase {
    const char16_t* mText;
    bool mParses;
    TDate mDate;
  };
  // Parts out of range are clamped: the year to at most 3000, month and day to at least 1. In
  // "2024/1/1" the month 2024 becomes 12 and the year is 1. An empty text succeeds and gives the
  // unset date, while a wrong number of parts or a letter fails.
  const TCase cases[] = {
      {u"2025-11-19", true, {2025, 11, 19}},
      {u"2024-2-30", true, {2024, 2, 30}},    // no check of the day against the month
      {u"13/40/2024", true, {2024, 12, 31}},  // month/day/year, clamped
      {u"1/2/3", true, {3, 1, 2}},
      {u"2024/1/1", true, {1, 12, 1}},  // slashes always mean month first
      {u"99999-1-1", true, {3000, 1, 1}},
      {u"2024-0-0", true, {2024, 1, 1}},
      {u" 2024- 5- 6", true, {2024, 5, 6}},
      {u"", true, TDate::Unset()},
      {u"2024-02", false, {}},
      {u"2024-1-1-1", false, {}},
      {u"-5-1-1", false, {}},
      {u"2024-x-1", false, {}},
      {u"1/2", false, {}},
      {u"today", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mText));
    TDate date(1999, 9, 9);
    EXPECT_EQ(date.FromString(c.mText), c.mParses);
    EXPECT_EQ(date, c.mParses ? c.mDate : TDate(1999, 9, 9));
  }
}

TEST(DateTest, ReadingTimes) {
  struct TCase {
    const char16_t* mText;
    bool mParses;
    TDayTime mTime;
  };
  // Clamping works as for dates, so 25:61:07 reads as 23:59:07. A leading minus is taken as a sign
  // here and clamped to 0, unlike in dates, where the dash separates the parts.
  const TCase cases[] = {
      {u"07:05:09", true, {7, 5, 9}}, {u"25:61:07", true, {23, 59, 7}},
      {u"-1:5:5", true, {0, 5, 5}},   {u"", true, {}},
      {u"12:30", false, {}},          {u"1:2:3:4", false, {}},
      {u"a:b:c", false, {}},          {u"12::30", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mText));
    TDayTime time(1, 2, 3);
    EXPECT_EQ(time.FromString(c.mText), c.mParses);
    EXPECT_EQ(time, c.mParses ? c.mTime : TDayTime(1, 2, 3));
  }
}

TEST(DateTest, TextsRoundTrip) {
  // Covers both ends of the year range and the unset date, whose empty text must read back as
  // unset.
  for (const TDate& date : {TDate(2025, 11, 19), TDate(1, 1, 1), TDate(3000, 12, 31), TDate::Unset()}) {
    TDate back(1999, 9, 9);
    ASSERT_TRUE(back.FromString(date.ToString())) << Utf8(date.ToString());
    EXPECT_EQ(back, date);
  }
  for (const TDayTime& time : {TDayTime(7, 5, 9), TDayTime(23, 59, 59), TDayTime()}) {
    TDayTime back(1, 2, 3);
    ASSERT_TRUE(back.FromString(time.ToString())) << Utf8(time.ToString());
    EXPECT_EQ(back, time);
  }
}

TEST(DateTest, CalendarRecords) {
  const std::tm old = TDate(1850, 3, 4).ToTm();
  EXPECT_EQ(old.tm_year, 0);  // years up to 1900 become 1900
  EXPECT_EQ(old.tm_mon, 2);
  EXPECT_EQ(old.tm_mday, 4);

  const std::tm record = TDate(2025, 11, 19).ToTm();
  EXPECT_EQ(record.tm_year, 125);
  EXPECT_EQ(record.tm_wday, 3);  // a Wednesday
  // Days count from 0: the ten months before November have 304 days in 2025, so the 19th is day
  // 323 and has index 322.
  EXPECT_EQ(record.tm_yday, 322);
  EXPECT_EQ(record.tm_hour, 0);
  EXPECT_EQ(record.tm_min, 0);

  // mktime normalises days beyond the month.
  const std::tm leap = TDate(2024, 2, 30).ToTm();
  // February 2024 has 29 days, so the 30th becomes 1 March, and months count from 0.
  EXPECT_EQ(leap.tm_mon, 2);
  EXPECT_EQ(leap.tm_mday, 1);
}

TEST(DateTest, FromTimeValues) {
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 12;
  local.tm_min = 34;
  local.tm_sec = 56;
  // Lets mktime find out whether summer time applies. With 0, a zone on summer time in June would
  // give 13:34:56 instead.
  local.tm_isdst = -1;
  const std::time_t time = std::mktime(&local);
  EXPECT_EQ(TDate(time), TDate(2021, 6, 15));
  EXPECT_EQ(TDayTime(time), TDayTime(12, 34, 56));

  // A time value far beyond any calendar: the date falls back to today, the time to unset.
  const std::time_t never = std::numeric_limits<std::time_t>::max();
  // Today is taken on both sides of the call, so the test also holds when midnight passes in
  // between.
  const TDate before;
  const TDate fallback(never);
  const TDate after;
  EXPECT_TRUE(fallback == before || fallback == after);
  EXPECT_TRUE(fallback.IsSet());
  EXPECT_FALSE(TDayTime(never).IsSet());
}

TEST(DateTest, TodayIsTheLocalDateOfNow) {
  const TDate before(std::time(nullptr));
  const TDate today;
  const TDate after(std::time(nullptr));
  EXPECT_TRUE(today == before || today == after);
  EXPECT_GE(today.Year(), 2024);
}

TEST(DateTest, LocalizedDateInTheCLocale) {
  TScopedEnvironment environment;
  UseTimeLocale(environment, "C");
  EXPECT_EQ(Utf8(TDate(2025, 11, 19).ToLocalizedString()), "11/19/25");
  EXPECT_EQ(TDate::Unset().ToLocalizedString(), TString());
}

TEST(DateTest, LocalizedDateFallsBackToTheStoredFormWithoutTheUserLocale) {
  TScopedEnvironment environment;
  UseTimeLocale(environment, "xx_NOWHERE.UTF-8");
  EXPECT_EQ(Utf8(TDate(2025, 11, 19).ToLocalizedString()), "2025-11-19");
}

TEST(DateTest, LocalizedDateUsesTheUserLocaleOnThisThreadOnly) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumbo-date-locales-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const bool compiled = CompileLocale(folder, "ja_JP", "ja_JP.UTF-8");
  if (!compiled) {
    // The skip below returns from the test, so the folder has to go first.
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "localedef or the ja_JP locale source is missing (Debian package locales)";
  }
  {
    TScopedEnvironment environment;
    // Tells the C library to look for locales in the folder; it must be set before the conversion
    // loads the locale.
    environment.Set("LOCPATH", folder.string());
    UseTimeLocale(environment, "ja_JP.UTF-8");

    // A null argument asks for the thread's locale without changing it.
    const locale_t threadLocaleBefore = uselocale(static_cast<locale_t>(0));
    // Copied into a string, as a later setlocale call may overwrite the text behind the returned
    // pointer.
    const std::string processTimeLocaleBefore = setlocale(LC_TIME, nullptr);
#if defined(LUMBO_ADDRESS_SANITIZER)
    // The C library keeps the locale path it read from LOCPATH for good.
    __lsan_disable();
#endif
    const TString japanese = TDate(2025, 11, 19).ToLocalizedString();
#if defined(LUMBO_ADDRESS_SANITIZER)
    // Ends the exemption right after the one conversion, so leaks in the rest of the test are
    // still reported.
    __lsan_enable();
#endif
    // The expected UTF-8 text is split into pieces because a hexadecimal escape takes in all hex
    // digits after it: "\xB4" followed directly by 11 would be read as one number.
    EXPECT_EQ(Utf8(japanese),
              "2025\xE5\xB9\xB4"
              "11\xE6\x9C\x88"
              "19\xE6\x97\xA5");
    // Neither the thread's locale nor the process's is left changed.
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), threadLocaleBefore);
    EXPECT_EQ(setlocale(LC_TIME, nullptr), processTimeLocaleBefore);
    char text[64];
    const std::tm record = TDate(2025, 11, 19).ToTm();
    // Formats with the locale now in force, so the C form shows that the Japanese one did not stay
    // behind.
    std::strftime(text, sizeof text, "%x", &record);
    EXPECT_STREQ(text, "11/19/25");
  }
  std::filesystem::remove_all(folder);
}
