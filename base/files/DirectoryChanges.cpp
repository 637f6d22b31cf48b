// TDirectory's changes to the file system: creation, removal and the working folder.

#include "base/core/LogEntry.h"
#include "base/files/Directory.h"
#include "base/files/FileSystemSupport.h"
#include "base/files/FolderChanges.h"
#include "base/platform/DirectoryReader.h"
#include "base/platform/NativePath.h"
#include "base/text/NumberFormatting.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives a folder without write permission the owner's write (and search) permission back,
// so that its entries can go: the counterpart of clearing a read-only attribute.
void MakeFolderWritable(int descriptor) {
  struct stat status;
  if (::fstat(descriptor, &status) == 0 && (status.st_mode & S_IWUSR) == 0) {
    ::fchmod(descriptor, (status.st_mode & 07777) | S_IWUSR | S_IXUSR);
  }
}

// Removes the folder `name` of the open folder `parentDescriptor` (AT_FDCWD with a full
// path for the first one) and everything in it. Every step goes through descriptors and
// never follows a link: a link inside is removed as a link, whatever it points to.
bool RemoveFolderAt(int parentDescriptor, const char* name, const TDirectory& folder) {
  if (::unlinkat(parentDescriptor, name, AT_REMOVEDIR) == 0) {
    NotifyFolderChanged(folder);
    return true;
  }
  {
    TDirectoryReader reader(parentDescriptor, name);
    if (!reader.IsOpen()) {
      return false;
    }
    MakeFolderWritable(reader.Descriptor());
    while (const char* entryName = reader.Next()) {
      struct stat status;
      if (!reader.EntryStatus(entryName, false, status)) {
        return false;
      }
      if (S_ISDIR(status.st_mode)) {
        TDirectory sub = folder;
        sub.Append(NameFromNative(entryName));
        if (!RemoveFolderAt(reader.Descriptor(), entryName, sub)) {
          return false;
        }
      } else {
        if (::unlinkat(reader.Descriptor(), entryName, 0) != 0) {
          return false;
        }
        NotifyFolderChanged(folder);
      }
    }
  }
  if (::unlinkat(parentDescriptor, name, AT_REMOVEDIR) != 0) {
    return false;
  }
  NotifyFolderChanged(folder);
  return true;
}

}  // namespace

bool TDirectory::Create(bool withParents) const {
  if (Exists()) {
    return true;
  }
  if (IsEmpty()) {
    return false;
  }
  if (withParents) {
    TDirectory parent = *this;
    ParentDirectory(parent);
    if (parent != *this && !parent.Exists() && !parent.Create(true)) {
      return false;
    }
  }
  if (::mkdir(NativeFolderPath(*this).c_str(), 0777) != 0) {
    // Another thread or process made it in the meantime: the folder is there all the same.
    return errno == EEXIST && Exists();
  }
  NotifyFolderChanged(*this);
  return true;
}

bool TDirectory::Remove() const {
  // The root (and a relative single name, which could be anything) is never removed.
  if (mPath.CountChar(u'/') == 1 || !Exists()) {
    return false;
  }
  const std::string native = NativeFolderPath(*this);
  struct stat status;
  if (::lstat(native.c_str(), &status) != 0) {
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    // A link to a folder goes as a link; what it points to stays untouched.
    if (::unlink(native.c_str()) != 0) {
      return false;
    }
    NotifyFolderChanged(*this);
    return true;
  }
  return RemoveFolderAt(AT_FDCWD, native.c_str(), *this);
}

void TDirectory::SetAsCurrentWorkingDirectory() const {
  if (IsEmpty()) {
    return;
  }
  if (::chdir(NativeFolderPath(*this).c_str()) != 0) {
    const int error = LastSystemError();
    WriteLogEntry(TString(u"System"),
                  TString(u"Failed to change current working dir: error ") + IntToString(error));
  }
}
