#include "app/events/ApplicationEventListener.h"

#include "app/events/ApplicationEventQueue.h"
#include "base/globals/GlobalStorage.h"

TApplicationEventListener::TApplicationEventListener() {
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->AddListener(this);
  }
}

TApplicationEventListener::~TApplicationEventListener() {
  // The last reference may drop while another instance is current; the listener belongs to the
  // queue of the instance that made it, which may already be gone during instance shut-down.
  const TGlobalStorageScope ownInstance(GlobalStorageIndex());
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->RemoveListener(this);
  }
}
