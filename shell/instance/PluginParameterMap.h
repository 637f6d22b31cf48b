#pragma once

// TPluginParameterMap: what a host shell knows of the document's host parameters, keyed by
// each parameter's observable: the parameter's index, whether the host is setting its value
// right now (its change is then not reported back), and whether an edit was begun for it in
// the current batch of the instance's own changes. Both host shells use it the same way:
//
//   mParameters.RebuildIfNeeded(*mpDocument);                  // GUI role
//   mParameters.SetValueFromHost(*mpDocument, index, value);   // any host thread
//   if (TPluginParameterMap::TEntry* entry = mParameters.Reportable(sender, code, loading, open)) ...
//
// Threads: the rebuild runs on the GUI role holding the map's spin lock; a host's value, which
// may come on any thread (the audio thread too), only tries the lock, and while a rebuild holds
// it the value is set without the entry's guard (no report can follow: reports come from the
// GUI role only). Everything else is GUI role.

#include "base/core/WeakPtr.h"
#include "base/threads/SpinLock.h"
#include "document/Observable.h"
#include "shell/instance/AudioPluginShell.h"

#include <cstdint>
#include <unordered_map>

class TPluginParameterMap {
public:
  struct TEntry {
    TWeakPtr<TObservable> mObservable;
    int32_t mIndex = 0;
    bool mHostSetsValue = false;
    bool mEditBegun = false;
  };

  // The notifier attached to every parameter's observable (delivered directly).
  explicit TPluginParameterMap(const TObservable::TBoundNotifier& notifier) : mNotifier(notifier) {}
  TPluginParameterMap(const TPluginParameterMap&) = delete;
  TPluginParameterMap& operator=(const TPluginParameterMap&) = delete;

  // Rebuilds when the map's size differs from the parameter count or some parameter's
  // observable is missing from it.
  void RebuildIfNeeded(TAudioPluginShell::TDocument& document);
  // Detaches from the parameters and attaches again, holding the lock.
  void Rebuild(TAudioPluginShell::TDocument& document);
  // Detaches from the observables still alive and empties the map, holding the lock.
  void Detach();

  // The host's value for a parameter (clamping is the caller's), under the entry's guard.
  void SetValueFromHost(TAudioPluginShell::TDocument& document, int index, float value);

  // The entry whose change the host must hear of: a change (code 3) on the GUI role while no
  // state is loading and a batch is open, of a parameter in the map that the host is not
  // setting itself; else null.
  TEntry* Reportable(const TObservable* sender, int code, bool loadingState, bool batchOpen);

  // Calls end(index) for every entry whose edit was begun, clearing its flag.
  template <class TEnd>
  void EndEdits(TEnd&& end) {
    for (auto& [key, entry] : mEntries) {
      if (entry.mEditBegun) {
        entry.mEditBegun = false;
        end(entry.mIndex);
      }
    }
  }

  int Size() const { return static_cast<int>(mEntries.size()); }

private:
  void DetachHoldingLock();

  TObservable::TBoundNotifier mNotifier;
  std::unordered_map<const TObservable*, TEntry> mEntries;
  TSpinLock mLock;
};
