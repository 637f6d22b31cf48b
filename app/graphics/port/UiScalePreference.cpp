// The UI scale's reads of its preference (TGraphPortPrefs::mUIScaleFactor): the preferred ratio
// and the early read of "Config.xml" into the preference. They are built here, above both the
// scale and the preferences, since the preferences' header names the scale's factor and the
// scale's own source must not include them.

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/UiScale.h"
#include "base/core/LogEntry.h"
#include "base/files/EarlyConfigRead.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"

#include <optional>
#include <string>

namespace {

// The early read of "Config.xml" ran (successfully or not).
bool gGraphPortConfigRead = false;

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

TRatio TUiScale::PreferredRatio(bool displayIsOpen) {
  if (!displayIsOpen && !gGraphPortConfigRead) {
    gGraphPortConfigRead = true;
    ReadScaleFactorFromConfig();
  }
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return ScaleRatioForFactor(prefs ? prefs->mUIScaleFactor.Value() : kScaleAuto);
}

void TUiScale::ReadScaleFactorFromConfig() {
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

void TUiScale::ForgetConfigRead() { gGraphPortConfigRead = false; }
