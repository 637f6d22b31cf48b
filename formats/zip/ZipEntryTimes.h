#pragma once

// How the entries that an archive adds from source files are dated: at the time they are added
// (local time), or all at one fixed time, the earliest a zip entry can carry (1980-01-01
// 00:00:00), so that equal content always gives equal bytes.

#include <cstdint>

enum class EZipEntryTimes : uint8_t { kNow, kFixed };

// The DOS time and date of the fixed time: 0 and day 1 of month 1 of 1980.
inline constexpr uint16_t kZipFixedEntryDosTime = 0;
inline constexpr uint16_t kZipFixedEntryDosDate = 1 * 32 + 1;
