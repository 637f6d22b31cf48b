#pragma once

// TDate and TDayTime: a calendar date and a time of day in local time, as documents, file
// lists, zip entries and the log store and show them. Both are plain values whose text forms
// ("2025-11-19", "07:05:09") round-trip through documents. The value with all three fields 0
// means "not set" and has the empty text (so midnight cannot be told from an unset time).

#include <ctime>

class TString;

class TDate {
 public:
  // Today, in local time.
  TDate();
  // The local date of a time value (seconds since 1970); today when it has no local date.
  explicit TDate(std::time_t time);
  constexpr TDate(int year, int month, int day) : mYear(year), mMonth(month), mDay(day) {}

  static constexpr TDate Unset() { return TDate(0, 0, 0); }

  int Year() const { return mYear; }
  int Month() const { return mMonth; }  // 1..12
  int Day() const { return mDay; }      // 1..31, not checked against the month
  bool IsSet() const { return mYear != 0 || mMonth != 0 || mDay != 0; }

  // A C calendar record of the date at midnight, normalised by mktime (which also fills in
  // the week day and the day of the year). Years up to 1900 give the year field 0 (1900).
  std::tm ToTm() const;

  // "%04d-%02d-%02d"; the unset date gives the empty text.
  TString ToString() const;
  // The date in the user's short date format ("%x" of the user's locale, made current for the
  // calling thread only during the call); the ToString text when the user's locale cannot be
  // loaded or formats nothing. The unset date gives the empty text.
  TString ToLocalizedString() const;

  // Reads year-month-day, or month/day/year; the empty text gives the unset date. The month is
  // clamped to 1..12, the day to 1..31, the year to 0..3000. Anything else fails and leaves the
  // date as it was.
  bool FromString(const TString& text);

  bool operator==(const TDate& other) const = default;

 private:
  int mYear = 0;
  int mMonth = 0;
  int mDay = 0;
};

class TDayTime {
 public:
  constexpr TDayTime() = default;  // the unset time
  // The local time of day of a time value; the unset time when it has no local time.
  explicit TDayTime(std::time_t time);
  constexpr TDayTime(int hours, int minutes, int seconds)
      : mHours(hours), mMinutes(minutes), mSeconds(seconds) {}

  int Hours() const { return mHours; }      // 0..23
  int Minutes() const { return mMinutes; }  // 0..59
  int Seconds() const { return mSeconds; }  // 0..59
  bool IsSet() const { return mHours != 0 || mMinutes != 0 || mSeconds != 0; }

  // "%02d:%02d:%02d"; the unset time (00:00:00) gives the empty text.
  TString ToString() const;
  // Reads hours:minutes:seconds, clamped to 0..23 and 0..59; the empty text gives the unset
  // time. Anything else fails and leaves the time as it was.
  bool FromString(const TString& text);

  bool operator==(const TDayTime& other) const = default;

 private:
  int mHours = 0;
  int mMinutes = 0;
  int mSeconds = 0;
};
