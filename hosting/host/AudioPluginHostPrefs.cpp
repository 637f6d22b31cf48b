/*
 * Sets up the hosting preferences as stored document members and finds the default VST folders.
 * The constructor seeds both VST2 folder settings from the search, then registers the members
 * group by group. The VST2 and VST3 defaults share one search, which tries the environment
 * variable's folders before the standard ones.
 */
#include "hosting/host/AudioPluginHostPrefs.h"

#include "base/folders/KnownFolders.h"
#include "document/NamingRules.h"

#include <cstdlib>

// The four references bind to the 64-bit members, so a change through either name is the same
// change. They are not registered below, as that would add one member twice.
TAudioPluginHostPrefs::TAudioPluginHostPrefs()
    : mVstDirPath32Bit(DefaultVstFolder()),
      mVstDirPath64Bit(DefaultVstFolder()),
      mVstDirPath(mVstDirPath64Bit),
      mVstDirPathIsEnabled(mVstDirPathIsEnabled64Bit),
      mSecondaryVstDirPaths(mSecondaryVstDirPaths64Bit),
      mSecondaryVstDirPathsAreEnabled(mSecondaryVstDirPathsAreEnabled64Bit) {
#define LUMBO_HOST_PREF(member) AddObservableMember(member, LUMBO_MEMBER_ELEMENT_NAME(member), kXmlReadWrite)
#define LUMBO_HOST_PREF_LIST(member) AddObservableListMember(member, LUMBO_MEMBER_ELEMENT_NAME(member), kXmlReadWrite)
  AddXmlComment(TString(u"Plugins"));
  LUMBO_HOST_PREF(mScanForNewPluginsOnStartup);
  LUMBO_HOST_PREF(mRescanPreviouslyFailedPlugs);
  LUMBO_HOST_PREF(mPluginSandboxing);
  LUMBO_HOST_PREF(mShowShortPluginFxNames);
  LUMBO_HOST_PREF(mShowHiddenPluginFx);
  LUMBO_HOST_PREF(mShowShortPluginInstrumentNames);
  LUMBO_HOST_PREF(mShowHiddenPluginInstruments);
  LUMBO_HOST_PREF(mShowPluginEditorsSticky);
  AddXmlComment(TString(u"VST"));
  LUMBO_HOST_PREF(mVstDirShowPermissionsWarning);
  LUMBO_HOST_PREF(mVstDirPath32Bit);
  LUMBO_HOST_PREF(mVstDirPath64Bit);
  LUMBO_HOST_PREF(mVstDirPathIsEnabled32Bit);
  LUMBO_HOST_PREF(mVstDirPathIsEnabled64Bit);
  LUMBO_HOST_PREF_LIST(mSecondaryVstDirPaths32Bit);
  LUMBO_HOST_PREF_LIST(mSecondaryVstDirPaths64Bit);
  LUMBO_HOST_PREF(mSecondaryVstDirPathsAreEnabled32Bit);
  LUMBO_HOST_PREF(mSecondaryVstDirPathsAreEnabled64Bit);
  AddXmlComment(TString(u"VST3"));
  LUMBO_HOST_PREF(mUseVst3Plugs);
#undef LUMBO_HOST_PREF
#undef LUMBO_HOST_PREF_LIST
  InitTypeName();
}

TDirectory TAudioPluginHostPrefs::FirstExistingFolder(const char* pathList,
                                                      const std::vector<TString>& standardFolders) {
  std::vector<TString> candidates;
  if (pathList && *pathList) {
    // Empty parts are dropped: "/a::/b" gives /a and /b. A "~/" in this list is taken literally.
    for (const TString& part : TString(pathList, TString::kEncodingUtf8).SplitAtChar(u':')) {
      if (!part.IsEmpty()) {
        candidates.push_back(part);
      }
    }
  }
  const TString home = HomeDirectory().Path();
  for (const TString& folder : standardFolders) {
    if (folder.StartsWith(TString(u"~/"))) {
      // Without a home folder the entry is skipped. With /home/me, "~/.vst" loses its first two
      // characters and becomes /home/me/.vst.
      if (!home.IsEmpty()) {
        candidates.push_back(TDirectory(home).Append(folder.SubString(2)).Path());
      }
    } else {
      candidates.push_back(folder);
    }
  }
  // Order decides, so a list whose folders are all missing falls through to the standard ones.
  for (const TString& candidate : candidates) {
    const TDirectory folder(candidate);
    if (folder.Exists()) {
      return folder;
    }
  }
  return TDirectory();
}

TDirectory TAudioPluginHostPrefs::DefaultVstFolder() {
  return FirstExistingFolder(std::getenv("VST_PATH"), {TString(u"~/.vst"), TString(u"~/.lxvst"),
                                                       TString(u"/usr/local/lib/vst"), TString(u"/usr/lib/vst"),
                                                       TString(u"/usr/lib/lxvst")});
}

TDirectory TAudioPluginHostPrefs::DefaultVst3Folder() {
  // Searched once: a variable changed or a folder created later goes unnoticed until the process
  // restarts. The object is never deleted, so it outlives static destruction.
  static const TDirectory* const folder = new TDirectory(FirstExistingFolder(
      std::getenv("VST3_PATH"), {TString(u"~/.vst3"), TString(u"/usr/local/lib/vst3"), TString(u"/usr/lib/vst3")}));
  return *folder;
}
