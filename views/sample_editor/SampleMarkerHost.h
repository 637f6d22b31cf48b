#pragma once

// TSampleMarkerHost: what the draggable markers over a waveform (SampleMarkerViews.h) ask of the
// view they stand on, without knowing that view. The sample editor's waveform (TSampleWaveView)
// implements it, so that the waveform includes its markers and the markers never include the
// waveform:
//
//   the markers ask                          for
//   MarkerHostView()                         the view they are children of, whose menus they
//                                            open and whose death ends the hosting
//   FrameToX(frame), XToFrame(x)             the host view's pixel column of a frame, and back
//   IsFrameVisible(frame)                    whether a frame lies in the shown range
//   SnapFrame(frame)                         a frame snapped as the waveform snaps
//
//   mSliceMarkerViews = new TSampleSliceMarkerViewList(this);  // in the waveform
//
// The wheel that a marker holding the mouse passes on goes to the host view's own wheel
// handlers. GUI thread only.

class TView;

class TSampleMarkerHost {
public:
  // ---- slots, in order
  virtual TView& MarkerHostView() = 0;
  virtual int FrameToX(int frame) const = 0;
  virtual int XToFrame(int x) const = 0;
  virtual bool IsFrameVisible(int frame) const = 0;
  virtual int SnapFrame(int frame) const = 0;

protected:
  TSampleMarkerHost() = default;
  virtual ~TSampleMarkerHost() = default;
};
