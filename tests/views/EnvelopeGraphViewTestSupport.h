#pragma once

// What the envelope graph tests share: a skin with its fonts, an envelope held by a document
// root (for undo), a graph of 400 × 200 pixels at (50, 30) in a main frame over 100 time units
// (4 px a unit), and a mouse that keeps a maneuver open around each event as the window's
// mouse routing does while a button is down.

#include "document/UndoChain.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/Skin.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/EnvelopeTestSupport.h"
#include "views/envelope_editor/EnvelopeGraphView.h"

#include <cmath>
#include <string>

class EnvelopeGraphTest : public SkinTest {
public:
  static constexpr int kLeft = 50;
  static constexpr int kTop = 30;
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 200;
  static constexpr int kLength = 100;

  void SetUp() override {
    SkinTest::SetUp();
    InitConstantStrings();
    RegisterEnvelopeDocumentClasses();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    // A pointer that the graph can move.
    TCursor::CreateInstanceOf<TFakePointerCursor>()->OnCreated();
    TBaseViewsPrefs::CreateInstance()->OnCreated();
    // The value read-out is the skin's tooltip box.
    if (!TSkin::Current()) {
      TSkin::CreateInstance();
    }
    mRoot = new TEnvelopeTestRoot();
    Envelope().mLength = kLength;
    mFrame = new TMainFrameView();
    mFrame->SetSize(600, 300);
    mEnvelopeView = new TEnvelopeView();
    mConverter = new TEnvelopeTimePixelConverter();
    mConverter->mTimePerPixel = double(kLength) / kWidth;
    mGraph = new TEnvelopeGraphView(mConverter.Get(), mEnvelopeView.Get());
    mGraph->SetPosition(kLeft, kTop);
    mGraph->SetSize(kWidth, kHeight);
    mFrame->InsertChild(mGraph.Get(), mFrame->ChildCount());
    mGraph->SetEnvelope(&Envelope());
  }
  void TearDown() override {
    mGraph->SetEnvelope(nullptr);
    mFrame = nullptr;
    mGraph = nullptr;
    mEnvelopeView = nullptr;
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
  static int X(double time) { return kLeft + int(std::lround(time * kWidth / kLength)); }
  static int Y(double value) { return kTop + kHeight - int(std::trunc(kHeight * value)); }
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
  void Release(int x, int y, int modifiers = 0) { Send(x, y, kMouseLeftUp, modifiers); }
  void DoubleClick(int x, int y, int modifiers = 0) {
    Send(x, y, kMouseLeftDoubleClick, modifiers | kMouseLeftHeld);
    Release(x, y, modifiers);
  }

  TPtr<TEnvelopeTestRoot> mRoot;
  TPtr<TMainFrameView> mFrame;
  TPtr<TEnvelopeView> mEnvelopeView;
  TPtr<TEnvelopeTimePixelConverter> mConverter;
  TPtr<TEnvelopeGraphView> mGraph;
};
