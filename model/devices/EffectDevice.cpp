#include "model/devices/EffectDevice.h"

#include "model/devices/PresetLibraries.h"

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

TEffectDevice::~TEffectDevice() = default;

TString TEffectDevice::PresetTypeName() const { return TString(u"DSP Device"); }

std::vector<TPresetFolder> TEffectDevice::PresetFolderNames() const {
  const TString subFolder = PresetSubFolderName();
  std::vector<TPresetFolder> folders = GetFactoryLibraryFolders(EffectPresetsFolderName(), subFolder);
  for (const TPresetFolder& library : GetInstalledLibraryFolders()) {
    TDirectory libraryFolder = library.folder;
    libraryFolder.Append(EffectPresetsFolderName());
    libraryFolder.Append(subFolder);
    if (libraryFolder.Exists()) {
      folders.push_back({libraryFolder, library.library});
    }
  }
  return folders;
}

TDirectory TEffectDevice::PresetFolderName() const {
  return GetUserLibraryFolder(EffectPresetsFolderName(), PresetSubFolderName());
}

TString TEffectDevice::PresetFileFilter() const { return TString(u"*.xkdp"); }

TStringDeque TEffectDevice::PresetFileExtensions() const { return {TString(u"*.xkdp")}; }

TString TEffectDevice::PresetSubFolderName() const {
  TString name;
  const TString& deviceName = DeviceName();
  for (int i = 0; i < deviceName.Length(); ++i) {
    if (!IsEffectPresetFolderCharacterDropped(deviceName[i])) {
      name.AppendChar(deviceName[i]);
    }
  }
  return name;
}
