#pragma once

// The library's load-time set-up, in one fixed order: the library's constructor function runs
// RunLoadInitialisers when a host loads it and its destructor function runs
// RunUnloadInitialisers, which undoes the steps in reverse order. Test and benchmark programs,
// which link the layers statically, call the same two functions from their main.
//
// The table (LoadInitialisers.cpp) is the one place that fixes the order: the library's
// attachment, the emergency reserve, the hardware thread count, the default global storage,
// the floating-point state, the fast-sine tables, the motivix entry lists, the MTS-ESP client,
// the DSP lookup tables and last the crash handlers with the crash-handling flag. The motivix lists, the MTS-ESP
// client and the DSP tables belong to higher layers and come in through the hooks below. The unload first closes the
// child-process layer's cleanup job, which kills the children still tied to it, and then runs
// the rest in reverse. Most of the program's globals need
// no step of their own: C++ builds empty strings, containers and locks before the constructor
// function runs and destroys them after the destructor function.

// What higher layers put into the table: the library's constructor function fills them in;
// programs that link only some layers leave out what they do not have. The hooks given to the
// load are kept, so that the unload undoes exactly the steps that ran.
struct TLoadHooks {
  // The outside libraries of the instrument voices (the player layer): the motivix entry
  // lists and the MTS-ESP client, and their release at unload.
  void (*mRegisterMotivixEntries)() = nullptr;
  void (*mClearMotivixEntries)() = nullptr;
  void (*mSetUpMtsEspClient)() = nullptr;
  void (*mReleaseMtsEspClient)() = nullptr;
  // Frees the DSP primitives' lookup tables at unload (the dsp layer). They are built by the
  // first player engine, for its rate, not at load: a host's scan never reads them.
  void (*mReleaseDspLookupTables)() = nullptr;
};

void RunLoadInitialisers(const TLoadHooks& hooks = {});
void RunUnloadInitialisers();
