#include "app/application/FrameStep.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "base/core/Ptr.h"

namespace {

void FrameStepSend(TApplicationEvent* event) {
  const TPtr<TApplicationEvent> held(event);
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->SendEvent(event);
  }
}

}  // namespace

void BeginFrameStep() {
  FrameStepSend(new TBeginOfNewFrameEvent());
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->FlushEvents();
  }
}

void EndFrameStep() { FrameStepSend(new TEndOfFrameEvent()); }
