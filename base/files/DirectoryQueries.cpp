// TDirectory's questions to the file system: existence, change times and listings; and the
// link, root and working-folder queries of FileOperations.h.

#include "base/core/LogEntry.h"
#include "base/files/Directory.h"
#include "base/files/FileOperations.h"
#include "base/files/FileProperties.h"
#include "base/files/FileSystemSupport.h"
#include "base/files/Path.h"
#include "base/files/VisitedLinkTargets.h"
#include "base/platform/DirectoryReader.h"
#include "base/platform/NativePath.h"
#include "base/text/NumberFormatting.h"
#include "base/text/TextOrdering.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>
#include <utility>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// One entry of a listing: its name, what it is (a link is followed to what it leads to; a
// dangling link keeps its own status) and whether it is a link.
struct TListedEntry {
  TString mName;
  struct stat mStatus;
  bool mIsLink;
  bool mIsFolder;
};

// Gives the entry the name: 7-bit names (most are) go unit by unit, others through the
// conversion of native names.
void AssignListedName(TString& target, const char* name) {
  char16_t units[256];
  int count = 0;
  for (; count < 256; ++count) {
    const auto byte = static_cast<unsigned char>(name[count]);
    if (byte == 0) {
      target.AssignSpan(units, count);
      return;
    }
    if (byte >= 0x80) {
      break;
    }
    units[count] = byte;
  }
  target = NameFromNative(name);
}

// The entry's status and kind; false when it is gone since it was listed.
bool ReadEntryStatus(const TDirectoryReader& reader, const char* name, TListedEntry& entry) {
  if (!reader.EntryStatus(name, false, entry.mStatus)) {
    return false;
  }
  entry.mIsLink = S_ISLNK(entry.mStatus.st_mode);
  if (entry.mIsLink) {
    struct stat target;
    if (reader.EntryStatus(name, true, target)) {
      entry.mStatus = target;
    }
  }
  entry.mIsFolder = S_ISDIR(entry.mStatus.st_mode);
  return true;
}

// Calls `visit` for every entry of the folder (which may take the entry's name); the folder
// is read once. One entry serves the whole listing, so that a name that the visit took leaves
// no string behind to make and drop per entry.
template <class TVisit>
void ForEachEntry(const TDirectory& folder, TVisit&& visit) {
  if (folder.IsEmpty()) {
    return;
  }
  TDirectoryReader reader(NativeFolderPath(folder));
  TListedEntry entry;
  while (const char* name = reader.Next()) {
    if (!ReadEntryStatus(reader, name, entry)) {
      continue;  // gone since it was listed
    }
    AssignListedName(entry.mName, name);
    if (!entry.mName.IsEmpty() && !visit(entry)) {
      return;
    }
  }
}

uint32_t AttributesOf(const TListedEntry& entry) {
  uint32_t attributes = 0;
  if (IsReadOnlyEntry(entry.mStatus)) {
    attributes |= TFileProperties::kAttributeReadOnly;
  }
  if (IsSpecialEntry(entry.mStatus)) {
    attributes |= TFileProperties::kAttributeSystem;
  }
  if (IsHiddenFileName(entry.mName)) {
    attributes |= TFileProperties::kAttributeHidden;
  }
  return attributes;
}

// The local dates and times of the seconds a listing asked last: files written together (a
// folder copied or rendered at once) share a few seconds, which the folder lists in any order
// of theirs, and each is converted once. One place per second modulo the places.
struct TLocalTimeOfListing {
  static constexpr std::size_t kPlaces = 16;
  struct TPlace {
    bool mKnown = false;
    std::time_t mSecond = 0;
    TDate mDate = TDate::Unset();
    TDayTime mTime;
  };
  TPlace mPlaces[kPlaces];

  const TPlace& Of(std::time_t second) {
    TPlace& place = mPlaces[static_cast<std::size_t>(second) % kPlaces];
    if (!place.mKnown || place.mSecond != second) {
      place.mKnown = true;
      place.mSecond = second;
      place.mDate = TDate::Unset();
      place.mTime = TDayTime();
      std::tm local;
      if (::localtime_r(&second, &local)) {
        place.mDate = TDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        place.mTime = TDayTime(local.tm_hour, local.tm_min, local.tm_sec);
      }
    }
    return place;
  }
};

// The record of the entry, which takes the entry's name.
TPtr<TFileProperties> PropertiesOf(TListedEntry& entry, TLocalTimeOfListing& times, TFilePropertiesMaker& maker) {
  const TLocalTimeOfListing::TPlace& written = times.Of(entry.mStatus.st_mtime);
  const uint64_t size = entry.mIsFolder ? 0 : static_cast<uint64_t>(entry.mStatus.st_size);
  const uint32_t attributes = AttributesOf(entry);
  return maker.Make(std::move(entry.mName), written.mDate, written.mTime, size, attributes);
}

bool IsListable(const TListedEntry& entry, bool includeHidden) {
  const uint32_t attributes = AttributesOf(entry);
  return !(attributes & TFileProperties::kAttributeSystem) &&
         (includeHidden || !(attributes & TFileProperties::kAttributeHidden));
}

bool MatchesSearchPattern(const TString& name, const TString& pattern) {
  return pattern == u"*" || pattern == u"*.*" || WildcardMatch(name, pattern, true);
}

// The real path of a link target, so that every spelling of one folder is one key.
TString CanonicalPath(const TString& path) {
  char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
  if (!resolved) {
    return path;
  }
  TString result = NameFromNative(resolved);
  std::free(resolved);
  return result;
}

// Records of the folder's files or sub-folders whose names the test accepts; system entries
// never, hidden ones when asked for.
template <class TNameTest>
TFilePropertiesList PropertiesList(const TDirectory& folder, bool folders, bool includeHidden,
                                   TNameTest&& accepts) {
  TFilePropertiesList list;
  TLocalTimeOfListing times;
  TFilePropertiesMaker maker;
  ForEachEntry(folder, [&](TListedEntry& entry) {
    if (entry.mIsFolder == folders && IsListable(entry, includeHidden) && accepts(entry.mName)) {
      list.push_back(PropertiesOf(entry, times, maker));
    }
    return true;
  });
  return list;
}

using TFolderIdentity = std::pair<dev_t, ino_t>;

// Nanoseconds since 1970 of the latest change of the folder (and of those below it); 0 when
// the folder cannot be asked.
int64_t LatestModificationTime(const TDirectory& folder, bool recursive, std::set<TFolderIdentity>& visited) {
  struct stat status;
  if (::stat(NativeFolderPath(folder).c_str(), &status) != 0) {
    return 0;
  }
  int64_t latest = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  // Links can make a tree a graph, with loops: each real folder is asked once.
  if (!recursive || !visited.insert({status.st_dev, status.st_ino}).second) {
    return latest;
  }
  for (const TString& name : folder.SubDirectoryNames(TString(u"*"), nullptr)) {
    TDirectory sub = folder;
    const int64_t time = LatestModificationTime(sub.Append(name), true, visited);
    if (time > latest) {
      latest = time;
    }
  }
  return latest;
}

}  // namespace

bool TDirectory::Exists() const {
  struct stat status;
  return !IsEmpty() && ::stat(NativeFolderPath(*this).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int64_t TDirectory::AvailableBytes() const {
  struct statvfs space;
  if (IsEmpty() || ::statvfs(NativeFolderPath(*this).c_str(), &space) != 0) {
    return -1;
  }
  const uint64_t blockSize = std::max<uint64_t>(space.f_frsize, 1);
  const uint64_t most = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / blockSize;
  return static_cast<int64_t>(std::min<uint64_t>(space.f_bavail, most) * blockSize);
}

int32_t TDirectory::ModificationTime(bool recursive) const {
  // The seconds of the latest time are the latest of the seconds: one walk serves both.
  const int64_t nanoseconds = PreciseModificationTime(recursive);
  int64_t seconds = nanoseconds / 1000000000;
  if (nanoseconds % 1000000000 < 0) {
    --seconds;  // floor, as stat's seconds are for a time before 1970
  }
  return static_cast<int32_t>(seconds);
}

int64_t TDirectory::PreciseModificationTime(bool recursive) const {
  std::set<TFolderIdentity> visited;
  return IsEmpty() ? 0 : LatestModificationTime(*this, recursive, visited);
}

TStringDeque TDirectory::FileNames(const TStringDeque& patterns) const {
  TStringDeque names;
  ForEachEntry(*this, [&](const TListedEntry& entry) {
    if (!entry.mIsFolder && MatchesFilePatterns(entry.mName, patterns)) {
      names.push_back(entry.mName);
    }
    return true;
  });
  return names;
}

TFilePropertiesList TDirectory::FileProperties(const TStringDeque& patterns, bool includeHidden) const {
  return PropertiesList(*this, false, includeHidden,
                        [&](const TString& name) { return MatchesFilePatterns(name, patterns); });
}

void TDirectory::ListingProperties(const TStringDeque& patterns, bool includeHidden, TFilePropertiesList& files,
                                   TFilePropertiesList* folders) const {
  if (IsEmpty()) {
    return;
  }
  TDirectoryReader reader(NativeFolderPath(*this));
  TListedEntry entry;
  TLocalTimeOfListing times;
  TFilePropertiesMaker maker;
  unsigned char type = DT_UNKNOWN;
  while (const char* name = reader.Next(type)) {
    // Pipes, sockets and devices are system entries, which are never listed.
    if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) {
      continue;
    }
    AssignListedName(entry.mName, name);
    if (entry.mName.IsEmpty() || (!includeHidden && IsHiddenFileName(entry.mName))) {
      continue;
    }
    bool known = false;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      if (!ReadEntryStatus(reader, name, entry)) {
        continue;
      }
      known = true;
    } else {
      entry.mIsLink = false;
      entry.mIsFolder = type == DT_DIR;
    }
    if (!entry.mIsFolder) {
      if (!MatchesFilePatterns(entry.mName, patterns)) {
        continue;
      }
      // A file's record needs its size and time.
      if (!known && !ReadEntryStatus(reader, name, entry)) {
        continue;
      }
      known = true;
    }
    if (entry.mIsFolder && !folders) {
      continue;
    }
    TFilePropertiesList& list = entry.mIsFolder ? *folders : files;
    if (!known) {
      // A folder as the kernel named it: what its row shows comes from its name.
      const uint32_t attributes = IsHiddenFileName(entry.mName) ? TFileProperties::kAttributeHidden : 0;
      list.push_back(maker.Make(std::move(entry.mName), TDate::Unset(), TDayTime(), 0, attributes));
    } else if (IsListable(entry, includeHidden)) {
      list.push_back(PropertiesOf(entry, times, maker));
    }
  }
}

TStringDeque TDirectory::SubDirectoryNames(const TString& searchPattern,
                                           TVisitedLinkTargets* linkTargets) const {
  TStringDeque names;
  ForEachEntry(*this, [&](const TListedEntry& entry) {
    if (!entry.mIsFolder || !MatchesSearchPattern(entry.mName, searchPattern)) {
      return true;
    }
    if (linkTargets && entry.mIsLink) {
      TDirectory linkFolder = *this;
      linkFolder.Append(entry.mName);
      const TString target = ReparsePointTarget(WithoutTrailingSeparator(linkFolder.Path()));
      if (!target.IsEmpty() && linkTargets->IsRevisit(linkFolder, TDirectory(CanonicalPath(target)))) {
        return true;
      }
    }
    names.push_back(entry.mName);
    return true;
  });
  return names;
}

TFilePropertiesList TDirectory::SubDirectoryProperties(const TString& searchPattern,
                                                       bool includeHidden) const {
  return PropertiesList(*this, true, includeHidden,
                        [&](const TString& name) { return MatchesSearchPattern(name, searchPattern); });
}

bool TDirectory::HasSubDirectories() const {
  bool found = false;
  ForEachEntry(*this, [&](const TListedEntry& entry) {
    found = entry.mIsFolder;
    return !found;
  });
  return found;
}

bool TDirectory::HasSubDirectoriesQuick() const {
  if (IsEmpty()) {
    return false;
  }
  TDirectoryReader reader(NativeFolderPath(*this));
  unsigned char type = DT_UNKNOWN;
  while (const char* name = reader.Next(type)) {
    if (type == DT_DIR) {
      return true;
    }
    struct stat status;
    if ((type == DT_UNKNOWN || type == DT_LNK) && reader.EntryStatus(name, true, status) && S_ISDIR(status.st_mode)) {
      return true;
    }
  }
  return false;
}

bool TDirectory::CanBeListed() const { return !IsEmpty() && TDirectoryReader(NativeFolderPath(*this)).IsOpen(); }

bool TDirectory::ShellHasSubFolders() const { return Exists() && HasSubDirectories(); }

TString ReparsePointTarget(const TString& path) {
  const std::string native = NativePath(WithoutTrailingSeparator(path));
  struct stat status;
  if (path.IsEmpty() || ::lstat(native.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
    return TString();
  }
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(native.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
    return TString();
  }
  target.resize(static_cast<std::size_t>(length));
  TString result = NameFromNative(target.c_str());
  if (!IsAbsolutePath(result)) {
    result = ExtractDirectory(WithoutTrailingSeparator(path)).Path() + result;
  }
  return WithoutTrailingSeparator(TDirectory(result).Path());
}

std::vector<TDirectory> DriveRootDirectories() { return {TDirectory(TString(u"/"))}; }

TDirectory CurrentWorkingDirectory() {
  std::string buffer(PATH_MAX, '\0');
  if (!::getcwd(buffer.data(), buffer.size())) {
    const int error = LastSystemError();
    WriteLogEntry(TString(u"System"),
                  TString(u"Failed to fetch current working dir: error ") + IntToString(error));
    return TDirectory();
  }
  return TDirectory(NameFromNative(buffer.c_str()));
}
