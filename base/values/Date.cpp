#include "base/values/Date.h"

#include "base/text/NumberFormatting.h"
#include "base/text/String.h"

#include <locale.h>
#include <algorithm>
#include <cwchar>

namespace {

// Makes the user's time formats (LC_TIME from the environment) current for the calling thread
// only, for the scope's lifetime; the process locale and other threads are never touched.
class TScopedUserTimeLocale {
 public:
  TScopedUserTimeLocale() : mLocale(newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0))) {
    if (mLocale) {
      mPrevious = uselocale(mLocale);
    }
  }
  ~TScopedUserTimeLocale() {
    if (mLocale) {
      uselocale(mPrevious);
      freelocale(mLocale);
    }
  }
  TScopedUserTimeLocale(const TScopedUserTimeLocale&) = delete;
  TScopedUserTimeLocale& operator=(const TScopedUserTimeLocale&) = delete;

  bool IsActive() const { return mLocale != static_cast<locale_t>(0); }

 private:
  locale_t mLocale;
  locale_t mPrevious = static_cast<locale_t>(0);
};

// The wide C library's characters are UTF-32 here.
TString FromWideText(const wchar_t* text) {
  constexpr int kCapacity = 512;
  char16_t units[kCapacity];
  int count = 0;
  for (; *text != 0 && count + 2 <= kCapacity; ++text) {
    const auto code = static_cast<uint32_t>(*text);
    if (code >= 0x10000 && code <= 0x10FFFF) {
      units[count++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units[count++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else if (code < 0x10000 && (code < 0xD800 || code > 0xDFFF)) {
      units[count++] = static_cast<char16_t>(code);
    } else {
      units[count++] = u'\uFFFD';
    }
  }
  return TString(units, count);
}

TString TwoDigits(int value) { return IntToString(value, TString("%02d")); }

// Exactly `count` pieces, each read with "%d".
template <int count>
bool ReadInts(const TStringDeque& pieces, int (&values)[count]) {
  if (static_cast<int>(pieces.size()) != count) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!StringToInt(values[i], pieces[i], DefaultIntFormat())) {
      return false;
    }
  }
  return true;
}

bool LocalTime(std::time_t time, std::tm& local) { return localtime_r(&time, &local) != nullptr; }

}  // namespace

TDate::TDate() : TDate(std::time(nullptr)) {}

TDate::TDate(std::time_t time) {
  std::tm local{};
  if (!LocalTime(time, local) && !LocalTime(std::time(nullptr), local)) {
    return;  // not even today has a local date: unset
  }
  mYear = local.tm_year + 1900;
  mMonth = local.tm_mon + 1;
  mDay = local.tm_mday;
}

std::tm TDate::ToTm() const {
  std::tm record{};
  record.tm_mday = mDay;
  record.tm_mon = mMonth - 1;
  record.tm_year = mYear > 1900 ? mYear - 1900 : 0;
  record.tm_isdst = -1;  // let mktime decide, so that midnight stays midnight in summer time
  std::mktime(&record);
  return record;
}

TString TDate::ToString() const {
  if (!IsSet()) {
    return TString();
  }
  return IntToString(mYear, TString("%04d")) + u"-" + TwoDigits(mMonth) + u"-" + TwoDigits(mDay);
}

TString TDate::ToLocalizedString() const {
  if (!IsSet()) {
    return TString();  // a date that is not set is no day of any calendar
  }
  const std::tm record = ToTm();
  wchar_t text[256] = {};
  {
    TScopedUserTimeLocale userLocale;
    if (!userLocale.IsActive() || std::wcsftime(text, 256, L"%x", &record) == 0) {
      text[0] = 0;
    }
  }
  return text[0] != 0 ? FromWideText(text) : ToString();
}

bool TDate::FromString(const TString& text) {
  if (text.IsEmpty()) {
    *this = Unset();
    return true;
  }
  // Year-month-day when the text has three '-' pieces, else month/day/year.
  int values[3];
  int year = 0, month = 0, day = 0;
  TStringDeque pieces = text.SplitAtChar(u'-');
  const bool monthFirst = pieces.size() != 3;
  if (monthFirst) {
    pieces = text.SplitAtChar(u'/');
  }
  if (!ReadInts(pieces, values)) {
    return false;
  }
  if (monthFirst) {
    month = values[0];
    day = values[1];
    year = values[2];
  } else {
    year = values[0];
    month = values[1];
    day = values[2];
  }
  mYear = std::clamp(year, 0, 3000);
  mMonth = std::clamp(month, 1, 12);
  mDay = std::clamp(day, 1, 31);
  return true;
}

TDayTime::TDayTime(std::time_t time) {
  std::tm local{};
  if (!LocalTime(time, local)) {
    return;
  }
  mHours = local.tm_hour;
  mMinutes = local.tm_min;
  mSeconds = std::min(local.tm_sec, 59);  // a leap second shows as the last second
}

TString TDayTime::ToString() const {
  if (!IsSet()) {
    return TString();
  }
  return TwoDigits(mHours) + u":" + TwoDigits(mMinutes) + u":" + TwoDigits(mSeconds);
}

bool TDayTime::FromString(const TString& text) {
  if (text.IsEmpty()) {
    *this = TDayTime();
    return true;
  }
  int values[3];
  if (!ReadInts(text.SplitAtChar(u':'), values)) {
    return false;
  }
  mHours = std::clamp(values[0], 0, 23);
  mMinutes = std::clamp(values[1], 0, 59);
  mSeconds = std::clamp(values[2], 0, 59);
  return true;
}
