#pragma once

// TWinKeyboardHandler: the buffered keyboard reader of one plug-in instance. It keeps the
// program's windows that take keys, finds which of them holds the keyboard focus, binds the
// keyboard device to it and, at every frame and GUI idle event, turns the device's buffered
// key records into keyboard events for that window. A window whose focused view edits text
// takes the window-message route instead (KeyMessages.h); the reader keeps a flag per window.
//
// The device (TKeyboardDevice) is the window system's: on X11 a ring of 48 key records that
// the X event translation fills from the key presses and releases the server delivers to the
// program's registered windows, stamped with the server time, and the immediate state of the
// keys. The reader therefore sees keys only while a window of the program has the focus: no
// grab, no reading of keys meant for other programs. Binding in foreground mode empties the
// ring, so keys pressed while no window of the program had the focus are never replayed;
// "background" only moves the activation time (records stamped earlier make no events).
//
//   handler->AddWindow({window, handle, false});
//   handler->Poll();                              // sends the events of the buffered keys
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/events/ApplicationEventListener.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/system/Clock.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

class TWindow;

// One key change as the device buffers it.
struct TKeyRecord {
  int32_t mScanCode = 0;
  // Bit 7 set: the key went down.
  uint8_t mState = 0;
  // Milliseconds of the device's clock.
  uint32_t mTime = 0;
};

// What the window system offers of the keyboard. Handles are the window system's window ids.
class TKeyboardDevice {
public:
  virtual ~TKeyboardDevice() = default;
  // The clock of the records, in milliseconds.
  virtual uint32_t Now() const = 0;
  // The window holding the keyboard focus, and the active window; 0 for none.
  virtual uint32_t FocusHandle() const = 0;
  virtual uint32_t ForegroundHandle() const = 0;
  // The window takes input (no modal loop of the program blocks it) and is shown.
  virtual bool IsHandleEnabledAndVisible(uint32_t handle) const = 0;
  // Child windows inside other programs' windows and windows of the plug-in server are bound
  // in background mode.
  virtual bool BindsInBackground(uint32_t handle) const = 0;
  // Binds the device to the window; false when the window system refuses.
  virtual bool Bind(uint32_t handle, bool background) { return true; }
  // The immediate state of all keys, one byte per scan code, bit 7 set while down; false when
  // it cannot be read.
  virtual bool ReadState(uint8_t state[256]) = 0;
};

// Null uninstalls. Process-wide; the device must outlive its installation.
void InstallKeyboardDevice(TKeyboardDevice* device);
TKeyboardDevice* InstalledKeyboardDevice();

class TWinKeyboardHandler : public TApplicationEventListener, public TSingleton<TWinKeyboardHandler> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKeyboardHandler;
  static constexpr int kBufferedRecords = 48;

  struct TWindowEntry {
    TWeakPtr<TWindow> mWindow;
    uint32_t mFocusHandle = 0;
    bool mUsesWindowMessages = false;

    // The same entry: the same focus handle and window.
    bool IsSameEntry(const TWindowEntry& other) const {
      return mFocusHandle == other.mFocusHandle && mWindow.Get() == other.mWindow.Get();
    }
  };

  TWinKeyboardHandler();

  int32_t EventMask() const override;
  // Polls at each frame and GUI idle event; an application activation moves the activation
  // time. Passes every event on.
  int32_t HandleEvent(TApplicationEvent* event) override;

  void AddWindow(const TWindowEntry& entry);
  // Nothing when the entry was never added.
  void RemoveWindow(const TWindowEntry& entry);
  std::optional<TWindowEntry> FocusWindow() const;
  bool UsesWindowMessages(const TWindowEntry& entry) const;
  void SetUsesWindowMessages(const TWindowEntry& entry, bool usesWindowMessages);
  bool Acquire(const TWindowEntry& entry, bool background);
  // The immediate state of all keys; all up while no window of the program has the focus.
  void ReadDeviceState(uint8_t state[256]);
  void Poll();
  static int32_t ModifiersFromDeviceState(const uint8_t state[256]);

  // A key record for one of the program's windows (the X event translation gives it); records
  // for windows that are not registered are dropped. A full ring drops its oldest record.
  void AddRecord(uint32_t handle, const TKeyRecord& record);
  int BufferedRecordCount() const { return mRingCount; }

  bool IsAcquired() const { return mAcquired; }
  int32_t Mode() const { return mMode; }
  uint32_t BoundHandle() const { return mBoundHandle; }
  uint32_t ActivationTime() const { return mActivationTime; }

private:
  bool IsRegisteredHandle(uint32_t handle) const;
  void FlushRing();
  // Up to the records the ring holds, at most kBufferedRecords, taken out in order.
  int TakeRecords(TKeyRecord* records);
  void ReadStateIntoBoth();
  void LogThrottled(TStopwatch& stopwatch, float periodMilliseconds, const char* text);
  void SendKey(const TWindowEntry& focus, int32_t scanCode, int32_t keyCode, int32_t modifiers, bool up);

  std::array<uint8_t, 256> mCurrentState{};
  std::array<uint8_t, 256> mPreviousState{};
  TKeyRecord mLastRecord;
  std::deque<TWindowEntry> mWindows;
  bool mCooperativeLevelSet = false;
  bool mAcquired = false;
  int32_t mMode = 0;
  uint32_t mBoundHandle = 0;
  bool mFullscreenAtBinding = false;
  uint32_t mActivationTime = 0;
  int32_t mModifierMismatches = 0;
  TStopwatch mLogStopwatch;
  TStopwatch mStateLogStopwatch;
  std::array<TKeyRecord, kBufferedRecords> mRing{};
  int mRingStart = 0;
  int mRingCount = 0;
};
