#pragma once

// The toolkit's headless test harness: a main frame without a window to build trees under, a
// software surface to paint into and read back, a mouse driver that hands codes and modifiers
// to the frame as the window's routing does, and a fake clock behind every stopwatch (tests
// advance it, never sleep), and a window over the fake native window that shows a frame (after
// StartWindowing). The fixture forgets the instance's capture and drag state and the
// cursor shape after each test.
//
//   TPtr<TMainFrameView> frame = MakeFrame(200, 100);
//   TPtr<TRecordingView> view = AddRecordingView(*frame, {10, 10, 50, 20});
//   TMouseDriver mouse(*frame);
//   mouse.Press(20, 15);  AdvanceClock(300);  mouse.Move(200, 90);  mouse.Release(200, 90);

#include "app/application/TimerDispatcher.h"
#include "app/events/ApplicationEvents.h"
#include "app/windows/Cursor.h"
#include "base/system/Clock.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/app/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The clock every stopwatch reads while a GuiToolkitTest runs: milliseconds set by the test.
struct TFakeStopwatchClock {
  static inline int64_t sMilliseconds = 0;
  static bool QueryFrequency(int64_t* frequency) {
    *frequency = 1000;
    return true;
  }
  static int64_t ReadCounter() { return sMilliseconds; }
  static uint32_t ReadTickCount() { return uint32_t(sMilliseconds); }
  static inline const TStopwatchClock kClock{&QueryFrequency, &ReadCounter, &ReadTickCount};
};

// The time passes on the fake clock, then a frame begins: the GUI timers that are due run.
inline void TickGuiTimers(int milliseconds) {
  TFakeStopwatchClock::sMilliseconds += milliseconds;
  TBeginOfNewFrameEvent event;
  TTimerDispatcher::Instance()->HandleEvent(&event);
}

// The shipped skin's pictures (Icons/ and Logos/, as the installation ships them) into the
// skin of the resource folder: views draw with the icons users see.
inline void CopyShippedSkinPictures(const std::string& resources) {
  for (const char* folder : {"Icons", "Logos"}) {
    const std::filesystem::path source = std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/" + folder;
    if (!std::filesystem::is_directory(source)) {
      continue;
    }
    const std::filesystem::path target = resources + "Skin/" + folder;
    std::filesystem::create_directories(target);
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(source)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".bmp" || extension == ".png")) {
        std::filesystem::copy_file(entry.path(), target / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
  }
}

// The shipped arrow icons that every scroll bar loads, into the skin of the resource folder.
inline void CopyShippedScrollBarArrows(const std::string& resources) {
  const std::filesystem::path target = resources + "Skin/Icons";
  std::filesystem::create_directories(target);
  for (const char* name : {"ArrowUp.bmp", "ArrowDown.bmp", "ArrowLeft.bmp", "ArrowRight.bmp"}) {
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + name, target / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A view that records its hooks and handlers, with switches for what it answers.
class TRecordingView : public TView {
public:
  bool OnLeftButtonDown(int x, int y, int modifiers) override { return Record("down", x, y) && mHandlesPress; }
  bool OnLeftButtonUp(int x, int y, int modifiers) override { return Record("up", x, y) && mHandlesPress; }
  bool OnMouseDrag(int x, int y, int modifiers) override { return Record("drag", x, y); }
  bool OnMouseMove(int x, int y, int modifiers) override { return Record("move", x, y); }
  bool OnWheelUp(int x, int y, int modifiers) override { return Record("wheel", x, y); }
  void OnMouseEnter(int x, int y, int modifiers) override {
    if (mRecordsHover) {
      Record("enter", x, y);
    }
  }
  void OnMouseLeave(int x, int y, int modifiers) override {
    if (mRecordsHover) {
      Record("leave", x, y);
    }
  }
  bool WantsMouseCapture(int x, int y, int modifiers) override { return mWantsCapture; }
  void OnCaptureReleased(int x, int y, int modifiers) override { Record("captureReleased", x, y); }
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override { return mAcceptsDrop; }
  void OnDragLeave(int x, int y, TDragContent* content) override { Record("dragLeave", x, y); }
  void OnDragEnded(TDragContent* content) override { Record("dragEnded", 0, 0); }
  void OnChildAdded(TView* child) override { mEvents.push_back("childAdded"); }
  void OnChildRemoved(TView* child) override { mEvents.push_back("childRemoved"); }
  void OnMoved() override { ++mMoves; }
  void OnResized() override { ++mResizes; }
  void OnChildMoved(TView* child) override { ++mChildMoves; }
  void OnChildResized(TView* child) override { ++mChildResizes; }
  void OnVisibilityChanged() override { ++mVisibilityChanges; }
  void OnStateChanged(int state) override { ++mStateChanges; }
  void Draw(TSurface& port) override {
    ++mDraws;
    if (mFill) {
      port.FillRect(AbsoluteRect(), mColour, 1.0f);
    }
  }
  bool IsCoveredOpaque(const TRectT<int>& rect) const override { return mOpaque || TView::IsCoveredOpaque(rect); }

  // The recorded events, "name x,y" each, and forget them.
  std::vector<std::string> Take() { return std::exchange(mEvents, {}); }

  bool mRecordsHover = false;
  bool mHandlesPress = true;
  bool mWantsCapture = false;
  bool mAcceptsDrop = false;
  bool mOpaque = false;
  bool mFill = false;
  TColor mColour{255, 255, 255};
  int mDraws = 0;
  int mMoves = 0;
  int mResizes = 0;
  int mChildMoves = 0;
  int mChildResizes = 0;
  int mVisibilityChanges = 0;
  int mStateChanges = 0;
  std::vector<std::string> mEvents;

private:
  bool Record(const char* name, int x, int y) {
    mEvents.push_back(std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
};

// Hands mouse codes to a frame as the window's mouse routing does.
class TMouseDriver {
public:
  explicit TMouseDriver(TMainFrameView& frame) : mFrame(frame) {}

  bool Send(int x, int y, int code, int modifiers = 0) {
    if (code == kMouseMove) {
      mFrame.UpdateHover(x, y, modifiers);
    }
    return mFrame.HandleMouseEvent(x, y, code, modifiers);
  }
  bool Press(int x, int y, int modifiers = 0) { return Send(x, y, kMouseLeftDown, modifiers | kMouseLeftHeld); }
  bool RightPress(int x, int y, int modifiers = 0) { return Send(x, y, kMouseRightDown, modifiers | kMouseRightHeld); }
  bool Move(int x, int y, int modifiers = 0) { return Send(x, y, kMouseMove, modifiers); }
  bool Release(int x, int y, int modifiers = 0) { return Send(x, y, kMouseLeftUp, modifiers); }
  bool Wheel(int x, int y) { return Send(x, y, kMouseWheelUp); }

private:
  TMainFrameView& mFrame;
};

// A window over the fake native window that shows a main frame, as the view window will.
class TViewTestWindow : public TWindowWithFakeNative, public TMainFrameHolder {
public:
  TViewTestWindow(TWindow* parent, TKind kind, TMainFrameView* frame = nullptr) : TWindowWithFakeNative(parent, kind) {
    Native().StartShown();
    SetFrame(frame);
  }
  ~TViewTestWindow() override { SetFrame(nullptr); }

  void SetFrame(TMainFrameView* frame) {
    if (mFrame) {
      mFrame->SetFrameWindow(nullptr);
    }
    mFrame = frame;
    if (mFrame) {
      mFrame->SetFrameWindow(this);
    }
  }
  TMainFrameView* HeldMainFrameView() const override { return mFrame.Get(); }
  TDocumentRoot* HeldDocumentRoot() const override { return mDocumentRoot; }
  bool UsesRawKeys() const override { return mRawKeys; }

  TDocumentRoot* mDocumentRoot = nullptr;
  bool mRawKeys = true;

private:
  TPtr<TMainFrameView> mFrame;
};

class GuiToolkitTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    // A cursor without a display keeps the shapes set.
    TCursor::CreateInstance()->OnCreated();
  }

  void TearDown() override {
    ForgetGuiInputState();
    TCursor::DestroyInstance();
    SetStopwatchClock(nullptr);
    AppFrameworkTest::TearDown();
  }

  static void AdvanceClock(int milliseconds) { TFakeStopwatchClock::sMilliseconds += milliseconds; }

  // A frame of the size, its dirty list emptied.
  static TPtr<TMainFrameView> MakeFrame(int width, int height) {
    TPtr<TMainFrameView> frame = new TMainFrameView();
    frame->SetSize(width, height);
    ClearDirty(*frame);
    return frame;
  }

  template <class TViewClass = TRecordingView>
  static TPtr<TViewClass> AddView(TView& parent, const TRectT<int>& rect) {
    TPtr<TViewClass> view = new TViewClass();
    view->SetPosition(rect.mX, rect.mY);
    view->SetSize(rect.mWidth, rect.mHeight);
    parent.InsertChild(view.Get(), parent.ChildCount());
    return view;
  }

  static void ClearDirty(TMainFrameView& frame) {
    TPtr<TMemoryTestSurface> scratch = TMemoryTestSurface::Make(1, 1);
    frame.PaintDirtyRects(*scratch);
  }
};
