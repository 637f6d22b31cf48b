#pragma once

// TDirectoryReader: the entries of one open folder, read through its descriptor so that
// questions about an entry are asked relative to the folder, never through a path that could
// change between two calls. Names are the kernel's bytes.

#include <string>

#include <dirent.h>
#include <sys/stat.h>

class TDirectoryReader {
public:
  // Opens the folder at the path (a link to a folder is followed).
  explicit TDirectoryReader(const std::string& nativePath);
  // Opens the entry `name` of the open folder `parentDescriptor`; never through a link.
  TDirectoryReader(int parentDescriptor, const char* name);
  ~TDirectoryReader();
  TDirectoryReader(const TDirectoryReader&) = delete;
  TDirectoryReader& operator=(const TDirectoryReader&) = delete;

  bool IsOpen() const { return mDirectory != nullptr; }
  int Descriptor() const;

  // The next entry other than "." and ".."; null at the end. The text lives until the next
  // call.
  const char* Next();
  // The same with the kernel's guess of the entry's type (DT_DIR, DT_REG, DT_LNK; DT_UNKNOWN
  // where the file system does not say).
  const char* Next(unsigned char& type);
  // The entry's status: of the entry itself, or of what a link leads to.
  bool EntryStatus(const char* name, bool followLink, struct stat& status) const;

private:
  void Adopt(int descriptor);

  DIR* mDirectory = nullptr;
};
