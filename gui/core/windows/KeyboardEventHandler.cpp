/*
 * Keeps a table of which keys the window's events reported as down and uses it for two jobs:
 * passing keys to the main frame, and repeating held keys from a poll at the start of each frame.
 * Two stopwatches time the repeat delay and the repeat period. HandleKey restarts both for a real
 * key event but not for a repeat, so posted repeats don't hold back the next ones. Stuck keys are
 * released through that same HandleKey path.
 */
#include "gui/core/windows/KeyboardEventHandler.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/MainFrameView.h"

namespace {
constexpr float kKeyboardHandlerRepeatDelayMilliseconds = 250.0f;
constexpr int kKeyboardHandlerMismatchFrames = 60;

bool KeyboardHandlerIsModifierCode(int32_t code) { return TKeyboardKey(code, 0).IsModifierKey(); }
}  // namespace

TKeyboardEventHandler::TKeyboardEventHandler(TMainFrameView* frame, TWindow* window, const TMainFrameHolder* holder)
    : mFrame(frame), mWindow(window), mHolder(holder) {
  // In the table 0 means held and 1 released, so a zeroed table would read as all keys down.
  mKeys.fill(1);
}

int32_t TKeyboardEventHandler::EventMask() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TApplicationEvent::kApplicationEvents;
}

int32_t TKeyboardEventHandler::HandleEvent(TApplicationEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView* frame = mFrame.Get();
  if (frame && frame->FrameWindow() && dynamic_cast<TBeginOfNewFrameEvent*>(event)) {
    PollHeldKeys();
  } else if (frame && dynamic_cast<TKeyboardLanguageChangedEvent*>(event)) {
    frame->Invalidate();
  }
  return 1;
}

void TKeyboardEventHandler::RecordKeyState(const TKeyboardKey& key, int released) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int32_t code = key.KeyCode();
  if (code >= 0 && code < kKeyboardStateKeyCount) {
    mKeys[size_t(code)] = released ? 1 : 0;
  }
}

bool TKeyboardEventHandler::IsKeyHeld(int32_t keyCode) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return keyCode >= 0 && keyCode < kKeyboardStateKeyCount && mKeys[size_t(keyCode)] == 0;
}

bool TKeyboardEventHandler::HandleKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TMainFrameView> frame = mFrame.Get();
  if (!frame) {
    return false;
  }
  const TManeuverScope maneuver(mHolder->HeldDocumentRoot());
  if (!repeat) {
    mSinceKeyEvent.Restart();
    mSinceRepeat.Restart();
    mRepeating = false;
  }
  if (key.IsModifierKey() && !repeat) {
    frame->PropagateState(key.Modifiers());
  }
  // The copy carries the character too, which the repeats and releases made in PollHeldKeys don't
  // set.
  const TKeyboardKey copy(key.KeyCode(), key.Modifiers(), key.Character());
  return frame->HandleRawKey(copy, released, repeat);
}

void TKeyboardEventHandler::OnWindowActivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ReadKeyboardState(mKeys);
  // A key already down on activation waits out the full delay before it repeats.
  mSinceKeyEvent.Restart();
}

void TKeyboardEventHandler::OnWindowDeactivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int32_t modifiers = ModifiersOfKeyTable(mKeys);
  if (modifiers != 0) {
    if (TMainFrameView* frame = mFrame.Get()) {
      frame->PropagateState(modifiers);
    }
  }
}

void TKeyboardEventHandler::PollHeldKeys() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mWindow->HasKeyboardFocus() || !mWindow->UsesRawKeys()) {
    mRepeating = false;
    return;
  }
  const std::vector<int32_t> held = HeldKeysOfKeyTable(mKeys);
  // Restarting the clocks while nothing is down keeps idle time from counting towards the delay.
  if (held.empty()) {
    mSinceKeyEvent.Restart();
    mSinceRepeat.Restart();
    mRepeating = false;
    return;
  }
  if (mSinceKeyEvent.ElapsedMilliseconds() > kKeyboardHandlerRepeatDelayMilliseconds) {
    mRepeating = true;
  }
  if (mRepeating || ModifiersOfKeyTable(mKeys) != CurrentModifiers()) {
    TKeyTable device{};
    ReadKeyboardState(device);
    if (device != mKeys) {
      if (++mMismatchFrames >= kKeyboardHandlerMismatchFrames) {
        mMismatchFrames = 0;
        // HandleKey runs view code that may change mKeys, so the loop compares a copy. Each key is
        // marked released before its modifiers are computed: a stuck Control goes out as a release
        // whose modifiers no longer include Control.
        const TKeyTable stale = mKeys;
        for (int32_t code = 0; code < kKeyboardStateKeyCount; ++code) {
          if (stale[size_t(code)] == 0 && device[size_t(code)] != 0) {
            mKeys[size_t(code)] = 1;
            HandleKey(TKeyboardKey(code, ModifiersOfKeyTable(mKeys)), 1, 0);
          }
        }
        // This also takes over keys that the device reports down and the table doesn't; no press
        // is sent for them.
        mKeys = device;
        return;
      }
    } else {
      mMismatchFrames = 0;
    }
  }
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  const float rate = float(prefs ? prefs->mKeyboardRepeatRate.Value() : 40);
  // With the fallback of 40, a repeat needs more than 40 ms since the last one.
  if (!mRepeating || mSinceRepeat.ElapsedMilliseconds() <= rate) {
    return;
  }
  mSinceRepeat.Restart();
  if (TDocumentRoot* root = mHolder->HeldDocumentRoot(); root && !root->IsManeuverOpen()) {
    root->BeginManeuver(mWindow);
  }
  TApplicationEventQueue* queue = TApplicationEventQueue::Instance();
  if (!queue) {
    return;
  }
  const int32_t modifiers = ModifiersOfKeyTable(mKeys);
  // Modifier keys don't repeat themselves, but their bits go along with the other keys. The
  // release is posted before the press, so the pair ends with the key down.
  for (int32_t code : HeldKeysOfKeyTable(mKeys)) {
    if (KeyboardHandlerIsModifierCode(code)) {
      continue;
    }
    queue->PostEvent(new TKeyboardEvent(TKeyboardKey(code, modifiers), 1, true, mWindow));
    queue->PostEvent(new TKeyboardEvent(TKeyboardKey(code, modifiers), 0, true, mWindow));
  }
}
