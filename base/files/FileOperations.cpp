#include "base/files/FileOperations.h"

#include "base/files/File.h"
#include "base/files/FileSystemSupport.h"
#include "base/files/FolderChanges.h"
#include "base/files/Path.h"
#include "base/files/Trash.h"
#include "base/platform/DirectoryReader.h"
#include "base/platform/NativePath.h"
#include "base/text/CharacterClasses.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- copying

bool CopyEntry(const std::string& source, const std::string& target, bool followLink);

bool CopyFileContent(const std::string& source, const std::string& target, const struct stat& status) {
  const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    return false;
  }
  const int output = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, status.st_mode & 07777);
  if (output < 0) {
    ::close(input);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(input, buffer.data(), buffer.size());
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      ok = false;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t written = ::write(output, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (written < 0 && errno == EINTR) {
        continue;
      }
      ok = written > 0;
      done += written > 0 ? written : 0;
    }
    if (!ok) {
      break;
    }
  }
  // The copy keeps the original's last-write time, as a file manager's copy does.
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  ok = ok && ::futimens(output, times) == 0;
  ok = (::close(output) == 0) && ok;
  ::close(input);
  if (!ok) {
    ::unlink(target.c_str());
  }
  return ok;
}

bool CopyFolderContent(const std::string& source, const std::string& target, const struct stat& status) {
  if (::mkdir(target.c_str(), (status.st_mode & 07777) | S_IRWXU) != 0 && !(errno == EEXIST && [&] {
        struct stat existing;
        return ::lstat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
      }())) {
    return false;
  }
  TDirectoryReader reader(source);
  if (!reader.IsOpen()) {
    return false;
  }
  while (const char* name = reader.Next()) {
    if (!CopyEntry(source + "/" + name, target + "/" + name, false)) {
      return false;
    }
  }
  return true;
}

bool CopyLink(const std::string& source, const std::string& target) {
  std::string text(PATH_MAX, '\0');
  const ssize_t length = ::readlink(source.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) {
    return false;
  }
  text.resize(static_cast<std::size_t>(length));
  ::unlink(target.c_str());
  return ::symlink(text.c_str(), target.c_str()) == 0;
}

// Copies one entry. Only the entry the caller named is followed when it is a link; links met
// inside a copied folder are copied as links, so that no link can lead the copy in circles.
bool CopyEntry(const std::string& source, const std::string& target, bool followLink) {
  struct stat status;
  if ((followLink ? ::stat(source.c_str(), &status) : ::lstat(source.c_str(), &status)) != 0) {
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    return CopyLink(source, target);
  }
  if (S_ISDIR(status.st_mode)) {
    return CopyFolderContent(source, target, status);
  }
  return S_ISREG(status.st_mode) && CopyFileContent(source, target, status);
}

// ---- the shell's destination rule

struct TTransfer {
  TString mSource;  // without a trailing '/'
  TString mTarget;  // where the entry ends up
};

// The source without its trailing '/', and the destination itself or, when it is an
// existing folder, the source's name inside it.
TTransfer TransferOf(const TString& source, const TString& destination) {
  TTransfer transfer{WithoutTrailingSeparator(source), WithoutTrailingSeparator(destination)};
  TDirectory destinationFolder(transfer.mTarget);
  if (destinationFolder.Exists()) {
    transfer.mTarget = destinationFolder.Path() + ExtractFileName(transfer.mSource);
  }
  return transfer;
}

bool MakeParentFolders(const TString& target) { return ExtractDirectory(target).Create(true); }

// True when the target lies in the source folder itself (after resolving links), where a
// copy would copy its own copy.
bool LiesInside(const TString& target, const TString& source) {
  char* realSource = ::realpath(NativePath(source).c_str(), nullptr);
  char* realTargetFolder = ::realpath(NativeFolderPath(ExtractDirectory(target)).c_str(), nullptr);
  bool inside = false;
  if (realSource && realTargetFolder) {
    const TDirectory sourceFolder(NameFromNative(realSource));
    const TDirectory targetFolder =
        TDirectory(NameFromNative(realTargetFolder)).Append(ExtractFileName(target));
    inside = targetFolder.IsSameOrSubDirectoryOf(sourceFolder);
  }
  std::free(realSource);
  std::free(realTargetFolder);
  return inside;
}

bool IsSameTextIgnoringCase(const TString& a, const TString& b) {
  if (a.Length() != b.Length()) {
    return false;
  }
  for (int i = 0; i < a.Length(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) {
      return false;
    }
  }
  return true;
}

// A rename within one file system, else a copy and the removal of the source.
bool MoveEntry(const TTransfer& transfer) {
  const std::string source = NativePath(transfer.mSource);
  const std::string target = NativePath(transfer.mTarget);
  if (::rename(source.c_str(), target.c_str()) == 0) {
    return true;
  }
  if (errno != EXDEV || !CopyEntry(source, target, false)) {
    return false;
  }
  struct stat status;
  if (::lstat(source.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return TDirectory(transfer.mSource).Remove();
  }
  return ::unlink(source.c_str()) == 0;
}

bool MoveAndAnnounce(const TString& source, const TString& destination) {
  const TTransfer transfer = TransferOf(source, destination);
  if (!MakeParentFolders(transfer.mTarget) || !MoveEntry(transfer)) {
    return false;
  }
  NotifyFolderChanged(ExtractDirectory(transfer.mSource));
  NotifyFolderChanged(ExtractDirectory(transfer.mTarget));
  return true;
}

// ---- temporary names

// The temporary names' counter pairs (high, low) as one 64-bit count per kind: incrementing it is
// incrementing low and carrying into high. Atomic, so concurrent callers never share a name.
std::atomic<uint64_t> gTempFileCounter{0};
std::atomic<uint64_t> gTempFolderCounter{0};

TString NextTempName(std::atomic<uint64_t>& counter, const char16_t* kind) {
  const uint64_t count = counter.fetch_add(1, std::memory_order_relaxed);
  TString name(kProductName);
  name += kind;
  name += IntToString(static_cast<int32_t>(static_cast<uint32_t>(count >> 32)));
  name += u"-";
  name += IntToString(static_cast<int32_t>(static_cast<uint32_t>(count)));
  return name;
}

}  // namespace

bool MakeFileWritable(const TString& path) {
  const std::string native = NativePath(path);
  struct stat status;
  if (path.IsEmpty() || ::stat(native.c_str(), &status) != 0) {
    return false;
  }
  if (!IsReadOnlyEntry(status)) {
    return true;
  }
  if (::chmod(native.c_str(), (status.st_mode & 07777) | S_IWUSR) != 0) {
    return false;
  }
  NotifyFolderChanged(ExtractDirectory(path));
  return true;
}

bool CopyFileOrFolder(const TString& source, const TString& destination) {
  if (source.IsEmpty() || destination.IsEmpty()) {
    return false;
  }
  const TString destinationPath = WithoutTrailingSeparator(destination);
  if (FileExists(destinationPath) && !MoveToRecycleBin(destinationPath)) {
    return false;
  }
  const TTransfer transfer = TransferOf(source, destination);
  if (!MakeParentFolders(transfer.mTarget) || LiesInside(transfer.mTarget, transfer.mSource) ||
      !CopyEntry(NativePath(transfer.mSource), NativePath(transfer.mTarget), true)) {
    return false;
  }
  NotifyFolderChanged(ExtractDirectory(transfer.mTarget));
  return true;
}

bool MoveFileOrFolder(const TString& source, const TString& destination) {
  // A trailing '/' names the same entry.
  if (WithoutTrailingSeparator(source) == WithoutTrailingSeparator(destination)) {
    return true;
  }
  if (source.IsEmpty() || destination.IsEmpty()) {
    return false;
  }
  if (!IsSameTextIgnoringCase(source, destination)) {
    return MoveAndAnnounce(source, destination);
  }
  // Only the letter case changes: on a file system that ignores case the two names are one
  // entry, so the entry steps aside to a free name first.
  const TString sourcePath = WithoutTrailingSeparator(source);
  const TDirectory sourceFolder(sourcePath);
  TString temporary;
  if (sourceFolder.Exists()) {
    TDirectory parent = sourceFolder;
    ParentDirectory(parent);
    const TDirectory freeName = CreateUniqueTempDirectory(parent);
    freeName.Remove();
    temporary = WithoutTrailingSeparator(freeName.Path());
  } else if (!FileExists(sourcePath)) {
    return false;
  } else {
    temporary = UniqueTempFilePath(ExtractDirectory(sourcePath), TString(u".tmp"));
  }
  return MoveAndAnnounce(sourcePath, temporary) && MoveAndAnnounce(temporary, destination);
}

bool MoveToRecycleBin(const TString& path) {
  if (!MoveToTrash(path)) {
    return false;
  }
  NotifyFolderChanged(ExtractDirectory(WithoutTrailingSeparator(path)));
  return true;
}

namespace {

// The file that replacing `path` replaces: a link's final target, else the path itself.
std::string ReplacedNativePath(const TString& path) {
  std::string native = NativePath(path);
  char resolved[PATH_MAX];
  struct stat status {};
  if (::lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::realpath(native.c_str(), resolved)) {
    native = resolved;
  }
  return native;
}

}  // namespace

TString ReplacementFilePath(const TString& path) {
  const std::string replaced = ReplacedNativePath(path);
  struct stat status {};
  if (::stat(replaced.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return TString();
  }
  // The name is taken by creating the file: the counters start over in every process, and two
  // processes saving into one folder at once (two hosts, a host's sandboxed plug-in processes)
  // would otherwise pick the same free name and write into each other's replacement.
  const TDirectory folder = ExtractDirectory(NameFromNative(replaced.c_str()));
  for (;;) {
    const TString candidate = UniqueTempFilePath(folder, TString(u".tmp"));
    const int descriptor = ::open(NativePath(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      ::close(descriptor);
      return candidate;
    }
    if (errno != EEXIST) {
      // A folder that takes no new file: writing there fails and tells it.
      return candidate;
    }
  }
}

bool CommitReplacementFile(const TString& replacement, const TString& path) {
  const std::string written = NativePath(replacement);
  const std::string replaced = ReplacedNativePath(path);
  bool committed = false;
  const int descriptor = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor >= 0) {
    struct stat old {};
    committed = ::fsync(descriptor) == 0 &&
                (::stat(replaced.c_str(), &old) != 0 || ::fchmod(descriptor, old.st_mode & 07777) == 0);
    committed = ::close(descriptor) == 0 && committed;
  }
  committed = committed && ::rename(written.c_str(), replaced.c_str()) == 0;
  if (!committed) {
    ::unlink(written.c_str());
  }
  return committed;
}

TString UniqueTempFilePath(const TDirectory& folder, const TString& suffix) {
  for (;;) {
    const TString candidate = folder.Path() + NextTempName(gTempFileCounter, u"_TmpFile-") + suffix;
    if (!FileExists(candidate) && !TDirectory(candidate).Exists()) {
      return candidate;
    }
  }
}

TDirectory CreateUniqueTempDirectory(const TDirectory& folder) {
  for (;;) {
    const TString candidate = folder.Path() + NextTempName(gTempFolderCounter, u"_TmpPath-");
    const TDirectory directory(candidate);
    if (!directory.Exists() && !FileExists(candidate)) {
      directory.Create(true);
      return directory;
    }
  }
}
