#pragma once

// Writes to files beyond a size fail while the scope lasts, as on a full disk: the process's
// file-size limit lowered (its hard limit kept), SIGXFSZ ignored so that a write past the
// limit fails with EFBIG instead of ending the process. Pipes and terminals are not limited,
// so the test's own output goes on.

#include <sys/resource.h>

#include <csignal>

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &mOld);
    rlimit limit = mOld;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit mOld{};
  void (*mOldHandler)(int) = nullptr;
};
