#include "base/core/ReferenceCountable.h"

void TReferenceCountable::ReleaseLastReference() {
  // Nobody holds a reference any more: a plain store marks the release as begun.
  mReferenceCount.store(-1, std::memory_order_release);
  if (DeleteInGuiThread() && PostLastReleaseToGuiRole(this)) {
    return;
  }
  FinishLastRelease();
}

void TReferenceCountable::FinishLastRelease() {
  if (!MayBeDeletedNow()) {
    return;
  }
  if (DeleteInGuiThread() && PostDeletionToGuiRole(this)) {
    return;
  }
  delete this;
}

// PostDeletionToGuiRole and PostLastReleaseToGuiRole live with the command queues
// (base/threads/ThreadCommunicator.cpp).
