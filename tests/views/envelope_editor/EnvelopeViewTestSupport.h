#pragma once

// What the envelope view tests share: the application's clipboards in memory and an envelope
// view of 600 × 200 pixels at (20, 10) in the main frame, showing the envelope over 64 time
// units.

#include "model/devices/EnvelopeSelectionContent.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/views/envelope_editor/EnvelopeEditorTestSupport.h"
#include "views/envelope_editor/EnvelopeGraphSelectionBar.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/MultipleEnvelopeScrollerView.h"

#include <cmath>
#include <filesystem>
#include <string>

class EnvelopeViewTest : public EnvelopeEditorTest {
public:
  static constexpr int kLeft = 20;
  static constexpr int kTop = 10;
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 200;
  static constexpr int kLength = 64;

  void SetUp() override {
    EnvelopeEditorTest::SetUp();
    TBaseViewsPrefs::Instance()->mCreateEnvelopePointsWithSingleClicks = false;
    mClipboards = std::make_unique<TMemoryClipboardHook>();
    mClipboards->RegisterClipboardType(TString(u"EnvelopeSelectionContent"));
    Envelope().mLength = kLength;
    MakeView(false);
  }
  void TearDown() override {
    RemoveView();
    mClipboards.reset();
    EnvelopeEditorTest::TearDown();
  }

  // A fresh view in the frame, showing the envelope.
  void MakeView(bool zoomableBar) {
    RemoveView();
    mView = new TEnvelopeView(zoomableBar);
    mView->SetPosition(kLeft, kTop);
    mFrame->InsertChild(mView.Get(), mFrame->ChildCount());
    mView->SetSize(kWidth, kHeight);
    mView->SetEnvelope(&Envelope(), TString(u"Test"));
  }
  void RemoveView() {
    if (mView) {
      mView->SetEnvelopes({});
      mFrame->RemoveChild(mView.Get());
      mView = nullptr;
    }
  }

  TEnvelopeView& View() const { return *mView; }
  TSingleEnvelopeRackView& Rack(int index = 0) const { return *mView->RackAt(index); }
  TEnvelopeGraphView& Graph(int index = 0) const { return *mView->GraphAt(index); }
  TEnvelopeGraphSelectionBar& Bar(int index = 0) const { return *Rack(index).SelectionBar(); }
  std::string Selection() const {
    const TEnvelopeSelection& selection = *Envelope().Selection();
    return std::to_string(selection.mCursorPos.Value()) + "," + std::to_string(selection.mRangePos.Value());
  }
  // The window x of a time on the rack's graph.
  int X(double time, int rack = 0) const {
    const TEnvelopeGraphView& graph = Graph(rack);
    return graph.TimeOrigin() + int(std::lround(time / graph.TimePerPixel()));
  }
  int Y(double value, int rack = 0) const { return Graph(rack).ValueToPixel(value); }
  int BarY(int rack = 0) const { return Bar(rack).AbsoluteRect().mY + 6; }

  // A command as one step, as a key press runs it.
  template <class TCommand>
  void Run(const TCommand& command) {
    const TManeuverScope maneuver(mRoot.Get());
    command();
  }

  std::unique_ptr<TMemoryClipboardHook> mClipboards;
  TPtr<TEnvelopeView> mView;
};
