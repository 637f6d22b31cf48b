#pragma once

// The names and texts that the device list's rows and its organising commands read alike: the
// native devices' folder, the bridged plug-ins' suffix, a name's trimmed last part and a
// preset's key.

#include "base/text/String.h"
#include "model/devices/DeviceDescription.h"

namespace device_list_names {

inline constexpr char16_t kNative[] = u"Native";
inline constexpr char16_t kBridgedSuffix[] = u" (\u279C)";

inline TString Trimmed(TString text) {
  text.ExpandTabs(2);
  text.Trim();
  return text;
}

// The text after the last ':', trimmed; the whole text when there is none or it ends there.
inline TString AfterLastColon(const TString& name) {
  const int colon = name.FindChar(u':', name.Length() - 1, true);
  if (colon < 0 || colon == name.Length() - 1) {
    return name;
  }
  return Trimmed(name.SubString(colon + 1));
}

inline TDeviceKey KeyOf(const TDevicePresetRef& preset) { return {preset.mPresetName, preset.mLibraryName}; }

}  // namespace device_list_names
