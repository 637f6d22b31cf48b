/*
 * Turns the key records of the installed device into keyboard events for the focused window, and
 * answers the key state queries from the same device. AddRecord fills a ring; a new frame or GUI
 * idle runs Poll, which binds the device to the focus window through Acquire, empties the ring and
 * looks for records that change a key. mCurrentState follows the records and mPreviousState shows
 * what changed. Without an installed device there is no focus window and no event.
 */
#include "app/windows/WinKeyboardHandler.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "app/windows/KeyboardState.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"

#include <cstdio>

namespace {

TKeyboardDevice* gWinKeyboardDevice = nullptr;

constexpr uint8_t kWinKeyboardDown = 0x80;

// The key state's queries read the device through the instance's reader; all up without one.
void WinKeyboardHandlerDeviceState(uint8_t state[256]) {
  if (TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance()) {
    handler->ReadDeviceState(state);
  }
}

}  // namespace

void InstallKeyboardDevice(TKeyboardDevice* device) { gWinKeyboardDevice = device; }
TKeyboardDevice* InstalledKeyboardDevice() { return gWinKeyboardDevice; }

TWinKeyboardHandler::TWinKeyboardHandler() {
  BuildScanCodeTables();
  // Keys built "with the modifiers held now" read them from this reader's device state.
  SetCurrentModifierStateSource(&CurrentModifiers);
  SetKeyboardDeviceStateReader(&WinKeyboardHandlerDeviceState);
  mActivationTime = gWinKeyboardDevice ? gWinKeyboardDevice->Now() : 0;
}

int32_t TWinKeyboardHandler::EventMask() const { return TApplicationEvent::kApplicationEvents; }

// Activation only moves mActivationTime: Poll then takes records stamped earlier into the key
// state without sending them, so keys typed before the activation reach no window.
int32_t TWinKeyboardHandler::HandleEvent(TApplicationEvent* event) {
  if (dynamic_cast<TBeginOfNewFrameEvent*>(event) || dynamic_cast<TGuiIdleEvent*>(event)) {
    Poll();
  } else if (dynamic_cast<TAppActivatedEvent*>(event)) {
    mActivationTime = gWinKeyboardDevice ? gWinKeyboardDevice->Now() : 0;
  }
  return 1;
}

void TWinKeyboardHandler::AddWindow(const TWindowEntry& entry) { mWindows.push_back(entry); }

void TWinKeyboardHandler::RemoveWindow(const TWindowEntry& entry) {
  for (auto it = mWindows.begin(); it != mWindows.end(); ++it) {
    if (it->IsSameEntry(entry)) {
      mWindows.erase(it);
      return;
    }
  }
}

// The focus handle is tried before the foreground handle, and for one handle the entry added last
// wins because the search runs backwards. The result is a copy, so it outlives changes to
// mWindows.
std::optional<TWinKeyboardHandler::TWindowEntry> TWinKeyboardHandler::FocusWindow() const {
  if (!gWinKeyboardDevice) {
    return std::nullopt;
  }
  for (const uint32_t handle : {gWinKeyboardDevice->FocusHandle(), gWinKeyboardDevice->ForegroundHandle()}) {
    if (handle == 0) {
      continue;
    }
    for (auto it = mWindows.rbegin(); it != mWindows.rend(); ++it) {
      if (it->mFocusHandle == handle && gWinKeyboardDevice->IsHandleEnabledAndVisible(handle)) {
        return *it;
      }
    }
  }
  return std::nullopt;
}

// Looks the flag up in the registered entry, since the caller's copy may predate a
// SetUsesWindowMessages.
bool TWinKeyboardHandler::UsesWindowMessages(const TWindowEntry& entry) const {
  for (const TWindowEntry& registered : mWindows) {
    if (registered.IsSameEntry(entry)) {
      return registered.mUsesWindowMessages;
    }
  }
  return false;
}

bool TWinKeyboardHandler::IsRegisteredHandle(uint32_t handle) const {
  for (const TWindowEntry& registered : mWindows) {
    if (registered.mFocusHandle == handle) {
      return true;
    }
  }
  return false;
}

// Only a written line restarts the stopwatch; texts that come before the period is over are
// dropped.
void TWinKeyboardHandler::LogThrottled(TStopwatch& stopwatch, float periodMilliseconds, const char* text) {
  if (stopwatch.ElapsedMilliseconds() > periodMilliseconds) {
    stopwatch.Restart();
    WriteLogEntry(TString(u"KeyEventHandler"), TString(text));
  }
}

// A binding that already fits in handle, full-screen state and mode is kept, so Poll can call this
// each time. On failure mBoundHandle and mMode keep their former values while mAcquired stays
// false, which makes the next call try again.
bool TWinKeyboardHandler::Acquire(const TWindowEntry& entry, bool background) {
  TKeyboardDevice* device = gWinKeyboardDevice;
  if (!device) {
    return false;
  }
  const bool forced = entry.mFocusHandle != 0 && device->BindsInBackground(entry.mFocusHandle);
  const int32_t mode = forced || background ? 1 : 0;
  const bool fullscreen = IsFullscreenOverrideSet();
  const bool unchanged = entry.mFocusHandle == mBoundHandle && fullscreen == mFullscreenAtBinding && mode == mMode;
  if (mCooperativeLevelSet && mAcquired && unchanged) {
    return true;
  }
  // Without a window there is nothing to bind to: the plug-in has no main window of its own.
  const uint32_t handle = entry.mFocusHandle;
  if (handle == 0) {
    return false;
  }
  mAcquired = false;
  const char* modeName = mode == 1 ? "background" : "foreground";
  mCooperativeLevelSet = true;
  mAcquired = device->Bind(handle, mode == 1);
  if (!mAcquired) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Acquire in %s mode failed with error 0x%X (not critical as long as the error does not persist)",
                  modeName, 0x80004005u);
    LogThrottled(mLogStopwatch, 5000.0f, text);
    return false;
  }
  // Coming from a background binding, or renewing one for a foreground request, input starts
  // afresh: records stamped before now send nothing.
  if (mMode == 1 && (mode == 0 || !background)) {
    mActivationTime = device->Now();
  }
  mFullscreenAtBinding = fullscreen;
  mBoundHandle = handle;
  mMode = mode;
  // The fields above must be set first: ReadStateIntoBoth comes back through ReadDeviceState,
  // which then finds the binding in place and reads at once instead of calling Acquire again.
  if (mode == 0) {
    FlushRing();
    ReadStateIntoBoth();
    mLastRecord = TKeyRecord();
  }
  return true;
}

// With both states equal, a key held at this moment sends no key-down later, but its release still
// counts as a change.
void TWinKeyboardHandler::ReadStateIntoBoth() {
  ReadDeviceState(mCurrentState.data());
  mPreviousState = mCurrentState;
}

void TWinKeyboardHandler::ReadDeviceState(uint8_t state[256]) {
  // The state stays all zero when no registered window has the focus, so every key counts as up.
  std::fill(state, state + 256, uint8_t{0});
  const std::optional<TWindowEntry> focus = FocusWindow();
  if (!focus) {
    return;
  }
  TKeyboardDevice* device = gWinKeyboardDevice;
  bool read = false;
  if (mCooperativeLevelSet && mAcquired && focus->mFocusHandle == mBoundHandle) {
    read = device->ReadState(state);
  } else if (Acquire(*focus, true)) {
    // Asking for the background gives mode 1, which skips the part of Acquire that itself reads
    // the state through this method. The next foreground request from Poll may find another mode
    // and bind again.
    read = device->ReadState(state);
  } else {
    std::copy(mCurrentState.begin(), mCurrentState.end(), state);
    return;
  }
  if (!read) {
    std::copy(mCurrentState.begin(), mCurrentState.end(), state);
    LogThrottled(mStateLogStopwatch, 1000.0f, "Get device state failed with error 0x80004005");
  }
  // The device's state already is the system's: there is no second source of the modifier
  // and lock keys to lay over it.
}

void TWinKeyboardHandler::SetUsesWindowMessages(const TWindowEntry& entry, bool usesWindowMessages) {
  TWindowEntry* registered = nullptr;
  for (TWindowEntry& candidate : mWindows) {
    if (candidate.IsSameEntry(entry)) {
      registered = &candidate;
      break;
    }
  }
  if (!registered) {
    return;
  }
  if (!usesWindowMessages) {
    // Back to the reader: what was typed meanwhile went through the messages; its records
    // only bring the state up to date.
    mActivationTime = gWinKeyboardDevice ? gWinKeyboardDevice->Now() : 0;
    const std::optional<TWindowEntry> focus = FocusWindow();
    if (focus && Acquire(*focus, false)) {
      TKeyRecord records[kBufferedRecords];
      // If Acquire has just bound in the foreground, the ring is empty and the state it read
      // stands. Otherwise the last record of each key decides.
      const int count = TakeRecords(records);
      for (int index = 0; index < count; ++index) {
        const int32_t scan = records[index].mScanCode;
        if (scan >= 0 && scan < 256) {
          mCurrentState[static_cast<size_t>(scan)] = records[index].mState;
          mPreviousState[static_cast<size_t>(scan)] = records[index].mState;
        }
      }
    } else {
      ReadStateIntoBoth();
    }
  }
  // Switching to messages needs no catching up: Poll goes on taking the records and sends none of
  // them while the flag is set.
  registered->mUsesWindowMessages = usesWindowMessages;
}

// Unlike CurrentModifiers, this still reports Control with right Alt held: left Control and right
// Alt give 6 here and 4 there while the right side counts.
int32_t TWinKeyboardHandler::ModifiersFromDeviceState(const uint8_t state[256]) {
  const bool rightToo = !RightSideModifiersAreMappable();
  int32_t modifiers = 0;
  if (state[kScanLShift] || (rightToo && state[kScanRShift])) modifiers |= TKeyboardKey::kShiftModifier;
  if (state[kScanLMenu] || (rightToo && state[kScanRMenu])) modifiers |= TKeyboardKey::kAltModifier;
  if (state[kScanLControl] || (rightToo && state[kScanRControl])) modifiers |= TKeyboardKey::kControlModifier;
  return modifiers;
}

void TWinKeyboardHandler::AddRecord(uint32_t handle, const TKeyRecord& record) {
  if (handle == 0 || !IsRegisteredHandle(handle)) {
    return;
  }
  // A full ring loses its oldest record: with start 0 the start moves to 1 and the new record
  // takes slot 0.
  if (mRingCount == kBufferedRecords) {
    mRingStart = (mRingStart + 1) % kBufferedRecords;
    --mRingCount;
  }
  mRing[static_cast<size_t>((mRingStart + mRingCount) % kBufferedRecords)] = record;
  ++mRingCount;
}

void TWinKeyboardHandler::FlushRing() {
  mRingStart = 0;
  mRingCount = 0;
}

// The array must have room for kBufferedRecords entries, the most the ring holds; they come out
// oldest first.
int TWinKeyboardHandler::TakeRecords(TKeyRecord* records) {
  const int count = mRingCount;
  for (int index = 0; index < count; ++index) {
    records[index] = mRing[static_cast<size_t>((mRingStart + index) % kBufferedRecords)];
  }
  FlushRing();
  return count;
}

void TWinKeyboardHandler::SendKey(const TWindowEntry& focus, int32_t scanCode, int32_t keyCode, int32_t modifiers,
                                  bool up) {
  TApplicationEventQueue* queue = TApplicationEventQueue::Instance();
  if (!queue) {
    return;
  }
  queue->SendEvent(new TKeyboardEvent(TKeyboardKey(keyCode, modifiers, 0), up ? 1 : 0, false, focus.mWindow.Get()));
}

void TWinKeyboardHandler::Poll() {
  // A modifier recorded as held, such as a Shift whose release never arrived, is corrected by
  // rereading the state once the device has disagreed for 120 polls in a row. One agreeing poll
  // starts the count again.
  const int32_t deviceModifiers = ModifiersFromDeviceState(mCurrentState.data());
  if (deviceModifiers != 0 && deviceModifiers != CurrentModifiers()) {
    if (++mModifierMismatches >= 120) {
      mModifierMismatches = 0;
      ReadStateIntoBoth();
    }
  } else {
    mModifierMismatches = 0;
  }

  const std::optional<TWindowEntry> focus = FocusWindow();
  if (!focus || !Acquire(*focus, false)) {
    ReadStateIntoBoth();
    return;
  }
  TKeyRecord records[kBufferedRecords];
  const int count = TakeRecords(records);
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  const bool capsLockWorkaround = prefs && prefs->mCapsLockKeyWorkaround.Value();
  const bool usesWindowMessages = UsesWindowMessages(*focus);
  for (int index = 0; index < count; ++index) {
    const TKeyRecord& record = records[index];
    const int32_t scan = record.mScanCode;
    if (scan < 0 || scan > 255) {
      continue;
    }
    const uint8_t state = record.mState;
    mCurrentState[static_cast<size_t>(scan)] = state;
    // A held key's repeated presses bring the same state again and end here.
    if (state == mPreviousState[static_cast<size_t>(scan)]) {
      continue;
    }
    mPreviousState[static_cast<size_t>(scan)] = state;
    // Record times wrap like the server's clock: compare by difference.
    if (static_cast<int32_t>(record.mTime - mActivationTime) < 0 || usesWindowMessages) {
      // Both states are already updated, so a key pressed before the activation or during message
      // input is not reported as new afterwards. Time 0x10 counts as later than 0xFFFFFFF0, as the
      // 32-bit difference is 0x20.
      mLastRecord = record;
      continue;
    }
    const int32_t keyCode = KeyCodeForScanCode(scan);
    const bool up = (state & kWinKeyboardDown) == 0;
    // No key event goes out while a Windows key is held, not even for that key's own press, as its
    // state is stored above.
    if (mCurrentState[kScanLWin] || mCurrentState[kScanRWin]) {
      continue;
    }
    if (keyCode == -1) {
      if (!up) {
        char text[64];
        std::snprintf(text, sizeof text, "Unknown DirectInput key pressed. ScanCode:'0x%X'", static_cast<unsigned>(scan));
        WriteLogEntry(TString(u"KeyEventHandler"), TString(text));
      }
      continue;
    }
    // The state already includes this record: the press of left Shift carries the Shift bit, its
    // release with no other Shift held does not.
    const int32_t modifiers = ModifiersFromDeviceState(mCurrentState.data());
    // X11 sends no fake left Control before AltGr, so there is nothing to take back here.
    const TRawKeyContextScope context({scan, keyCode, modifiers});
    // With the workaround each change of a lock key counts as a full stroke, a key-down followed
    // by a key-up, whichever of the two it was.
    if ((scan == kScanCapital || scan == kScanNumLock) && capsLockWorkaround) {
      SendKey(*focus, scan, keyCode, modifiers, false);
      SendKey(*focus, scan, keyCode, modifiers, true);
    } else {
      SendKey(*focus, scan, keyCode, modifiers, up);
    }
    mLastRecord = record;
  }
}
