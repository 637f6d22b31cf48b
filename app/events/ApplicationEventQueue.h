#pragma once

// TApplicationEventQueue: the per-instance queue through which application events reach the
// listeners (ApplicationEventListener.h), with its one implementation
// TApplicationEventQueueImpl (ApplicationEventQueueImpl.h). Events are either sent, delivered
// at once on the calling thread, or posted, kept until the next FlushEvents (once per drawn
// frame). A sent event therefore overtakes events posted before it.
//
//   queue->SendEvent(new TBeginOfNewFrameEvent());   // every listener now, in their order
//   queue->PostEvent(new TAppActivatedEvent());      // kept
//   queue->FlushEvents();                            // delivered now
//
// GUI thread only; the queue has no lock.

#include "app/events/AppGlobalStorageSlots.h"
#include "base/globals/GlobalStorageSlots.h"
#include "base/globals/Singleton.h"

class TApplicationEvent;
class TApplicationEventListener;

class TApplicationEventQueue : public TSingleton<TApplicationEventQueue> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotApplicationEventQueue;

  ~TApplicationEventQueue() override = default;

  // Takes a reference and keeps the event for the next flush.
  virtual void PostEvent(TApplicationEvent* event) = 0;
  // Delivers the event to the listeners in their order until one consumes it. Holds a
  // reference meanwhile: an event given with none dies on return.
  virtual void SendEvent(TApplicationEvent* event) = 0;
  // Sends the posted events in posting order and forgets them.
  virtual void FlushEvents() = 0;
  // Called by the listeners' own constructor and destructor.
  virtual void AddListener(TApplicationEventListener* listener) = 0;
  virtual void RemoveListener(TApplicationEventListener* listener) = 0;
};
