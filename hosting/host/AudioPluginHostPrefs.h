#pragma once

// TAudioPluginHostPrefs: the user's settings for hosted plug-ins: scanning and sandboxing, how
// plug-in devices are listed, the VST2 folders, and whether VST3 plug-ins are hosted. One per
// instance (made by the API start-up before the plug-in host); a preferences document node
// saved with the product's preferences, a comment naming each group ahead of its first
// element. GUI thread.
//
// The program is 64-bit: the back ends read the 64-bit folders and flags through the
// references below; the 32-bit members are kept for the files they are stored in.

#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "hosting/host/HostingGlobalStorageSlots.h"

#include <vector>

class TAudioPluginHostPrefs : public TSingleton<TAudioPluginHostPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotAudioPluginHostPrefs;
  using TSingleton<TAudioPluginHostPrefs>::CreateInstance;

  // Where hosted plug-ins run: always in the plug-in server; scanned there and played in
  // process unless they need the 32-bit bridge; or only in the server when they need the bridge.
  enum TPluginSandboxing : int { kSandboxingAlways = 0, kSandboxingWhenScanning = 1, kSandboxingWhenNeeded = 2 };

  TAudioPluginHostPrefs();

  // The system's VST folder: the first existing folder of VST_PATH (colon-separated), else of
  // ~/.vst, ~/.lxvst, /usr/local/lib/vst, /usr/lib/vst, /usr/lib/lxvst; empty without any.
  // Read once per process.
  static TDirectory DefaultVstFolder();
  // The same for VST3: VST3_PATH, ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3.
  static TDirectory DefaultVst3Folder();
  // The first existing folder of the colon-separated list, else of the standard ones ("~/"
  // standing for the home folder); empty without any.
  static TDirectory FirstExistingFolder(const char* pathList, const std::vector<TString>& standardFolders);

  // The VST2 back end is enabled when the main folder or the further folders are searched.
  bool IsVstEnabled() const { return mVstDirPathIsEnabled.Value() || mSecondaryVstDirPathsAreEnabled.Value(); }

  // ---- Plugins
  TObservableBaseType<bool> mScanForNewPluginsOnStartup{true};
  TObservableBaseType<bool> mRescanPreviouslyFailedPlugs{true};
  TObservableEnum<TPluginSandboxing> mPluginSandboxing{kSandboxingWhenScanning};
  TObservableBaseType<bool> mShowShortPluginFxNames{false};
  TObservableBaseType<bool> mShowHiddenPluginFx{false};
  TObservableBaseType<bool> mShowShortPluginInstrumentNames{false};
  TObservableBaseType<bool> mShowHiddenPluginInstruments{false};
  TObservableBaseType<bool> mShowPluginEditorsSticky{true};
  // ---- VST
  TObservableBaseType<bool> mVstDirShowPermissionsWarning{true};
  TObservableBaseType<TDirectory> mVstDirPath32Bit;
  TObservableBaseType<TDirectory> mVstDirPath64Bit;
  TObservableBaseType<bool> mVstDirPathIsEnabled32Bit{false};
  TObservableBaseType<bool> mVstDirPathIsEnabled64Bit{false};
  TObservableList<TObservableBaseType<TDirectory>> mSecondaryVstDirPaths32Bit;
  TObservableList<TObservableBaseType<TDirectory>> mSecondaryVstDirPaths64Bit;
  TObservableBaseType<bool> mSecondaryVstDirPathsAreEnabled32Bit{false};
  TObservableBaseType<bool> mSecondaryVstDirPathsAreEnabled64Bit{false};
  // ---- VST3
  TObservableBaseType<bool> mUseVst3Plugs{true};

  // The members of the running processor width.
  TObservableBaseType<TDirectory>& mVstDirPath;
  TObservableBaseType<bool>& mVstDirPathIsEnabled;
  TObservableList<TObservableBaseType<TDirectory>>& mSecondaryVstDirPaths;
  TObservableBaseType<bool>& mSecondaryVstDirPathsAreEnabled;
};

template <>
struct TEnumValueNames<TAudioPluginHostPrefs::TPluginSandboxing> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Always", "When Scanning", "When Needed"};
    return kNames;
  }
};
