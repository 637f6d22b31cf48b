#pragma once

// The UI scale factor: its enumeration, whose names are its stored texts, the automatic choice
// from the system DPI, the ratio each factor stands for, and the early read of the factor from
// "Config.xml" before the preference document exists. The graph port answers it under the same
// names (GraphPort.h), so that drawing code asks the port it already has.
//
//   TUiScale::ScaleRatioForFactor(TUiScale::kScale200)   (16, 8)
//   TUiScale::ScaleFactorForDpi(108)                     kScale112 ("112.5%")
//
// GUI thread only; the cached system DPI and the early-read flag are process-wide.

#include "base/values/Decibels.h"
#include "document/ObservableEnum.h"

struct TUiScale {
  // The UI scale factor; the numerator of each (over 8) in the comment.
  enum TScaleFactor : int {
    kScaleAuto = 0,  // chosen from the system DPI
    kScale100 = 1,   // 8
    kScale112 = 2,   // 9
    kScale125 = 3,   // 10
    kScale137 = 4,   // 11
    kScale150 = 5,   // 12
    kScale162 = 6,   // 13
    kScale175 = 7,   // 14
    kScale187 = 8,   // 15
    kScale200 = 9,   // 16
    kScale225 = 10,  // 18
    kScale250 = 11,  // 20
    kScale300 = 12,  // 24
    kScale350 = 13,  // 28
  };
  static constexpr int kScaleFactorCount = 14;
  // The DPI at which the UI scale is 100 %, and what SystemDpi answers without a screen.
  static constexpr int kDefaultDpi = 96;

  // (n, 8) of the preferred factor (kScaleAuto without preferences). While no display is open
  // the first call reads the factor from "Config.xml" (once per process), since the first
  // window is sized before the preference document is loaded.
  static TRatio PreferredRatio(bool displayIsOpen);

  // The largest factor whose nominal DPI (96 × its percentage) does not exceed the DPI;
  // kScale100 below 108.
  static TScaleFactor ScaleFactorForDpi(int dpi);
  // (n, 8) by the factor; kScaleAuto takes the factor of the cached system DPI (measured
  // first when not yet known); a value outside the enumeration gives (8, 8).
  static TRatio ScaleRatioForFactor(int factor);
  // Logical pixels per inch of the screen; kDefaultDpi without a screen, and never less.
  static int SystemDpi();
  // The next automatic choice measures the system DPI again (after a display change, or when
  // the HiDPI preference changed).
  static void ForgetCachedSystemDpi();
  // The DPI the automatic choice last measured; -1 when not measured.
  static int CachedSystemDpi();
  static void SetCachedSystemDpi(int dpi);

  // The early read of "GraphPortPrefs.UIScaleFactor" from the user's "Config.xml" into the
  // preference; a damaged file logs "Failed to parse preferences file: %s" under "GraphPort"
  // and keeps the preference. PreferredRatio runs it once per process.
  static void ReadScaleFactorFromConfig();
  // Tests: the next PreferredRatio without a display reads "Config.xml" again.
  static void ForgetConfigRead();
};

template <>
struct TEnumValueNames<TUiScale::TScaleFactor> {
  static TObservableEnumBase::TNames Names();
};
