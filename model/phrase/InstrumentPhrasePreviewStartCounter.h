#pragma once

// TInstrumentPhrasePreviewStartCounter: how many phrase previews the phrase editor asked to
// start that the Audio role has not run yet (or dropped), so that the phrase page shows a
// preview that is about to start. One per phrase editor, so a preview of one plug-in instance
// never shows on another's page. Any thread.

#include "base/core/ReferenceCountable.h"

#include <atomic>

class TInstrumentPhrasePreviewStartCounter : public TReferenceCountable {
public:
  bool DeleteInGuiThread() const override { return false; }
  int Pending() const { return mPending.load(std::memory_order_acquire); }
  void Increment() { mPending.fetch_add(1, std::memory_order_acq_rel); }
  void Decrement() { mPending.fetch_sub(1, std::memory_order_acq_rel); }

private:
  std::atomic<int> mPending{0};
};
