/*
 * Two ends of the keyboard path under test. Tests set the fake device's public fields or call its
 * key methods, which change the device state and hand timed records to the current
 * TWinKeyboardHandler, if there is one. Whatever keyboard events come out at the far end reach the
 * recorder, which keeps the text, window and raw scan code of each event at the same index in
 * three lists.
 */
#pragma once

// A keyboard without a window system for the keyboard tests: a fake device whose focus, clock
// and key state the test sets, and a listener that writes every keyboard event as a line
// ("down 11 mods 1", "up 0 'a'").

#include "app/events/ApplicationEventListener.h"
#include "app/keyboard/KeyCodes.h"
#include "app/windows/InputEvents.h"
#include "app/windows/WinKeyboardHandler.h"

#include <array>
#include <set>
#include <string>
#include <vector>

class TFakeKeyboardDevice : public TKeyboardDevice {
public:
  // The device installs itself for as long as it lives and its destructor leaves none installed,
  // so two of these must not overlap: the first to die would uninstall the other.
  TFakeKeyboardDevice() { InstallKeyboardDevice(this); }
  ~TFakeKeyboardDevice() override { InstallKeyboardDevice(nullptr); }

  uint32_t Now() const override { return mNow; }
  uint32_t FocusHandle() const override { return mFocus; }
  uint32_t ForegroundHandle() const override { return mForeground; }
  bool IsHandleEnabledAndVisible(uint32_t handle) const override { return !mDisabled.count(handle); }
  bool BindsInBackground(uint32_t handle) const override { return mBackground.count(handle) != 0; }
  bool Bind(uint32_t handle, bool background) override {
    // Failed attempts count as well, so the counter shows how often binding was tried.
    ++mBinds;
    return !mBindFails;
  }
  bool ReadState(uint8_t state[256]) override {
    std::copy(mState.begin(), mState.end(), state);
    return true;
  }

  // A key change: the device state follows and the reader gets a record for the window.
  void Key(uint32_t handle, int32_t scanCode, bool down) {
    mState[static_cast<size_t>(scanCode)] = down ? 0x80 : 0;
    if (TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance()) {
      handler->AddRecord(handle, {scanCode, static_cast<uint8_t>(down ? 0x80 : 0), mNow});
    }
    // The step gives each record its own time: a tap at 1000 stamps the press 1000 and the release
    // 1001, and leaves the clock at 1002.
    ++mNow;
  }
  void Tap(uint32_t handle, int32_t scanCode) {
    Key(handle, scanCode, true);
    Key(handle, scanCode, false);
  }

  uint32_t mNow = 1000;
  uint32_t mFocus = 0;
  uint32_t mForeground = 0;
  std::set<uint32_t> mDisabled;
  std::set<uint32_t> mBackground;
  bool mBindFails = false;
  int mBinds = 0;
  std::array<uint8_t, 256> mState{};
};

class TKeyEventRecorder : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return TApplicationEvent::kKeyboardEvents; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (event->Category() != TApplicationEvent::kKeyboardEvents) {
      return 1;
    }
    const TKeyboardEvent& key = static_cast<const TKeyboardEvent&>(*event);
    std::string line = std::string(key.mKeyUp ? "up " : "down ") + std::to_string(key.mKey.KeyCode());
    if (key.mKey.Modifiers()) {
      line += " mods " + std::to_string(key.mKey.Modifiers());
    }
    if (key.mKey.Character()) {
      line += std::string(" '") + static_cast<char>(key.mKey.Character()) + "'";
    }
    if (key.mRepeat) {
      line += " repeat";
    }
    mLines.push_back(line);
    mWindows.push_back(key.mWindow.Get());
    // The context has to be read while the event is being handled, since it is set only around the
    // sending; -1 means there was none.
    mRawScanCodes.push_back(TRawKeyContext::Current().mScanCode);
    return 1;
  }
  std::vector<std::string> Take() {
    // All three lists empty together to keep their indexes matched, so look at windows and scan
    // codes before calling this.
    mWindows.clear();
    mRawScanCodes.clear();
    return std::exchange(mLines, {});
  }

  std::vector<std::string> mLines;
  std::vector<TWindow*> mWindows;
  std::vector<int32_t> mRawScanCodes;
};
