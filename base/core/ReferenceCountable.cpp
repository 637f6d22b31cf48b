#include "base/core/ReferenceCountable.h"

void TReferenceCountable::ReleaseLastReference() {
  mReferenceCount.exchange(-1, std::memory_order_acq_rel);
  if (!MayBeDeletedNow()) {
    return;
  }
  if (DeleteInGuiThread() && PostDeletionToGuiRole(this)) {
    return;
  }
  delete this;
}

// PostDeletionToGuiRole lives with the command queues (base/threads/ThreadCommunicator.cpp).
