/*
 * Opens a library at run time and looks up its functions, keeping the loader's text about the
 * first failure.
 */
#include "base/platform/OptionalLibrary.h"

#include <dlfcn.h>

TOptionalLibrary::TOptionalLibrary(const char* soname) {
  mHandle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!mHandle) {
    const char* error = ::dlerror();
    mFailure = error ? error : soname;
  }
}

void* TOptionalLibrary::EntryPoint(const char* name) {
  if (!mHandle) {
    return nullptr;
  }
  ::dlerror();
  void* entry = ::dlsym(mHandle, name);
  // A later failed look-up leaves the first text in place.
  if (!entry && mFailure.empty()) {
    const char* error = ::dlerror();
    mFailure = error ? error : name;
  }
  return entry;
}
