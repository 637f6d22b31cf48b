#pragma once

// TSystemGlobals: the per-instance state of the system services: window handles, the status,
// message-box and frame-step handlers, suppression counts, and the callback lists that the
// file, power and exit services keep.

#include "base/globals/Singleton.h"
#include "base/files/Directory.h"
#include "base/files/FolderChanges.h"
#include "base/text/String.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// A native window (an X11 window id); 0 when none.
using TNativeWindowHandle = uintptr_t;

// Status severities: 0 information, 1 warning, 2 error.
using TStatusHandler = void (*)(void* context, const TString& text, int severity);
// Shows a message box and writes the pressed button's text. Kind 2 error, 1 warning,
// 0 information or question.
using TMessageBoxHandler =
    std::function<void(TString& resultText, int kind, const TString& text, const TString& caption,
                       const std::vector<TString>& buttonTexts, const TString& icon)>;
// Shows a message box without a modal loop and answers true, `done` then getting the pressed
// button's text (empty for a box closed without one) later on the GUI thread; false when it
// cannot show the box so, and nothing is shown.
using TMessageBoxAsyncHandler =
    std::function<bool(int kind, const TString& text, const TString& caption, const std::vector<TString>& buttonTexts,
                       std::function<void(const TString& resultText)> done)>;
using TExitCallback = void (*)();
using TPowerStateListener = void (*)(int state);

// One step of the application's frame loop, and the shortest time between two steps asked for
// from outside the loop (hosted plug-ins that hold the GUI thread ask for them).
struct TFrameStepHandler {
  void (*mStep)(void* context) = nullptr;
  float (*mMinimumIntervalMilliseconds)(void* context) = nullptr;
  void* mContext = nullptr;
};

struct TFolderChangeListener {
  TFolderChangeFunction mFunction = nullptr;
  void* mContext = nullptr;
  uintptr_t mTag = 0;
  uintptr_t mSpare = 0;
};

void DefaultStatusHandler(void* context, const TString& text, int severity);

class TSystemGlobals : public TSingleton<TSystemGlobals> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSystemGlobals;

  // Owner of the clipboard, the graph port and new windows while no main window is set.
  TNativeWindowHandle mFallbackWindow = 0;
  // Set by the plug-in shell.
  TNativeWindowHandle mMainWindow = 0;

  // Set through SetStatusHandler (StatusMessages.h), which keeps the pair consistent for
  // status messages that arrive from other threads.
  TStatusHandler mStatusHandler = &DefaultStatusHandler;
  void* mStatusHandlerContext = nullptr;
  TMessageBoxHandler mMessageBoxHandler;
  TMessageBoxAsyncHandler mMessageBoxAsyncHandler;

  // Raised and lowered on the GUI thread by the suppression scopes (MessageBoxes.h), read by
  // status messages on any thread.
  std::atomic<int32_t> mInfoSuppressionCount{0};
  std::atomic<int32_t> mBoxSuppressionCount{0};

  // Set through SetFrameStepHandler (SystemCallbacks.h) while the application runs.
  TFrameStepHandler mFrameStepHandler;

  std::vector<TExitCallback> mExitCallbacks;
  std::vector<TPowerStateListener> mPowerStateListeners;
  std::vector<TFolderChangeListener> mFolderChangeListeners;
  // Folders whose changes (and those of everything inside them) are not announced.
  std::vector<TDirectory> mIgnoredFolders;

  // The instance's temporary folder (empty until it is made).
  TString mTemporaryFolderPath;
};
