#include "base/core/ReferenceCountable.h"

void TReferenceCountable::ReleaseLastReference() {
  // Nobody holds a reference any more: a plain store marks the release as begun.
  mReferenceCount.store(-1, std::memory_order_release);
  if (!MayBeDeletedNow()) {
    return;
  }
  if (DeleteInGuiThread() && PostDeletionToGuiRole(this)) {
    return;
  }
  delete this;
}

// PostDeletionToGuiRole lives with the command queues (base/threads/ThreadCommunicator.cpp).
