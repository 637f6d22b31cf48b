#pragma once

// TApplicationEventQueueImpl: the event queue of a plug-in instance.
//
// Dispatch runs over the listener list by position, re-reading its length at every step, so
// that the list may change under a running dispatch: a listener added meanwhile gets the event
// being delivered, and a removal at or before a running position moves that position back by
// one, so that no listener is skipped. Sends may nest (a handler sending another event); every
// running dispatch keeps its own position, and a removal corrects all of them.
//
// A listener that died is skipped (its weak pointer reads null); one that is being destroyed is
// still called, but not held. A TOutOfMemoryException from a handler ends that dispatch and is
// shown as an error status message; other exceptions pass through, with the queue consistent.
//
// FlushEvents delivers the events that were posted when it began; events posted while it runs
// wait for the next flush rather than being lost. Without listeners the posted events are
// dropped undelivered.

#include "app/events/ApplicationEventQueue.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"

#include <cstdint>
#include <deque>
#include <vector>

class TApplicationEventQueueImpl : public TApplicationEventQueue {
public:
  TApplicationEventQueueImpl();
  ~TApplicationEventQueueImpl() override;

  void PostEvent(TApplicationEvent* event) override;
  void SendEvent(TApplicationEvent* event) override;
  void FlushEvents() override;
  void AddListener(TApplicationEventListener* listener) override;
  void RemoveListener(TApplicationEventListener* listener) override;

  // The listener slots, dead ones included, and the posted events (for tests and diagnostics).
  int ListenerCount() const { return static_cast<int>(mListeners.size()); }
  int PostedEventCount() const { return static_cast<int>(mPostedEvents.size()); }
  // The position of the innermost running dispatch; -1 when none runs.
  int32_t DispatchPosition() const { return mDispatchPositions.empty() ? -1 : mDispatchPositions.back(); }

private:
  // One entry per running SendEvent, the innermost last.
  std::vector<int32_t> mDispatchPositions;
  std::deque<TWeakPtr<TApplicationEventListener>> mListeners;
  std::deque<TPtr<TApplicationEvent>> mPostedEvents;
};
