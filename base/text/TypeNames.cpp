#include "base/text/TypeNames.h"

#include <cxxabi.h>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex gCacheLock;

using TTypeNameCache = std::unordered_map<const char*, TString>;

// Keyed by the type's unique name; the names live as long as the program. Made on first use
// and deleted only by ForgetTypeNames: the unload calls that after the destructors of statics
// made after load may have run, so the cache is not one of them.
TTypeNameCache* gCache = nullptr;

TTypeNameCache& Cache() {
  if (!gCache) {
    gCache = new TTypeNameCache();
  }
  return *gCache;
}

TString ReadableName(const char* mangledName) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
  TString name(status == 0 && demangled ? demangled : mangledName, TString::kEncodingUtf8);
  std::free(demangled);
  name.RemoveAll(TString(u"class "));
  name.RemoveAll(TString(u"struct "));
  name.RemoveAll(TString(u"enum "));
  return name;
}

}  // namespace

TString CppTypeNameOf(const std::type_info& type) {
  const std::lock_guard<std::mutex> lock(gCacheLock);
  auto& cache = Cache();
  const auto hit = cache.find(type.name());
  if (hit != cache.end()) {
    return hit->second;
  }
  return cache.emplace(type.name(), ReadableName(type.name())).first->second;
}

void ForgetTypeNames() {
  const std::lock_guard<std::mutex> lock(gCacheLock);
  delete gCache;
  gCache = nullptr;
}
