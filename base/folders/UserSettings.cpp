/*
 * Finds or makes the per-user settings folder and, on the first request, fills it from an older
 * version's folder. UserSettingsDirectory and MigrateUserSettings call each other: the nested call
 * settles and caches the folder, the migration copies into it, and the outer call then returns the
 * cached answer. ForgetUserSettingsMigration resets only the started flag, not that cache.
 */
#include "base/folders/UserSettings.h"

#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/FolderCache.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Placeholders.h"

#include <atomic>
#include <cstdlib>

namespace {

// Compares the parts as numbers, major first: 1.10.0 ranks above 1.9.5, which comparing the names
// as text would get wrong.
struct TVersionNumbers {
  int mMajor = 0;
  int mMinor = 0;
  int mPatch = 0;
  bool operator<(const TVersionNumbers& other) const {
    if (mMajor != other.mMajor) {
      return mMajor < other.mMajor;
    }
    if (mMinor != other.mMinor) {
      return mMinor < other.mMinor;
    }
    return mPatch < other.mPatch;
  }
};

// The leading decimal digits of a part; 0 when it starts with anything else.
int LeadingNumber(const TString& part) {
  int value = 0;
  for (int i = 0; i < part.Length() && part[i] >= u'0' && part[i] <= u'9'; ++i) {
    value = value * 10 + (part[i] - u'0');
  }
  return value;
}

// "V1.4.2" (or "v1.4.2", "1.4", "V1.4.2-old"): the first 'V' goes, then three parts split at '.'.
TVersionNumbers VersionOfFolderName(const TString& name) {
  // "V1.4.2-old" splits into "1", "4" and "2-old", whose leading digits give 1.4.2, a tie with
  // plain "V1.4.2".
  TString text = name;
  text.RemoveFirstNoCase(TString(u"V"));
  const TStringDeque parts = text.SplitAtChar(u'.');
  TVersionNumbers version;
  if (parts.size() > 0) {
    version.mMajor = LeadingNumber(parts[0]);
  }
  if (parts.size() > 1) {
    version.mMinor = LeadingNumber(parts[1]);
  }
  if (parts.size() > 2) {
    version.mPatch = LeadingNumber(parts[2]);
  }
  return version;
}

// Makes the folder with its parents. A second attempt covers a folder on the way that another
// thread or process made at the same moment, which fails the first.
bool MakeFolder(const TDirectory& folder) {
  return folder.Create(true) || folder.Exists() || folder.Create(true);
}

TStringDeque Patterns(std::initializer_list<const char16_t*> patterns) {
  TStringDeque list;
  for (const char16_t* pattern : patterns) {
    list.push_back(TString(pattern));
  }
  return list;
}

}  // namespace

TString UserSettingsProductFolderName() { return TString(kProductName); }

TString UserSettingsVersionFolderName() { return ProductVersionText(); }

TDirectory UserSettingsDirectory() {
  // The flag is set before the migration runs, because MigrateUserSettings calls back here and
  // would otherwise recurse without end. It also lets just one thread migrate; others go on
  // without waiting for the copying.
  if (!UserSettingsMigrationStarted().exchange(true)) {
    MigrateUserSettings();
  }
  TDirectory directory;
  if (FolderCache(EFolderCache::kUserSettings).Get(directory)) {
    return directory;
  }
  directory = UserConfigurationHomeDirectory();
  if (!directory.IsEmpty() && MakeFolder(directory)) {
    directory.Append(UserSettingsProductFolderName());
    // The result can be ignored: the next MakeFolder makes missing parents too and decides the
    // outcome.
    MakeFolder(directory);
    directory.Append(UserSettingsVersionFolderName());
    if (MakeFolder(directory)) {
      FolderCache(EFolderCache::kUserSettings).Set(directory);
      return directory;
    }
  }
  directory = ModuleDirectory();
  FolderCache(EFolderCache::kUserSettings).Set(directory);
  return directory;
}

void MigrateUserSettings() {
  const TDirectory settings = UserSettingsDirectory();
  // Such a file means this version already has settings, which copying could replace with older
  // ones.
  if (settings.Exists() && !settings.FileNames(Patterns({u"*.xml", u"*.db"})).empty()) {
    return;
  }
  TDirectory product = settings;
  ParentDirectory(product);
  if (!product.Exists()) {
    return;
  }
  const TVersionNumbers current{kProductVersionMajor, kProductVersionMinor, kProductVersionPatch};
  const TString currentName = UserSettingsVersionFolderName();
  TVersionNumbers best;
  TString bestName;
  for (const TString& name : product.SubDirectoryNames(TString(u"*"), nullptr)) {
    if (name == currentName) {
      continue;
    }
    const TVersionNumbers version = VersionOfFolderName(name);
    // best starts at 0.0.0 and must be exceeded, so a folder without numbers is never picked. With
    // current 1.4.4 and folders V1.3.9, V1.4.2 and V1.5.0, V1.4.2 wins; on a tie the first one
    // listed stays.
    if (version < current && best < version) {
      best = version;
      bestName = name;
    }
  }
  if (bestName.IsEmpty()) {
    return;
  }
  const TDirectory old = TDirectory(product).Append(bestName);
  TStringDeque names;
  for (const TString& name : old.SubDirectoryNames(TString(u"*"), nullptr)) {
    if (!name.StartsWith(TString(u"CrashBackups"))) {
      names.push_back(name);
    }
  }
  const TStringDeque settingsFiles = Patterns({u"*.xml", u"*.db"});
  for (const TString& name : old.FileNames(Patterns({u"*.*"}))) {
    if (MatchesFilePatterns(name, settingsFiles) || name.StartsWith(TString(u"Template"))) {
      names.push_back(name);
    }
  }
  for (const TString& name : names) {
    CopyFileOrFolder(old.Path() + name, settings.Path() + name);
  }
}

void ForgetUserSettingsMigration() { UserSettingsMigrationStarted().store(false); }
