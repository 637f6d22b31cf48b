#pragma once

// What every envelope editor test shares: a skin with its fonts and the icons that scrollers
// and context menus load, the program's texts, an envelope held by a document root (for
// undo), a pointer that views can move, and a main frame of 640 × 300 pixels. A mouse keeps a
// maneuver open around each event as the window's mouse routing does while a button is down.

#include "document/UndoChain.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/Skin.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/EnvelopeTestSupport.h"

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

class EnvelopeEditorTest : public SkinTest {
public:
  void SetUp() override {
    SkinTest::SetUp();
    CopyShippedScrollBarArrows();
    for (const char* icon : {"SwitchOn.bmp", "SwitchOff.bmp", "KeyAlt_Pc.bmp"}) {
      std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + icon,
                                 mResources + "Skin/Icons/" + icon, std::filesystem::copy_options::overwrite_existing);
    }
    InitConstantStrings();
    RegisterEnvelopeDocumentClasses();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TCursor::CreateInstanceOf<TFakePointerCursor>()->OnCreated();
    TBaseViewsPrefs::CreateInstance()->OnCreated();
    // The value read-out is the skin's tooltip box.
    if (!TSkin::Current()) {
      TSkin::CreateInstance();
    }
    mRoot = new TEnvelopeTestRoot();
    mFrame = new TMainFrameView();
    mFrame->SetSize(640, 300);
  }
  void TearDown() override {
    mFrame = nullptr;
    ForgetGuiInputState();
    mRoot = nullptr;
    TBaseViewsPrefs::DestroyInstance();
    TCursor::DestroyInstance();
    SetStopwatchClock(nullptr);
    PumpUntilIdle();
    ReleaseConstantStrings();
    SkinTest::TearDown();
  }

  TEnvelope& Envelope() const { return *mRoot->mpEnvelope; }
  // The envelope's points without an undo step.
  void SetPoints(const std::vector<TEnvelopePoint>& points, int mode = TEnvelope::kLines) {
    Envelope().mPlayMode.SetEnumValue(TEnvelope::TPlayMode(mode));
    Envelope().DeleteAllPoints();
    Envelope().AddPoints(std::deque<TEnvelopePoint>(points.begin(), points.end()));
    mRoot->ClearUndoHistory();
  }
  std::string Points() const { return EnvelopePointsText(Envelope()); }
  int UndoSteps() const { return mRoot->UndoChain().CurrentIndex(); }
  std::string UndoName() const { return Utf8(mRoot->UndoChain().UndoName()); }

  // One mouse event in its own maneuver while a button is involved.
  bool Send(int x, int y, int code, int modifiers) {
    const bool held = (modifiers & (kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld)) != 0;
    const TManeuverScope maneuver(code != kMouseMove || held ? mRoot.Get() : nullptr);
    if (code == kMouseMove) {
      mFrame->UpdateHover(x, y, modifiers);
    }
    return mFrame->HandleMouseEvent(x, y, code, modifiers);
  }
  void Press(int x, int y, int modifiers = 0) { Send(x, y, kMouseLeftDown, modifiers | kMouseLeftHeld); }
  void Drag(int x, int y, int modifiers = 0) { Send(x, y, kMouseMove, modifiers | kMouseLeftHeld); }
  // A move with exactly the given buttons and keys.
  void Move(int x, int y, int modifiers = 0) { Send(x, y, kMouseMove, modifiers); }
  void Release(int x, int y, int modifiers = 0) { Send(x, y, kMouseLeftUp, modifiers); }
  void DoubleClick(int x, int y, int modifiers = 0) {
    Send(x, y, kMouseLeftDoubleClick, modifiers | kMouseLeftHeld);
    Release(x, y, modifiers);
  }

  TPtr<TEnvelopeTestRoot> mRoot;
  TPtr<TMainFrameView> mFrame;
};
