#include "app/graphics/port/GraphPort.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/port/EarlyConfigRead.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/Surface.h"
#include "app/platform/Screen.h"
#include "base/folders/UserSettings.h"
#include "base/log/LogEntry.h"
#include "base/text/Formatting.h"
#include "document/ForwardingObserver.h"

#include <optional>
#include <string>

namespace {

// -1 until measured.
int gCachedSystemDpi = -1;
// The early read of "Config.xml" ran (successfully or not).
bool gGraphPortConfigRead = false;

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

bool GraphPortEndsWith(const std::string& text, const char* suffix) {
  const std::string tail(suffix);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Hand-edited files say "150%" or "150" where the names say "150.0%".
std::string GraphPortNormalisedScaleText(std::string text) {
  if (text == "Auto" || GraphPortEndsWith(text, ".0%") || GraphPortEndsWith(text, ".5%")) {
    return text;
  }
  const std::size_t percent = text.rfind('%');
  if (percent != std::string::npos) {
    text.erase(percent, 1);
  }
  return text + ".0%";
}

}  // namespace

TObservableEnumBase::TNames TEnumValueNames<TGraphPort::TScaleFactor>::Names() { return kScaleFactorNames; }

TGraphPort::TGraphPort() {
  mScaleObserver = TPtr<TForwardingObserver<TGraphPort>>(
      new TForwardingObserver<TGraphPort>(this, &TGraphPort::OnScaleFactorChanged));
  mHiDpiObserver =
      TPtr<TForwardingObserver<TGraphPort>>(new TForwardingObserver<TGraphPort>(this, &TGraphPort::OnHiDpiChanged));
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    mScaleObserver->Observe(prefs->mUIScaleFactor);
    mHiDpiObserver->Observe(prefs->mEnableHiDPIDisplay);
  }
}

TGraphPort::~TGraphPort() {
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    mScaleObserver->StopObserving(prefs->mUIScaleFactor);
    mHiDpiObserver->StopObserving(prefs->mEnableHiDPIDisplay);
  }
  mMainWindow = nullptr;
}

void TGraphPort::OnScaleFactorChanged(TGraphPort* port, TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    port->FlushImageCaches();
  }
}

void TGraphPort::OnHiDpiChanged(TGraphPort* port, TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    ForgetCachedSystemDpi();
    port->FlushImageCaches();
  }
}

// The font engine's; null while the instance has none.
TPtr<TFont> TGraphPort::Font(int role) {
  const TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->Font(role) : nullptr;
}
TPtr<TFont> TGraphPort::FontWithSize(int role, const TPointT<int>& size) {
  TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->FontWithSize(role, size) : nullptr;
}
TPtr<TFont> TGraphPort::CreateFontFromDescription(const TFontDescription& description, bool scalesWithUI) {
  TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->CreateFontFromDescription(description, scalesWithUI) : nullptr;
}
TPtr<TFont> TGraphPort::CreateFontFromFile(const TString& path, const TPointT<int>& size, bool antiAlias,
                                           bool scalesWithUI) {
  TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->CreateFontFromFile(path, size, antiAlias, scalesWithUI) : nullptr;
}

void TGraphPort::Close() {
  SaveWindowMetrics();
  ReleaseDisplay();
  mMainWindow = nullptr;
}

void TGraphPort::ApplyWindowedModePreference() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  // Both modes place the main window; without one (the plug-in) there is nothing to switch,
  // and the stored preference must not turn into a refused switch.
  if (!prefs || !MainWindow()) {
    return;
  }
  if (prefs->mWindowedMode.Value()) {
    SetWindowMode(kWindowed);
  } else {
    SetWindowMode(kFullscreen);
  }
  prefs->mWindowedMode.SetValue(WindowMode() == kWindowed);
}

void TGraphPort::SaveWindowMetrics() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!prefs || !MainWindow()) {
    return;
  }
  switch (WindowMode()) {
    case kWindowed:
      prefs->mWindowedMode.SetValue(true);
      break;
    case kFullscreen:
      prefs->mWindowedMode.SetValue(false);
      break;
    default:
      break;
  }
}

TRatio TGraphPort::GetUIScaleFactor() {
  if (!IsOpen() && !gGraphPortConfigRead) {
    gGraphPortConfigRead = true;
    ReadScaleFactorFromConfig();
  }
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return ScaleRatioForFactor(prefs ? prefs->mUIScaleFactor.Value() : kScaleAuto);
}

void TGraphPort::ReadScaleFactorFromConfig() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!prefs) {
    return;
  }
  const std::string path = (UserSettingsDirectory().Path() + TString(u"Config.xml")).ToStdString(TString::kEncodingUtf8);
  std::string error;
  const std::optional<std::string> text = ReadEarlyConfigValue(path, "GraphPortPrefs.UIScaleFactor", error);
  if (!error.empty()) {
    WriteLogEntry(TString(u"GraphPort"), FormatWithString(TString(u"Failed to parse preferences file: %s"),
                                                          TString(error.c_str(), TString::kEncodingUtf8)));
    return;
  }
  if (!text) {
    return;
  }
  // A text that names no factor reads as Auto.
  TObservableEnum<TScaleFactor> parsed(kScaleAuto);
  parsed.FromString(TString(GraphPortNormalisedScaleText(*text).c_str(), TString::kEncodingUtf8));
  prefs->mUIScaleFactor.SetValue(parsed.Value());
}

void TGraphPort::ForgetConfigRead() { gGraphPortConfigRead = false; }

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

int TGraphPort::CachedSystemDpi() { return gCachedSystemDpi; }

void TGraphPort::SetCachedSystemDpi(int dpi) { gCachedSystemDpi = dpi; }
