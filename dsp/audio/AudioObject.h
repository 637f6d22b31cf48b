#pragma once

// TAudioObject: the base of every object on the audio side of an instance (the engine, songs,
// tracks, instruments, voices, device processors and their companions).
//
// It is an observer bound to the Audio role, so every notification that reaches it from a
// document runs on the audio thread (or is posted there), and it keeps the registry through
// which its audio-side copies of document values (TAudioValue<T>, AudioValue.h) are refreshed
// when their observables change. Audio objects are counted; the last release on any thread but
// the GUI thread hands the deletion to the GUI role, so the audio thread never frees one.
//
// Their memory comes from the framework allocator: the heap, then for requests under 1 MiB the
// emergency reserve, and only then TOutOfMemoryException.

#include "document/Observer.h"
#include "document/containers/FrameworkContainers.h"

#include <cstddef>

class TAudioValueBase;
class TObservable;

class TAudioObject : public TObserver {
public:
  TAudioObject();
  // The registry goes, not the values it points to: they are members of the object itself.
  ~TAudioObject() override;

  bool DeleteInGuiThread() const override { return true; }

  // Called by TAudioValueBase's constructor. The first value registered for an observable keeps
  // the entry: false, and nothing changes, when the observable has one already. Allocates.
  bool RegisterAudioValue(TObservable* observable, TAudioValueBase* value);
  // The notifier of every audio value: code 3 (changed) refreshes the observable's registered
  // value; every other code, and an observable without a value, does nothing. Runs in the
  // Audio role (or on the attaching thread for the code 0 of the attachment). Allocates nothing.
  void OnAudioValueChanged(TObservable* observable, int code);

  // 0 bytes give null; otherwise AllocateMemory's rule (heap, reserve below 1 MiB, else
  // TOutOfMemoryException).
  static void* operator new(std::size_t byteCount);
  static void operator delete(void* memory, std::size_t byteCount) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

private:
  TFrameworkHashMap<TObservable*, TAudioValueBase*> mAudioValues;
};
