#pragma once

// TModulationEnvelopeTemplates: the default envelopes of one envelope-based modulation kind,
// shared by every device of the kind in the process. The first living device builds them and
// the last one releases them; the count of living devices, the building and the release share
// one mutex, because devices are built and destroyed on the GUI and the file roles. Between
// the first Acquire and the last Release the envelopes are only read.

#include "base/core/Ptr.h"
#include "model/devices/Envelope.h"

#include <functional>
#include <mutex>
#include <vector>

class TModulationEnvelopeTemplates {
public:
  using TBuilder = std::function<std::vector<TPtr<TEnvelope>>()>;

  explicit TModulationEnvelopeTemplates(TBuilder builder) : mBuilder(std::move(builder)) {}

  // One more living device; the first builds the templates.
  void Acquire() {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mLivingDevices++ == 0) {
      mTemplates = mBuilder();
      ++mBuildCount;
    }
  }
  // One device fewer; the last releases the templates.
  void Release() {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (--mLivingDevices == 0) {
      mTemplates.clear();
    }
  }
  // Valid while the caller holds an Acquire; null for an index without a template.
  const TEnvelope* Template(int index) const {
    return index >= 0 && index < static_cast<int>(mTemplates.size()) ? mTemplates[static_cast<std::size_t>(index)].Get()
                                                                    : nullptr;
  }
  // How often the templates were built since the process started.
  int BuildCount() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mBuildCount;
  }

private:
  TBuilder mBuilder;
  mutable std::mutex mMutex;
  int mLivingDevices = 0;
  int mBuildCount = 0;
  std::vector<TPtr<TEnvelope>> mTemplates;
};
