// The frame loop of TApplication: one frame per call of ProcessFrame, from the plug-in host's
// idle handler, on the GUI thread.

#include "app/application/Application.h"

#include "app/application/FrameStep.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/MessagePump.h"
#include "app/windows/Window.h"
#include "base/desktop/StatusMessages.h"
#include "base/system/OperatingSystem.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/TimerResolutionRequest.h"

namespace {

// Frames per second without frame-rate pacing.
constexpr float kUnpacedFrameRate = 200.0f;
// The waits of a frame that has nothing to show, and of the pacing step.
constexpr int kHiddenFrameWaitMilliseconds = 5;
constexpr int kPacingWaitMilliseconds = 1;
constexpr int kPacingTimerResolutionMilliseconds = 5;
// Idle work comes every this many calls while nothing is shown, every this many counts in a
// drawn frame (two per frame), and at the latest when the pacing step finds the count this high.
constexpr int32_t kHiddenIdleInterval = 4;
constexpr int32_t kShownIdleInterval = 10;
constexpr int32_t kOverdueIdleCount = 12;
// Pacing sends idle work while at least this much of the frame remains.
constexpr float kIdleSpareMilliseconds = 5.0f;
constexpr float kFrameRateMeasuringMilliseconds = 500.0f;

}  // namespace

float TApplication::FramePeriodMilliseconds(const TGraphPortPrefs* prefs) {
  float rate = kUnpacedFrameRate;
  if (prefs && prefs->mApplyFrameRate.Value()) {
    // A stored rate of 0 would make the period endless and the frame never end.
    const int maximum = prefs->mMaxFrameRate.Value();
    rate = maximum >= 1 ? static_cast<float>(maximum) : kUnpacedFrameRate;
  }
  return 1.0f / (rate / 1000.0f);
}

float TApplication::OutsideFrameStepIntervalMilliseconds(const TGraphPortPrefs* prefs) {
  return prefs && prefs->mApplyFrameRate.Value() ? FramePeriodMilliseconds(prefs) : 10.0f;
}

bool TApplication::ProcessFrame() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (BusyCount() != 0) {
    return true;
  }
  const TCriticalSection::TScopedLock frame(mFrameLock);
  try {
    return RunFrame();
  } catch (const TOutOfMemoryException& exception) {
    ShowStatusMessage(exception.Message(), 2);
    return true;
  }
}

bool TApplication::RunFrame() {
  const TStopwatch pumping;
  for (;;) {
    const EPendingMessage step = TakeNextMessage();
    if (step == EPendingMessage::kQuit) {
      return false;
    }
    if (step == EPendingMessage::kNone || pumping.ElapsedMilliseconds() > kPendingMessagePumpMilliseconds) {
      break;
    }
  }
  if (IsQuitRequested()) {
    return false;
  }

  if (!AnythingVisible()) {
    // The editor is closed or minimised: commands and idle work go on, nothing is drawn.
    RunGuiCommands();
    if (++mIdleCounter >= kHiddenIdleInterval) {
      mIdleCounter = 0;
      SendGuiIdle();
    }
    WaitForEvent(mWakeUpEvent, kHiddenFrameWaitMilliseconds);
    return true;
  }

  RunFrameStep(
      mMainWindow.Get(), [this] { WaitForNextFrame(); }, [] {});
  if (++mIdleCounter >= kShownIdleInterval) {
    mIdleCounter = 0;
    SendGuiIdle();
  }
  MeasureFrameRate();
  return true;
}

void TApplication::WaitForNextFrame() {
  const float period = FramePeriodMilliseconds(TGraphPortPrefs::Instance());
  const auto remaining = [&] { return period - mFrameStopwatch.ElapsedMilliseconds(); };
  bool ranCommands = false;
  do {
    if (!ranCommands || remaining() >= 1.0f) {
      RunGuiCommands();
      ranCommands = true;
    }
    if (remaining() >= kIdleSpareMilliseconds || mIdleCounter >= kOverdueIdleCount) {
      mIdleCounter = 0;
      SendGuiIdle();
    }
    if (remaining() >= 1.0f) {
      const TTimerResolutionRequest resolution(kPacingTimerResolutionMilliseconds);
      if (WaitForInputOrPaint(kPacingWaitMilliseconds)) {
        break;  // input or paint: the frame goes on at once
      }
    }
  } while (remaining() >= 1.0f);
  ++mIdleCounter;
  mFrameStopwatch.Restart();
}

bool TApplication::AnythingVisible() const {
  if (!mMainWindow) {
    return false;
  }
  if (mMainWindow->IsVisible()) {
    return true;
  }
  for (const TPtr<TWindow>& child : mMainWindow->Children()) {
    if (child->IsVisible()) {
      return true;
    }
  }
  return false;
}

void TApplication::RunGuiCommands() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
}

void TApplication::SendGuiIdle() {
  SendApplicationEvent(new TGuiIdleEvent());
  OnIdle();
}

void TApplication::MeasureFrameRate() {
  ++mFrameCounter;
  const float elapsed = mFrameRateStopwatch.ElapsedMilliseconds();
  if (elapsed > kFrameRateMeasuringMilliseconds) {
    if (TGraphPort* port = TGraphPort::Instance()) {
      port->SetMeasuredFrameRate(static_cast<float>(mFrameCounter) * 1000.0f / elapsed);
    }
    mFrameCounter = 0;
    mFrameRateStopwatch.Restart();
  }
}
