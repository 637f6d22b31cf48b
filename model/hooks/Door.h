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
// shell/editor/EditorDoors.h), each from a function that answers its service. A door is one
// pointer, copied freely; Open runs on any thread the service itself allows.

template <class T>
class TDoor {
public:
  // Answers the service the door leads to.
  using TOpen = T* (*)();

  constexpr TDoor() = default;
  constexpr explicit TDoor(TOpen open) : mOpen(open) {}

  T* Open() const { return mOpen ? mOpen() : nullptr; }

private:
  TOpen mOpen = nullptr;
};
