#pragma once

// TTimerDispatcher: the GUI timers of one plug-in instance (a per-instance singleton and an
// application event listener). Views, dialogs and tools register a handler, an object with one
// of its member functions, to run every so many milliseconds or every so many frames; the
// dispatcher runs the due handlers on the GUI thread whenever a frame begins
// (TBeginOfNewFrameEvent: both kinds) or the GUI is idle (TGuiIdleEvent: millisecond timers
// only). So timers run only as often as frames and idle events come, never while the GUI is
// busy, and not while the current document holds back the commands of its thread role.
//
//   TTimerDispatcher::Instance()->AddTimer(TTimerHandler(this, &TMyView::OnBlink), 500);
//   ...
//   TTimerDispatcher::Instance()->RemoveTimer(TTimerHandler(this, &TMyView::OnBlink));
//
// A handler runs at most once per dispatch; a millisecond timer keeps its phase (the time past
// its interval carries over, unless it is two intervals late). Timers may be added and removed
// at any time, also by a running handler: nobody is skipped or run twice, and a timer added
// during a dispatch runs in the same one when due. Handlers hold no reference on their
// objects: an object removes its timers before it dies. GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/events/ApplicationEventListener.h"
#include "base/globals/Singleton.h"
#include "base/system/Clock.h"

#include <cstdint>
#include <cstring>
#include <deque>

// An object and one of its member functions without arguments; two handlers are the same when
// they name the same object and member function.
class TTimerHandler {
public:
  template <class T>
  TTimerHandler(T* object, void (T::*member)()) : mObject(static_cast<void*>(object)), mInvoker(&Invoke<T>) {
    static_assert(sizeof(member) <= sizeof(mMember), "a member function pointer fits the handler");
    std::memcpy(mMember, &member, sizeof(member));
  }

  void operator()() const { mInvoker(mObject, mMember); }
  bool operator==(const TTimerHandler& other) const {
    return mObject == other.mObject && std::memcmp(mMember, other.mMember, sizeof(mMember)) == 0;
  }

private:
  template <class T>
  static void Invoke(void* object, const unsigned char* memberBytes) {
    void (T::*member)();
    std::memcpy(&member, memberBytes, sizeof(member));
    (static_cast<T*>(object)->*member)();
  }

  void* mObject;
  void (*mInvoker)(void* object, const unsigned char* memberBytes);
  alignas(void*) unsigned char mMember[2 * sizeof(void*)] = {};
};

class TTimerDispatcher : public TSingleton<TTimerDispatcher>, public TApplicationEventListener {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotTimerDispatcher;

  TTimerDispatcher();
  ~TTimerDispatcher() override;

  bool HasTimer(const TTimerHandler& handler) const;
  // Nothing when the handler is registered already, whatever its kind and interval.
  void AddTimer(const TTimerHandler& handler, int32_t intervalMilliseconds);
  void AddFrameTimer(const TTimerHandler& handler, int32_t frames);
  // Removes the first registration of the handler; nothing when there is none.
  void RemoveTimer(const TTimerHandler& handler);

  // ---- TApplicationEventListener
  int32_t EventMask() const override;
  // The dispatch; never consumes the event.
  int32_t HandleEvent(TApplicationEvent* event) override;

  // Tests: the time counted for a registered handler since it last ran (-1 for none).
  float Accumulator(const TTimerHandler& handler) const;

private:
  enum TKind : int32_t {
    kFrames = 0,
    kMilliseconds = 1,
  };
  struct TEntry {
    TKind mKind;
    TTimerHandler mHandler;
    float mAccumulator;
    int32_t mInterval;
  };

  void Add(TKind kind, const TTimerHandler& handler, int32_t interval);

  TStopwatch mStopwatch;
  std::deque<TEntry> mTimers;
  bool mRemoved = false;
  int32_t mDispatchIndex = -1;
};
