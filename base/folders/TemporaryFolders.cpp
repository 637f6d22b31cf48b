#include "base/folders/TemporaryFolders.h"

#include "base/files/FileSystemSupport.h"

#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/FolderChanges.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "base/platform/NativePath.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <cstdlib>

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

// Guards the stored path of every instance: the GUI, file and engine threads all ask for the
// temporary folder. Held only to copy or store the text.
std::mutex gStoredPathLock;

TString FolderNamePrefix() { return TString(kProductName) + u"-"; }


// True when the path is a real folder (no link) that the calling user owns.
bool IsOwnRealFolder(const std::string& path, struct stat& status) {
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// Makes the folder private to the user, or takes an existing one when it is a real folder of
// the user (made private too). A folder that another user made in its place, or a link, is
// refused: what the instance keeps in it must not be readable or replaceable by others.
bool MakePrivateFolder(const TDirectory& folder) {
  TDirectory parent = folder;
  ParentDirectory(parent);
  // A second attempt covers a parent that someone else made at the same moment.
  if (!parent.Create(true) && !parent.Exists() && !parent.Create(true)) {
    return false;
  }
  const std::string path = NativeFolderPath(folder);
  if (::mkdir(path.c_str(), kPrivateFolderMode) == 0) {
    NotifyFolderChanged(parent);
    return true;
  }
  if (errno != EEXIST) {
    return false;
  }
  struct stat status;
  if (!IsOwnRealFolder(path, status)) {
    return false;
  }
  return (status.st_mode & 07777) == kPrivateFolderMode || ::chmod(path.c_str(), kPrivateFolderMode) == 0;
}

// A decimal number of at most nine digits and nothing else.
bool ParseDecimal(const TString& text, int& value) {
  if (text.IsEmpty() || text.Length() > 9) {
    return false;
  }
  value = 0;
  for (int i = 0; i < text.Length(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') {
      return false;
    }
    value = value * 10 + (text[i] - u'0');
  }
  return true;
}

// "Korvane Lumbo-<index>-<pid>" exactly; the pid of such a name.
bool ParseTemporaryFolderName(const TString& name, int& processId) {
  const TString prefix = FolderNamePrefix();
  if (!name.StartsWith(prefix)) {
    return false;
  }
  const TStringDeque numbers = name.SubString(prefix.Length()).SplitAtChar(u'-');
  int index = 0;
  return numbers.size() == 2 && ParseDecimal(numbers[0], index) && ParseDecimal(numbers[1], processId) &&
         processId > 0;
}

// A process that exists (one of another user's answers EPERM, and exists too).
bool IsProcessRunning(int processId) { return ::kill(processId, 0) == 0 || errno == EPERM; }

bool HasDotComponent(const TString& name) {
  for (const TString& component : name.SplitAtChar(kPathSeparatorChar)) {
    if (component == u"." || component == u"..") {
      return true;
    }
  }
  return false;
}

}  // namespace

TString TemporaryFolderName() {
  return FolderNamePrefix() + IntToString(CurrentGlobalStorageIndex(), DefaultIntFormat()) + u"-" +
         IntToString(TemporaryFolderProcessId(), DefaultIntFormat());
}

int TemporaryFolderProcessId() {
  static const int processId = static_cast<int>(::getpid());
  return processId;
}

TDirectory SystemTemporaryDirectory() {
  const char* value = std::getenv("TMPDIR");
  if (value && value[0] == '/') {
    return TDirectory(TString(value, TString::kEncodingSystem));
  }
  return TDirectory(TString(u"/tmp/"));
}

TDirectory TemporaryDirectory() {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (globals) {
    TString storedPath;
    {
      std::lock_guard<std::mutex> lock(gStoredPathLock);
      storedPath = globals->mTemporaryFolderPath;
    }
    const TDirectory stored(storedPath);
    if (!stored.IsEmpty() && stored.Exists()) {
      return stored;
    }
  }
  TDirectory folder = SystemTemporaryDirectory().Append(TemporaryFolderName());
  if (!MakePrivateFolder(folder)) {
    folder = ModuleDirectory().Append(TString(u"Temp"));
    folder.Create(true);
  }
  if (globals) {
    std::lock_guard<std::mutex> lock(gStoredPathLock);
    globals->mTemporaryFolderPath = folder.Path();
  }
  AddIgnoredFolder(folder);
  return folder;
}

void RemoveStaleTemporaryDirectories() {
  TDirectory parent = TemporaryDirectory();
  ParentDirectory(parent);
  const int ownProcessId = TemporaryFolderProcessId();
  for (const TString& name : parent.SubDirectoryNames(FolderNamePrefix() + u"*", nullptr)) {
    int processId = 0;
    if (!ParseTemporaryFolderName(name, processId) || processId == ownProcessId ||
        IsProcessRunning(processId)) {
      continue;
    }
    const TDirectory folder = TDirectory(parent).Append(name);
    struct stat status;
    if (IsOwnRealFolder(NativeFolderPath(folder), status)) {
      folder.Remove();
    }
  }
}

bool IsHostRunningInAnotherProcess() {
  return IsProgramRunningInAnotherProcess(ExtractFileName(ModuleFilePath(false)), TemporaryFolderProcessId(),
                                          TDirectory(TString(u"/proc/")));
}

bool IsProgramRunningInAnotherProcess(const TString& programFileName, int ownProcessId,
                                      const TDirectory& processFolder) {
  if (programFileName.IsEmpty() || ownProcessId == 0 || !processFolder.Exists()) {
    return false;
  }
  for (const TString& name : processFolder.SubDirectoryNames(TString(u"*"), nullptr)) {
    int processId = 0;
    if (!ParseDecimal(name, processId) || processId == ownProcessId) {
      continue;
    }
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink(NativePath(processFolder.Path() + name + u"/exe").c_str(), target, sizeof(target) - 1);
    if (length <= 0) {
      continue;
    }
    target[length] = 0;
    if (ExtractFileName(NameFromNative(target)) == programFileName) {
      return true;
    }
  }
  return false;
}

bool IsValidFileName(const TString& name, bool allowSubPaths) {
  if (name.IsEmpty()) {
    return false;
  }
  for (int i = 0; i < name.Length(); ++i) {
    if (IsInvalidFileNameChar(name[i], allowSubPaths)) {
      return false;
    }
  }
  // A "." or ".." element would lead the test file out of its folder, onto files that exist.
  if (allowSubPaths && HasDotComponent(name)) {
    return false;
  }
  // The test runs in a fresh folder of its own, so that it never truncates or deletes a file
  // of the instance that happens to have the name.
  const TDirectory probe = CreateUniqueTempDirectory(TemporaryDirectory());
  if (!probe.Exists()) {
    return false;
  }
  bool valid = true;
  const TDirectory subFolder = ExtractDirectory(name);
  if (allowSubPaths && !subFolder.IsEmpty() && !TDirectory(probe).Append(subFolder.Path()).Create(true)) {
    valid = false;
  }
  if (valid) {
    TFile file(probe.Path() + name);
    valid = file.Open(TFile::kModeWrite);
    if (valid) {
      file.Close();
      file.Delete();
    }
  }
  probe.Remove();
  return valid;
}
