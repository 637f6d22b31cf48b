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

// Until the command queues exist there is no GUI role to hand deletions to.
bool PostDeletionToGuiRole(TReferenceCountable*) { return false; }
