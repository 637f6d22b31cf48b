#pragma once

// The entry points of the outside pattern library "motivix", which compiles and runs phrase
// scripts for the instrument voices. The library is loaded at run time (the voices' loader);
// what stays here, from the library's load to its unload, are the function pointers of its 17
// entries and two lists built by the load initialisers: per entry name, in registration order,
// a resolver (given the loaded library, it stores the address of the export of that name in the
// entry's pointer, or throws std::runtime_error "failed to resolve motivix function: '<name>'."
// when the library lacks it) and an unloader (it sets the pointer back to null).
//
// Threads: the lists are built at load and emptied at unload, before and after every other
// use. The pointers are atomic: the loader writes them on its thread while the audio thread
// may read them.

#include <atomic>

enum EMotivixEntry : int {
  kMotivixInitialize,
  kMotivixFinalize,
  kMotivixDropErrorString,
  kMotivixDropParameterSet,
  kMotivixNewPatternFromFile,
  kMotivixNewPatternFromString,
  kMotivixNewPatternInstance,
  kMotivixDropPattern,
  kMotivixPatternParameters,
  kMotivixSetPatternParameterValue,
  kMotivixPatternSamplesPerStep,
  kMotivixPatternStepCount,
  kMotivixSetPatternTimeBase,
  kMotivixSetPatternTriggerEvent,
  kMotivixRunPattern,
  kMotivixRunPatternUntilTime,
  kMotivixAdvancePatternUntilTime,
  kMotivixEntryCount
};

// "initialize", "finalize", "drop_error_string", ... ; null for a value out of range.
const char* MotivixEntryName(int entry);

// The entry's address in the loaded library; null while the library is not loaded.
void* MotivixFunction(int entry);
template <class TFunction>
TFunction MotivixFunctionAs(int entry) {
  return reinterpret_cast<TFunction>(MotivixFunction(entry));
}

// Appends the resolver and the unloader of one entry, whose address goes to *functionPointer.
void RegisterMotivixEntry(const char* name, std::atomic<void*>* functionPointer);
// The load initialiser: the 17 entries, in the order of EMotivixEntry.
void RegisterMotivixEntries();
// The unload initialiser: runs the unloaders and empties both lists.
void ClearMotivixEntries();

int MotivixResolverCount();
// Every resolver, in registration order, with the loaded library's handle (dlopen).
void RunMotivixResolvers(void* library);
// Every unloader, in registration order.
void RunMotivixUnloaders();
