/*
 * Writes a byte copy to a nameless file and reads it back on demand, with memory as the fallback.
 * The descriptor tells the two apart: from 0 up the bytes are on disk and mMemory is empty, at -1
 * mMemory holds them. mSize is the length in both cases.
 */
#include "shell/instance/SpilledBytes.h"

#include "base/folders/TemporaryFolders.h"
#include "base/platform/NativePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

TSpilledBytes::~TSpilledBytes() { Clear(); }

void TSpilledBytes::Clear() {
  if (mFile >= 0) {
    ::close(mFile);
    mFile = -1;
  }
  mMemory.clear();
  // clear() alone would keep the capacity allocated.
  mMemory.shrink_to_fit();
  mSize = 0;
}

void TSpilledBytes::Keep(std::span<const uint8_t> bytes) {
  Clear();
  if (bytes.empty()) {
    return;
  }
  mFile = WriteFile(bytes);
  if (mFile < 0) {
    mMemory.assign(bytes.begin(), bytes.end());
  }
  mSize = bytes.size();
}

std::vector<uint8_t> TSpilledBytes::Read() const {
  if (mFile < 0) {
    return mMemory;
  }
  std::vector<uint8_t> bytes(mSize);
  std::size_t done = 0;
  while (done < mSize) {
    // pread leaves the file position alone, so the copy can be read repeatedly from offset 0.
    const ssize_t count = ::pread(mFile, bytes.data() + done, mSize - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // 0 means the file ended before mSize bytes; a partial copy is not returned.
    if (count <= 0) {
      return {};
    }
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

int TSpilledBytes::WriteFile(std::span<const uint8_t> bytes) {
  const std::string folder = NativePath(TemporaryDirectory().Path());
  // A file that never has a name; where the file system cannot make one, a unique name that
  // goes at once.
  int file = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (file < 0) {
    std::string path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + "state-XXXXXX";
    file = ::mkostemp(path.data(), O_CLOEXEC);
    if (file < 0) {
      return -1;
    }
    ::unlink(path.c_str());
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take less than asked: 4096 of 10000 bytes leaves 5904 for the next round.
    const ssize_t count = ::write(file, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      ::close(file);
      return -1;
    }
    done += static_cast<std::size_t>(count);
  }
  return file;
}
