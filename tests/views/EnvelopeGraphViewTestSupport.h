#pragma once

// What the envelope graph tests share: a skin with its fonts, an envelope held by a document
// root (for undo), a graph of 400 × 200 pixels at (50, 30) in a main frame over 100 time units
// (4 px a unit), and a mouse that keeps a maneuver open around each event as the window's
// mouse routing does while a button is down.

#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/views/envelope_editor/EnvelopeEditorTestSupport.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <cmath>
#include <filesystem>
#include <string>

// A time axis without grid steps: snapping leaves times as they are.
class TNoGridConverter : public TPixelTimeConverter {
public:
  void GetGridSteps(double& labelStep, double& tickStep) override { labelStep = tickStep = 0.0; }
  int LabelWidth() override { return 0; }
  TString TimeToText(double time) override { return {}; }
};

class EnvelopeGraphTest : public EnvelopeEditorTest {
public:
  static constexpr int kLeft = 50;
  static constexpr int kTop = 30;
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 200;
  static constexpr int kLength = 100;

  void SetUp() override {
    EnvelopeEditorTest::SetUp();
    Envelope().mLength = kLength;
    // Without a grid of their own, draw runs are not snapped by the envelope view's rack.
    mNoGrid = new TNoGridConverter();
    mEnvelopeView = new TEnvelopeView();
    mEnvelopeView->mpSnapConverter = mNoGrid;
    mConverter = new TEnvelopeTimePixelConverter();
    mConverter->mTimePerPixel = double(kLength) / kWidth;
    mGraph = new TEnvelopeGraphView(mConverter.Get(), mEnvelopeView.Get());
    mGraph->SetPosition(kLeft, kTop);
    mGraph->SetSize(kWidth, kHeight);
    mFrame->InsertChild(mGraph.Get(), mFrame->ChildCount());
    mGraph->SetEnvelope(&Envelope());
  }
  void TearDown() override {
    // A right click's menu (a right drag's release opens one) goes before the graph it edits.
    CloseContextMenus();
    mGraph->SetEnvelope(nullptr);
    mFrame->RemoveChild(mGraph.Get());
    mGraph = nullptr;
    mEnvelopeView = nullptr;
    EnvelopeEditorTest::TearDown();
  }

  static int X(double time) { return kLeft + int(std::lround(time * kWidth / kLength)); }
  static int Y(double value) { return kTop + kHeight - int(std::trunc(kHeight * value)); }

  TPtr<TEnvelopeView> mEnvelopeView;
  TPtr<TPixelTimeConverter> mNoGrid;
  TPtr<TEnvelopeTimePixelConverter> mConverter;
  TPtr<TEnvelopeGraphView> mGraph;
};
