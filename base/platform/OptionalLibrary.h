#pragma once

// TOptionalLibrary: a system library that one feature needs, opened when the feature is first
// used rather than named among the libraries the loader maps with the plug-in. A host loads the
// plug-in at every scan, and each library named there is mapped, relocated and initialised at
// every one of those loads, with everything it needs itself, while most sessions never use the
// feature.
//
// The library is opened locally (its symbols never serve a host's lookups, nor the other way
// round) and stays mapped for the rest of the process once opened: a library of this kind may
// fill tables once per process, held only by its own statics, and is not made to start over.
// The entry points are looked up in the opened library and what it needs, so that a
// same-named symbol of another loaded library (a host's own copy of another version) is never
// taken.

#include <string>
#include <type_traits>

class TOptionalLibrary {
public:
  // Opens the library of the soname ("libname.so.N"); IsOpen() tells whether that worked.
  explicit TOptionalLibrary(const char* soname);
  TOptionalLibrary(const TOptionalLibrary&) = delete;
  TOptionalLibrary& operator=(const TOptionalLibrary&) = delete;

  bool IsOpen() const { return mHandle != nullptr; }

  // The named entry point into `entry`; false (and null) when the library is not open or does
  // not export it.
  template <typename TFunction>
  bool LookUp(TFunction& entry, const char* name) {
    entry = reinterpret_cast<TFunction>(EntryPoint(name));
    return entry != nullptr;
  }

  // Why the open or the first failed look-up failed (the dynamic loader's text); empty while
  // nothing failed.
  const std::string& Failure() const { return mFailure; }

private:
  void* EntryPoint(const char* name);

  void* mHandle = nullptr;
  std::string mFailure;
};

// An entry point looked up in an optional library as a function of the same parameters;
// without it (the library is missing), the function answers what the library's would for
// nothing done: null, zero, false.
template <typename TResult, typename... TParameters>
auto OptionalEntry(TResult (*entry)(TParameters...)) {
  return [entry](TParameters... arguments) -> TResult {
    if (!entry) {
      if constexpr (std::is_void_v<TResult>) {
        return;
      } else {
        return TResult{};
      }
    }
    return entry(arguments...);
  };
}

// The same with the answer given for a missing library (an error code where 0 means success).
template <typename TResult, typename... TParameters>
auto OptionalEntry(TResult (*entry)(TParameters...), TResult missing) {
  return [entry, missing](TParameters... arguments) -> TResult { return entry ? entry(arguments...) : missing; };
}

// Forwarders that stand in for a library's entry points, so that the code calling them is the
// same as with the library linked. The source lists the entry points as
// X(result, name, parameters, arguments), with the parameters and the arguments in
// parentheses; it defines, in an unnamed namespace of its own, the function OptionalEntries()
// (LUMBO_OPTIONAL_ENTRIES) answering a structure with a member per entry point (LUMBO_OPTIONAL_ENTRY_POINT) looked up
// by its constructor (LUMBO_OPTIONAL_LOOK_UP_IN, or LUMBO_OPTIONAL_LOOK_UP, which takes the
// TOptionalLibrary named `library` in its scope), and defines the functions themselves inside extern "C" with
// LUMBO_OPTIONAL_FORWARDER. The library's header declares each function, so a forwarder that
// does not match its declaration does not compile.
// LUMBO_OPTIONAL_ENTRIES(type) defines OptionalEntries() for the structure `type`, built by the
// first call from any thread (later calls wait for the first).
#define LUMBO_OPTIONAL_ENTRIES(type)       \
  const type& OptionalEntries() {          \
    static const type entries;             \
    return entries;                        \
  }
#define LUMBO_OPTIONAL_ENTRY_POINT(result, name, parameters, arguments) decltype(&::name) name = nullptr;
#define LUMBO_OPTIONAL_LOOK_UP(result, name, parameters, arguments) library.LookUp(name, #name);
// Looks up the entry points of a list in the library `member`.
#define LUMBO_OPTIONAL_LOOK_UP_IN(member, functions) \
  {                                                  \
    TOptionalLibrary& library = member;              \
    functions(LUMBO_OPTIONAL_LOOK_UP)                \
  }
#define LUMBO_OPTIONAL_FORWARDER(result, name, parameters, arguments) \
  result name parameters { return OptionalEntry(OptionalEntries().name) arguments; }
