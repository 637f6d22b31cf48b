#pragma once

// TSampleEditorStripHost: what the sample editor page's strips (the control bar,
// SampleEditorControlBar.h, and the tools row, SampleEditorToolsView.h) ask of the page that
// holds them, without knowing the page. The page (TSampleEditorView) implements it, so that the
// page includes its strips and the strips never include the page:
//
//   the strips ask                     for
//   StripHostObject()                  the object whose death ends the hosting
//   GetSong()                          the page's song (the tools offer track rendering when it
//                                      has tracks; the control bar's record button)
//   SelectedSample()                   the sample the strips edit
//   WaveView(), UpperRuler()           the waveform and its upper ruler (the selection text)
//   SliceToolSwitch(), SliceToolEnabled()
//                                      the page's slice tool, which the control bar switches
//
//   mToolsView = new TSampleEditorToolsView(this);  // in the page
//
// The strips' buttons run the page's key bindings (SampleEditorKeyBindings.h). GUI thread only.

class TKorvaneSong;
class TSample;
class TSampleEditorTimeView;
class TSampleWaveView;
class TWeakReferenceable;
template <class T>
class TObservableBaseType;

class TSampleEditorStripHost {
public:
  // ---- slots, in order
  virtual TWeakReferenceable* StripHostObject() = 0;
  virtual TKorvaneSong* GetSong() const = 0;
  virtual TSample* SelectedSample() const = 0;
  virtual TSampleWaveView& WaveView() const = 0;
  virtual TSampleEditorTimeView& UpperRuler() const = 0;
  virtual TObservableBaseType<bool>& SliceToolSwitch() = 0;
  virtual bool SliceToolEnabled() const = 0;

protected:
  TSampleEditorStripHost() = default;
  virtual ~TSampleEditorStripHost() = default;
};
