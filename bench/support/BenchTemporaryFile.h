#pragma once

// A file of a benchmark program in the temporary folder ($TMPDIR, else /tmp), named after the
// program part, the process and the file, and removed when the object goes. A benchmark makes
// one for the length of its run, a file shared by several benchmarks lives in a function-local
// static: its own destructor removes it, so that the clean-up needs nothing else that might
// already have been destroyed when the program ends.
//
//   static const TBenchTemporaryFile song("xml-bench", "song.xml");
//   WriteSong(song.Path());

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

class TBenchTemporaryFile {
public:
  TBenchTemporaryFile(const char* part, const char* name) {
    const char* folder = std::getenv("TMPDIR");
    mPath = std::string(folder && *folder ? folder : "/tmp") + "/lumbo-" + part + "-" +
            std::to_string(::getpid()) + "-" + name;
  }
  ~TBenchTemporaryFile() { std::remove(mPath.c_str()); }
  TBenchTemporaryFile(const TBenchTemporaryFile&) = delete;
  TBenchTemporaryFile& operator=(const TBenchTemporaryFile&) = delete;

  const std::string& Path() const { return mPath; }

private:
  std::string mPath;
};
