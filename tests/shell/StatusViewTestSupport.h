#pragma once

// What the status bar's tests share: a clock the tests advance (every stopwatch made while it is
// installed reads it), an application that starts without preferences (so that messages of
// other threads are posted), a message-box handler that records caption and text, and a status
// bar in a main frame of its own.

#include "app/application/Application.h"
#include "base/desktop/MessageBoxes.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "gui/core/MainFrameView.h"
#include "shell/editor/LumboStatusView.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Milliseconds that pass only when a test says so.
class TStatusViewTestClock {
public:
  TStatusViewTestClock() { SetStopwatchClock(&kClock); }
  ~TStatusViewTestClock() { SetStopwatchClock(nullptr); }
  TStatusViewTestClock(const TStatusViewTestClock&) = delete;
  TStatusViewTestClock& operator=(const TStatusViewTestClock&) = delete;

  static void Advance(int milliseconds) { sMilliseconds += milliseconds; }

private:
  static bool Frequency(int64_t* frequency) {
    *frequency = 1000;
    return true;
  }
  static int64_t Counter() { return sMilliseconds.load(); }
  static uint32_t Ticks() { return uint32_t(sMilliseconds.load()); }

  static inline std::atomic<int64_t> sMilliseconds{1000};
  static constexpr TStopwatchClock kClock{&Frequency, &Counter, &Ticks};
};

// An application that runs without loading preferences.
class TStatusViewTestApplication : public TApplication {
public:
  void LoadPreferences() override {}
};

struct TStatusViewBox {
  int mKind;
  std::u16string mText;
  std::u16string mCaption;
  bool operator==(const TStatusViewBox&) const = default;
};

// Records the boxes shown while it is installed.
class TStatusViewBoxRecorder {
public:
  TStatusViewBoxRecorder() {
    SetMessageBoxHandler([this](TString& result, int kind, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      const std::lock_guard<std::mutex> lock(mLock);
      mBoxes.push_back({kind, text.Chars(), caption.Chars()});
      result = TString(u"OK");
    });
  }
  ~TStatusViewBoxRecorder() { SetMessageBoxHandler(nullptr); }
  TStatusViewBoxRecorder(const TStatusViewBoxRecorder&) = delete;
  TStatusViewBoxRecorder& operator=(const TStatusViewBoxRecorder&) = delete;

  std::vector<TStatusViewBox> Take() {
    const std::lock_guard<std::mutex> lock(mLock);
    std::vector<TStatusViewBox> taken;
    taken.swap(mBoxes);
    return taken;
  }

private:
  std::mutex mLock;
  std::vector<TStatusViewBox> mBoxes;
};

// A main frame holding a status bar of the size at (0, 0); an empty size leaves it unlaid out.
struct TStatusViewTestBar {
  TStatusViewTestBar(int width, int height) : mFrame(new TMainFrameView()), mView(new TLumboStatusView()) {
    mFrame->SetSize(width > 0 ? width : 1, height > 0 ? height : 1);
    mFrame->InsertChild(mView.Get(), 0);
    mView->SetSize(width, height);
  }
  ~TStatusViewTestBar() {
    if (mView && mFrame) {
      mFrame->RemoveChild(mView.Get());
    }
  }
  TStatusViewTestBar(const TStatusViewTestBar&) = delete;
  TStatusViewTestBar& operator=(const TStatusViewTestBar&) = delete;

  // Drops the bar (and with it the view, unless something else holds it).
  void Destroy() {
    mFrame->RemoveChild(mView.Get());
    mView = nullptr;
  }
  // The toolkit's update pass.
  void Update() { mFrame->RefreshLinkedValues(); }

  TPtr<TMainFrameView> mFrame;
  TPtr<TLumboStatusView> mView;
};
