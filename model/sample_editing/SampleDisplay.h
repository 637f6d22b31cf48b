#pragma once

// TSampleDisplay: what the sample processor asks of the editor that shows the sample it edits
// (the sample editor's wave view, TSampleWaveView of views/sample_editor/SampleWaveView.h). A
// processor made without one (as in the tests) edits the sample alone: its view state changes
// directly and no busy cursor shows.
//
//   processor = new TSampleProcessor(waveView, song);  // the view implements TSampleDisplay
//
// The processor watches the display's object (DisplayObject) and stops using it when it dies.
// GUI thread only.

class TSample;
class TWeakReferenceable;

class TSampleDisplay {
public:
  virtual ~TSampleDisplay() = default;

  // The object whose death ends the display.
  virtual TWeakReferenceable* DisplayObject() = 0;
  // The sample the display shows; null when none.
  virtual TSample* DisplayedSample() const = 0;
  // The whole of the displayed sample at vertical zoom 1.
  virtual void DisplayWholeSample() = 0;
  // Draws the display again.
  virtual void RedrawDisplay() = 0;
  // The busy cursor while an operation runs (calls nest).
  virtual void BeginBusyDisplay() = 0;
  virtual void EndBusyDisplay() = 0;
};
