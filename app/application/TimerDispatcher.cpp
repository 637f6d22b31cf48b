#include "app/application/TimerDispatcher.h"

#include "app/application/Application.h"
#include "app/events/ApplicationEvents.h"
#include "document/DocumentRoot.h"

#include <algorithm>
#include <cmath>

TTimerDispatcher::TTimerDispatcher() = default;

TTimerDispatcher::~TTimerDispatcher() { mTimers.clear(); }

bool TTimerDispatcher::HasTimer(const TTimerHandler& handler) const {
  return std::any_of(mTimers.begin(), mTimers.end(), [&handler](const TEntry& entry) { return entry.mHandler == handler; });
}

void TTimerDispatcher::AddTimer(const TTimerHandler& handler, int32_t intervalMilliseconds) {
  Add(kMilliseconds, handler, intervalMilliseconds);
}

void TTimerDispatcher::AddFrameTimer(const TTimerHandler& handler, int32_t frames) { Add(kFrames, handler, frames); }

void TTimerDispatcher::Add(TKind kind, const TTimerHandler& handler, int32_t interval) {
  if (HasTimer(handler)) {
    return;
  }
  mTimers.push_back(TEntry{kind, handler, 0.0f, interval});
}

void TTimerDispatcher::RemoveTimer(const TTimerHandler& handler) {
  const auto found =
      std::find_if(mTimers.begin(), mTimers.end(), [&handler](const TEntry& entry) { return entry.mHandler == handler; });
  if (found == mTimers.end()) {
    return;
  }
  const int32_t index = static_cast<int32_t>(found - mTimers.begin());
  if (mDispatchIndex != -1) {
    if (index == mDispatchIndex) {
      mRemoved = true;
      --mDispatchIndex;
    } else if (index < mDispatchIndex) {
      --mDispatchIndex;
    }
  }
  mTimers.erase(found);
}

int32_t TTimerDispatcher::EventMask() const { return TApplicationEvent::kApplicationEvents; }

int32_t TTimerDispatcher::HandleEvent(TApplicationEvent* event) {
  const bool frame = dynamic_cast<TBeginOfNewFrameEvent*>(event) != nullptr;
  if (!frame && !dynamic_cast<TGuiIdleEvent*>(event)) {
    return 1;
  }
  if (const TApplication* application = GetApplication()) {
    if (const TDocumentRoot* document = application->Document(); document && document->IsQueueFlushHeld()) {
      return 1;
    }
  }
  const float elapsed = mStopwatch.ElapsedMilliseconds();
  mStopwatch.Restart();

  const int32_t savedIndex = mDispatchIndex;
  const bool savedRemoved = mRemoved;
  // Keeps the dispatcher alive when a handler lets its instance go.
  const TPtr<TTimerDispatcher> keepAlive(this);
  for (mDispatchIndex = 0; mDispatchIndex < static_cast<int32_t>(mTimers.size()); ++mDispatchIndex) {
    TEntry& entry = mTimers[static_cast<std::size_t>(mDispatchIndex)];
    const float interval = static_cast<float>(entry.mInterval);
    if (entry.mKind == kMilliseconds) {
      entry.mAccumulator += elapsed;
      if (entry.mAccumulator >= interval) {
        mRemoved = false;
        const TTimerHandler handler = entry.mHandler;
        handler();
        if (!mRemoved) {
          // The entry may have moved: another timer before it was removed.
          TEntry& ran = mTimers[static_cast<std::size_t>(mDispatchIndex)];
          ran.mAccumulator = ran.mAccumulator >= 2.0f * interval ? 0.0f : std::fmod(ran.mAccumulator - interval, interval);
        }
      }
    } else if (frame) {
      entry.mAccumulator += 1.0f;
      if (entry.mAccumulator >= interval) {
        mRemoved = false;
        const TTimerHandler handler = entry.mHandler;
        handler();
        if (!mRemoved) {
          mTimers[static_cast<std::size_t>(mDispatchIndex)].mAccumulator = 0.0f;
        }
      }
    }
  }
  mDispatchIndex = savedIndex;
  mRemoved = savedRemoved;
  return 1;
}

float TTimerDispatcher::Accumulator(const TTimerHandler& handler) const {
  for (const TEntry& entry : mTimers) {
    if (entry.mHandler == handler) {
      return entry.mAccumulator;
    }
  }
  return -1.0f;
}
