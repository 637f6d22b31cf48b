/*
 * Describes where an effect device's presets live: PresetKind combines a shared folder with a sub
 * folder that PresetSubFolderName derives from the device name.
 */
#include "model/devices/EffectDevice.h"

namespace {

TString EffectPresetsFolderName() { return TString(u"Effect Presets"); }

// Control characters and the characters that no file name on any supported system may hold.
bool IsEffectPresetFolderCharacterDropped(char16_t character) {
  if (character >= 1 && character <= 31) {
    return true;
  }
  switch (character) {
    case u'"':
    case u'*':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
    case u'#':
      return true;
    default:
      return false;
  }
}

}  // namespace

TEffectDevice::TEffectDevice(const TString& deviceName, const TString& displayName, const TString& shortName)
    : TFilterDevice(deviceName, displayName, shortName) {
  InitTypeName();
}

// The sub folder comes from a virtual call, so a subclass can move its presets by overriding
// PresetSubFolderName alone.
TPresetKind TEffectDevice::PresetKind() const {
  return {.typeName = TString(u"DSP Device"), .folder = EffectPresetsFolderName(),
          .subFolder = PresetSubFolderName(), .factoryFolders = TPresetKind::kFactoryAndInstalledLibraries,
          .fileFilter = TString(u"*.xkdp")};
}

TString TEffectDevice::PresetSubFolderName() const {
  TString name;
  const TString& deviceName = DeviceName();
  // Dropped characters leave no gap or substitute: "Pan/Gain #2" becomes "PanGain 2", so names
  // that differ only in them share one folder.
  for (int i = 0; i < deviceName.Length(); ++i) {
    if (!IsEffectPresetFolderCharacterDropped(deviceName[i])) {
      name.AppendChar(deviceName[i]);
    }
  }
  return name;
}
