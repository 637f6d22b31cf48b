#pragma once

// TSampleNavigatorListDragContent: what dragging a row of the sample navigator's list carries,
// the row's sample and the generator that owns it, both held weakly (either may go while the
// drag runs). Lists of other instruments refuse it. Copying is allowed; no drag images.

#include "base/core/WeakPtr.h"
#include "gui/core/DragContent.h"

#include <vector>

class TInstrumentSampleGenerator;
class TSample;

class TSampleNavigatorListDragContent : public TDragContent {
public:
  static const char16_t* const kContentType;

  TSampleNavigatorListDragContent(TGuiEventTarget* source, TSample* sample);
  ~TSampleNavigatorListDragContent() override;

  bool AllowsCopy() const override { return true; }
  // Lists that take it draw the insertion line under the pointer.
  bool ShowsInsertionPoint() const { return true; }

  const std::vector<TWeakPtr<TSample>>& Samples() const { return mSamples; }
  // The generator of the first sample; null without one.
  TInstrumentSampleGenerator* Generator() const { return mpGenerator.Get(); }

private:
  std::vector<TWeakPtr<TSample>> mSamples;
  TWeakPtr<TInstrumentSampleGenerator> mpGenerator;
};
