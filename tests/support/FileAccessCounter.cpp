// The stand-ins are defined here, so the C library's checked inline forms must not be.
#undef _FORTIFY_SOURCE

#include "tests/support/FileAccessCounter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdio>

namespace {

__attribute__((tls_model("initial-exec"))) thread_local int64_t tThreadFileOpens = 0;

using TOpen = int (*)(const char*, int, ...);
using TOpenAt = int (*)(int, const char*, int, ...);
using TFopen = FILE* (*)(const char*, const char*);

template <class TFunction>
TFunction NextDefinition(const char* name) {
  return reinterpret_cast<TFunction>(::dlsym(RTLD_NEXT, name));
}

// The C library's functions, looked up once (a lookup may allocate).
struct TNextFunctions {
  TOpen mOpen = NextDefinition<TOpen>("open");
  TOpen mOpen64 = NextDefinition<TOpen>("open64");
  TOpenAt mOpenAt = NextDefinition<TOpenAt>("openat");
  TOpenAt mOpenAt64 = NextDefinition<TOpenAt>("openat64");
  TFopen mFopen = NextDefinition<TFopen>("fopen");
  TFopen mFopen64 = NextDefinition<TFopen>("fopen64");
};

const TNextFunctions& Next() {
  static const TNextFunctions functions;
  return functions;
}

// Before main: no thread under test makes the first lookup.
[[maybe_unused]] const TNextFunctions& gLookedUpAtStart = Next();

bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

mode_t ModeArgument(int flags, va_list arguments) {
  return TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
}

}  // namespace

namespace FileAccessCounter {

int64_t ThreadFileOpenCount() { return tThreadFileOpens; }

}  // namespace FileAccessCounter

extern "C" {

// The stand-ins of open, open64, openat and openat64 (the "at" forms take a folder first). The
// mode argument follows only for a file that may be made.
#define LUMBO_COUNTED_OPEN(name, member, leadingParameter, leadingArgument) \
  int name(leadingParameter const char* path, int flags, ...) {            \
    ++tThreadFileOpens;                                                    \
    va_list variable;                                                      \
    va_start(variable, flags);                                             \
    const mode_t mode = ModeArgument(flags, variable);                     \
    va_end(variable);                                                      \
    return Next().member(leadingArgument path, flags, mode);               \
  }
#define LUMBO_FOLDER_PARAMETER int folder,
#define LUMBO_FOLDER_ARGUMENT folder,

LUMBO_COUNTED_OPEN(open, mOpen, , )
LUMBO_COUNTED_OPEN(open64, mOpen64, , )
LUMBO_COUNTED_OPEN(openat, mOpenAt, LUMBO_FOLDER_PARAMETER, LUMBO_FOLDER_ARGUMENT)
LUMBO_COUNTED_OPEN(openat64, mOpenAt64, LUMBO_FOLDER_PARAMETER, LUMBO_FOLDER_ARGUMENT)

FILE* fopen(const char* path, const char* mode) {
  ++tThreadFileOpens;
  return Next().mFopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  ++tThreadFileOpens;
  return Next().mFopen64(path, mode);
}

}  // extern "C"
