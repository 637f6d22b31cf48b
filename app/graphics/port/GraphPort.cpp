#include "app/graphics/port/GraphPort.h"

#include "app/platform/Screen.h"
#include "app/graphics/port/GraphPortPrefs.h"

namespace {

// -1 until measured.
int gCachedSystemDpi = -1;

constexpr const char* kScaleFactorNames[TGraphPort::kScaleFactorCount] = {
    "Auto",   "100.0%", "112.5%", "125.0%", "137.5%", "150.0%", "162.5%",
    "175.0%", "187.5%", "200.0%", "225.0%", "250.0%", "300.0%", "350.0%",
};

// The numerators over 8, by factor; the automatic factor has none of its own.
constexpr int kScaleNumerators[TGraphPort::kScaleFactorCount] = {8, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 24, 28};

// The lowest DPI of each factor from kScale112 up: 96 × its percentage.
struct TDpiThreshold {
  int mDpi;
  TGraphPort::TScaleFactor mFactor;
};
constexpr TDpiThreshold kDpiThresholds[] = {
    {336, TGraphPort::kScale350}, {288, TGraphPort::kScale300}, {240, TGraphPort::kScale250},
    {216, TGraphPort::kScale225}, {192, TGraphPort::kScale200}, {180, TGraphPort::kScale187},
    {168, TGraphPort::kScale175}, {156, TGraphPort::kScale162}, {144, TGraphPort::kScale150},
    {132, TGraphPort::kScale137}, {120, TGraphPort::kScale125}, {108, TGraphPort::kScale112},
};

}  // namespace

TObservableEnumBase::TNames TEnumValueNames<TGraphPort::TScaleFactor>::Names() { return kScaleFactorNames; }

TGraphPort::TScaleFactor TGraphPort::ScaleFactorForDpi(int dpi) {
  for (const TDpiThreshold& threshold : kDpiThresholds) {
    if (dpi >= threshold.mDpi) {
      return threshold.mFactor;
    }
  }
  return kScale100;
}

TRatio TGraphPort::ScaleRatioForFactor(int factor) {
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

int TGraphPort::SystemDpi() {
  const TScreen* screen = InstalledScreen();
  const int dpi = screen ? screen->LogicalDpi() : 0;
  return dpi < kDefaultDpi ? kDefaultDpi : dpi;
}

void TGraphPort::ForgetCachedSystemDpi() { gCachedSystemDpi = -1; }

TRatio TGraphPort::GetUIScaleFactor() const {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return ScaleRatioForFactor(prefs ? static_cast<int>(prefs->mUIScaleFactor.Value()) : kScaleAuto);
}
