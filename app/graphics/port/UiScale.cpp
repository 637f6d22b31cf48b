/*
 * Turns a screen DPI into one of the fixed scale factors, and a factor into its ratio over 8. The
 * automatic factor goes through both steps by way of the DPI cached here, which is measured on
 * first need and then kept until it is forgotten or replaced: at 144 DPI it becomes kScale150 and
 * so (12, 8).
 */
#include "app/graphics/port/UiScale.h"

#include "app/platform/Screen.h"

namespace {

// -1 until measured.
int gCachedSystemDpi = -1;

constexpr const char* kScaleFactorNames[TUiScale::kScaleFactorCount] = {
    "Auto",   "100.0%", "112.5%", "125.0%", "137.5%", "150.0%", "162.5%",
    "175.0%", "187.5%", "200.0%", "225.0%", "250.0%", "300.0%", "350.0%",
};

// The numerators over 8, by factor; the automatic factor has none of its own.
constexpr int kScaleNumerators[TUiScale::kScaleFactorCount] = {8, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 24, 28};

// The lowest DPI of each factor from kScale112 up: 96 × its percentage.
struct TDpiThreshold {
  int mDpi;
  TUiScale::TScaleFactor mFactor;
};
// Highest first, because the search stops at the first threshold the DPI reaches: 150 misses 156
// and takes kScale150 at 144. In rising order a DPI of 336 would already stop at 108.
constexpr TDpiThreshold kDpiThresholds[] = {
    {336, TUiScale::kScale350}, {288, TUiScale::kScale300}, {240, TUiScale::kScale250},
    {216, TUiScale::kScale225}, {192, TUiScale::kScale200}, {180, TUiScale::kScale187},
    {168, TUiScale::kScale175}, {156, TUiScale::kScale162}, {144, TUiScale::kScale150},
    {132, TUiScale::kScale137}, {120, TUiScale::kScale125}, {108, TUiScale::kScale112},
};

}  // namespace

TObservableEnumBase::TNames TEnumValueNames<TUiScale::TScaleFactor>::Names() { return kScaleFactorNames; }

TUiScale::TScaleFactor TUiScale::ScaleFactorForDpi(int dpi) {
  for (const TDpiThreshold& threshold : kDpiThresholds) {
    if (dpi >= threshold.mDpi) {
      return threshold.mFactor;
    }
  }
  return kScale100;
}

TRatio TUiScale::ScaleRatioForFactor(int factor) {
  if (factor == kScaleAuto) {
    if (gCachedSystemDpi < 0) {
      gCachedSystemDpi = SystemDpi();
    }
    factor = ScaleFactorForDpi(gCachedSystemDpi);
  }
  if (factor < 0 || factor >= kScaleFactorCount) {
    return TRatio{8, 8};
  }
  return TRatio{kScaleNumerators[factor], 8};
}

int TUiScale::SystemDpi() {
  const TScreen* screen = InstalledScreen();
  // Zero stands for no screen and is raised to kDefaultDpi by the same test as a low reading.
  const int dpi = screen ? screen->LogicalDpi() : 0;
  return dpi < kDefaultDpi ? kDefaultDpi : dpi;
}

void TUiScale::ForgetCachedSystemDpi() { gCachedSystemDpi = -1; }

int TUiScale::CachedSystemDpi() { return gCachedSystemDpi; }

void TUiScale::SetCachedSystemDpi(int dpi) { gCachedSystemDpi = dpi; }
