/*
 * Wraps one directory stream: both constructors open a descriptor and pass it to Adopt, and
 * listing and status calls then go through that stream. When opening fails the stream stays null,
 * and later calls answer null, -1 or false instead of failing harder.
 */
#include "base/platform/DirectoryReader.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

TDirectoryReader::TDirectoryReader(const std::string& nativePath) {
  Adopt(::open(nativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TDirectoryReader::TDirectoryReader(int parentDescriptor, const char* name) {
  Adopt(::openat(parentDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

TDirectoryReader::~TDirectoryReader() {
  if (mDirectory) {
    ::closedir(mDirectory);
  }
}

void TDirectoryReader::Adopt(int descriptor) {
  if (descriptor < 0) {
    return;
  }
  // On success the stream owns the descriptor and closedir closes it; only after a failure is it
  // still ours to close.
  mDirectory = ::fdopendir(descriptor);
  if (!mDirectory) {
    ::close(descriptor);
  }
}

int TDirectoryReader::Descriptor() const { return mDirectory ? ::dirfd(mDirectory) : -1; }

const char* TDirectoryReader::Next() {
  unsigned char type = DT_UNKNOWN;
  return Next(type);
}

const char* TDirectoryReader::Next(unsigned char& type) {
  if (!mDirectory) {
    return nullptr;
  }
  while (const dirent* entry = ::readdir(mDirectory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      // Set only when an entry is returned; at the end the caller's value stays.
      type = entry->d_type;
      return entry->d_name;
    }
  }
  return nullptr;
}

bool TDirectoryReader::EntryStatus(const char* name, bool followLink, struct stat& status) const {
  return mDirectory &&
         ::fstatat(::dirfd(mDirectory), name, &status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}
