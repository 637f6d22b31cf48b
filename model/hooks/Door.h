#pragma once

// TDoor<T>: how a part of the editor reaches one service of its instance that may come and go
// without knowing where the service lives: the engine (missing while it is set up), the audio
// and MIDI device managers (which may go first at shut-down), the live note input. Open()
// answers the service as it is at that moment, null while there is none; the holder keeps the
// door, never what it opened, past the call. A closed door (made empty) opens to nothing, so a
// view shown on its own, as in a test, acts as without the service.
//
//   if (TEngineTiming* engine = mTiming.Open()) {
//     rate = engine->SampleRate();
//   }
//
// The layer that wires the instance makes the doors that open its services (the shell,
// shell/editor/EditorDoors.h); a test hands in a door to its fake with To. A door is two
// words, copied freely; Open runs on any thread the service itself allows.

template <class T>
class TDoor {
public:
  // Answers the service the door leads to, from the context the door was made with.
  using TOpen = T* (*)(const void* context);

  constexpr TDoor() = default;
  constexpr explicit TDoor(TOpen open, const void* context = nullptr) : mOpen(open), mContext(context) {}

  // A door that always opens to the object, which outlives everyone handed the door.
  static TDoor To(T* object) { return TDoor(&OpenObject, object); }

  T* Open() const { return mOpen ? mOpen(mContext) : nullptr; }

private:
  static T* OpenObject(const void* object) { return static_cast<T*>(const_cast<void*>(object)); }

  TOpen mOpen = nullptr;
  const void* mContext = nullptr;
};
