#pragma once

// TEnvelopeView: the editing area that every place showing an envelope embeds. It owns a
// horizontal scroller whose content holds one rack per envelope (selection bar over graph),
// and adds what concerns all racks at once: the current rack that commands act on, the zoom
// level and its lock, the draw and line tools, the keyboard commands (EnvelopeViewCommands.cpp),
// the overlay markers (EnvelopeViewMarkers.h) and the owner's hooks (TCallbacks), through which
// the owner decides what editing means for its kind of envelope.
//
// The line tool's gestures are the envelope view's: it sees every press, drag and release of
// a graph before the graph does and answers whether it consumed it.
//
//   TPtr<TEnvelopeView> view = new TEnvelopeView(true);       // with the zoomable scroll bar
//   view->Callbacks()->mEnvelopeEmptied = [](TEnvelope& envelope) { ... };
//   view->SetEnvelope(envelope, TString(u"Volume"));
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Range.h"
#include "document/EnvelopePoint.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/FocusRootView.h"
#include "views/envelope_editor/PixelTimeConverter.h"

#include <functional>
#include <utility>
#include <vector>

class TEnvelope;
class TEnvelopeGraphView;
class TEnvelopeViewMarker;
class TMultipleEnvelopeScrollableContentView;
class TMultipleEnvelopeScrollerView;
class TSingleEnvelopeRackView;

// A play-position marker: kind 0 is the play position, other kinds positions the owner marks.
struct TEnvelopePlayMarker {
  int mKind = 0;
  float mTime = 0.0f;
  bool operator==(const TEnvelopePlayMarker&) const = default;
};

// The enumerations of the envelope view, named TEnvelopeView::TZoomLevel and
// TEnvelopeView::TTimeSnapMode.
struct TEnvelopeViewEnums {
  // The number of racks that fill the visible width while the zoom is locked.
  enum TZoomLevel : int {
    kZoom1of256,
    kZoom1of128,
    kZoom1of64,
    kZoom1of32,
    kZoom1of16,
    kZoom1of8,
    kZoom1of4,
    kZoom1of2,
    kZoom1,
    kZoom2,
    kZoom4,
    kZoom8,
    kZoom16,
    kZoom32,
    kZoom64,
    kZoomFull,
  };
  enum TTimeSnapMode : int { kSnapToGrid, kSnapToLines, kSnapToBeats };
};

template <>
struct TEnumValueNames<TEnvelopeViewEnums::TZoomLevel> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"1/256", "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2",
                                             "1",     "2",     "4",    "8",    "16",   "32",  "64",  "Full"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TEnvelopeViewEnums::TTimeSnapMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Grid", "Lines", "Beats"};
    return kNames;
  }
};

class TEnvelopeView : public TFocusRootView, public TEnvelopeViewEnums {
public:
  static constexpr int kMaxZoomLevel = kZoomFull;

  // The owner's hooks; each is optional and called only when set.
  class TCallbacks : public TReferenceCountable, public TWeakReferenceable {
  public:
    // Before an edit without an editable envelope (envelope maybe null, point {-1, 0, 0}): the
    // owner may make one available; the caller checks again and gives up without one.
    std::function<void(TEnvelope* envelope, const TEnvelopePoint& point)> mProvideEnvelope;
    // The envelope is to go (its last point was deleted, or "Delete Envelope"); without the
    // hook the view deletes all points.
    std::function<void(TEnvelope& envelope)> mEnvelopeEmptied;
    // Let the user type the selected point's time or value.
    std::function<void(TEnvelope& envelope)> mEditPointTime;
    std::function<void(TEnvelope& envelope)> mEditPointValue;
    // Snaps or corrects a point before it is written; the step is the time step, in and out.
    std::function<void(TEnvelope& envelope, TEnvelopePoint& point, int& step)> mAdjustPoint;
    // Ramps across racks: phase 0 before the first point is placed, 1 before the second, 2
    // after the second was recorded. Graphs offer "Line Tool" only while it is set.
    std::function<void(int phase)> mLineTool;
    // Fills the list with the play markers to show.
    std::function<void(std::vector<TEnvelopePlayMarker>& markers)> mGetPlayMarkers;
  };

  // zoomableBar: the scroller's horizontal bar zooms (and is always shown).
  explicit TEnvelopeView(bool zoomableBar = false);
  ~TEnvelopeView() override;

  TCallbacks* Callbacks() const { return mpCallbacks.Get(); }
  TMultipleEnvelopeScrollerView* Scroller() const { return mpScroller.Get(); }
  TMultipleEnvelopeScrollableContentView* Content() const { return mpContent.Get(); }

  // ---- envelope and racks
  void SetEnvelope(TEnvelope* envelope, const TString& caption);
  void SetEnvelopes(const std::vector<std::pair<TEnvelope*, TString>>& envelopes);
  int RackCount() const;
  TSingleEnvelopeRackView* RackAt(int index) const;
  TEnvelopeGraphView* GraphAt(int index) const;
  TEnvelopeGraphView* CurrentGraph() const { return GraphAt(mCurrentRack); }
  TEnvelope* CurrentEnvelope() const;
  bool CurrentRackHasPoints() const;
  // An envelope is shown in the current rack and it is not locked.
  bool IsEnvelopeEditable() const;
  int CurrentRack() const { return mCurrentRack; }
  void SetCurrentRack(int index);
  // Inside the visible content, the rack under x becomes current; whether it changed.
  bool MakeEnvelopeCurrentAt(int x, int y);
  void EnsureRackVisible(int index);
  void ScrollToRack(double index);

  // ---- zoom
  static float ZoomFactor(int level);
  int ZoomLevel() const { return mZoomLevel.Value(); }
  void SetZoomLevel(int level);
  void ZoomIn();
  void ZoomOut();
  bool IsZoomLocked() const { return mZoomLocked; }
  void LockZoom();
  void UnlockZoom();
  void ZoomOutFully();
  // The scroller has the zoomable bar: the graph menus offer the zoom entries.
  bool HasZoomableScrollBar() const;

  // ---- tools
  bool IsDrawToolOn() const;
  bool IsLineToolOn() const;
  void SetDrawTool(bool on);
  void SetLineTool(bool on);
  bool IsEditable() const;

  // The line tool's share of a graph's press, release and drag or move; true when consumed.
  virtual bool HandleLineToolPress(TEnvelopeGraphView& graph, int x, int y, int modifiers);
  virtual bool HandleLineToolRelease(TEnvelopeGraphView& graph, int x, int y, int modifiers);
  virtual bool TrackLineToolPreview(TEnvelopeGraphView& graph, int x, int y, int modifiers);
  void ResetLineTool();
  void ClearLineToolPreview();
  bool IsLineToolReset() const;

  // ---- display settings (each brackets mSettingsChanged)
  void SetValueFormat(TValueConverter<float>* displayConverter, TValueConverter<float>* valueConverter,
                      std::pair<float, float> displayRange, TValueConverter<float>* timeValueConverter, int setting);
  void SetValueGridDivisions(float divisions);
  void SetGridBase(float stepQuantum, float beatsPerBar);
  void SetTimeDivisor(int unitsPerBeat);
  void SetGenerateStep(int step) { mGenerateStep = step; }
  int GenerateStep() const;
  void SetEditPointValueHandler(std::function<void(TEnvelope& envelope)> handler);
  void SetAdjustPointHandler(std::function<void(TEnvelope& envelope, TEnvelopePoint& point, int& step)> handler);
  void SetPlayMarkerProvider(std::function<void(std::vector<TEnvelopePlayMarker>& markers)> provider);
  void CopySettingsFrom(const TEnvelopeView& other);

  // ---- markers (EnvelopeViewMarkers.h), laid over the current rack's graph
  void AddMarker(TEnvelopeViewMarker* marker);

  // ---- the selected point of the current graph
  bool HasSelectedPoint() const;
  // In the display range, snapped to the value quantum; 0 without a point.
  float SelectedPointValue() const;
  void SetSelectedPointValue(float value);

  // The time snapped to the grid's tick step (mpSnapConverter, else the first rack's); the
  // time unchanged without a grid.
  double SnapTime(double time) const;

  // ---- keyboard commands (EnvelopeViewCommands.cpp); each one undoable step
  enum TCursorMove : int { kPreviousLine = 2, kNextLine = 3, kStart = 4, kEnd = 5 };
  void MoveCursor(int kind);
  void CreateOrDeletePoint();
  void EditSelectedPointTime();
  void EditSelectedPointValue();
  void BeginSelection();
  void EndSelection();
  void SelectAllOfCurrentEnvelope();
  void Unselect();
  void ShiftValuesUp();
  void ShiftValuesDown();
  void ShiftValuesLeft();
  void ShiftValuesRight();
  void AmplifyValuesUp();
  void AmplifyValuesDown();
  void CopySelection();
  void Paste();
  void PasteContinuously();
  void InsertPaste();
  void DeleteCurrentEnvelope();
  int KeyboardCursor() const { return mKeyboardCursor; }

  // ---- view slots
  void OnStateChanged(int state) override;
  void DrawOverlay(TSurface& surface) override;
  void OnResized() override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;
  // The click is the view's own (middle button or Alt): nothing below sees it.
  bool ClaimsClick(int modifiers) const;

  TObservableEnum<TZoomLevel> mZoomLevel{kZoom1};
  bool mZoomLocked = true;
  int mCurrentRack = 0;
  TString mTitle{u"Envelope Editor"};
  bool mFocusOnClick = true;
  bool mShiftHeld = false;
  bool mShiftSelecting = false;
  int mKeyboardCursor = -1;
  int mRampStartRack = -1;
  TEnvelopePoint mRampStartPoint{-1, -1.0f, 0.0f};
  int mRampEndRack = -1;
  TEnvelopePoint mRampEndPoint{-1, -1.0f, 0.0f};
  TPointT<int> mRampPreviewPos{-1, -1};
  // A line-tool gesture is running: graphs keep the capture when their envelope changes.
  bool mRampInProgress = false;
  int mPixelsPerUnit = 8;
  TRange<int> mLengthRange{1, 6144};
  bool mLengthAsCount = false;
  int mGenerateStep = -1;
  // Replaces the first rack's grid for snapping when set.
  TPtr<TPixelTimeConverter> mpSnapConverter;
  TObservableBang mCurrentRackChanged;
  TObservableBang mSettingsChanged;

private:
  void OnZoomLevelChanged(TObservable* sender, int code);
  void OnPreviewTimer();
  bool IsInsideVisibleContent(int x, int y) const;
  // ProvideEnvelope when the current envelope is not editable; whether it is now.
  bool MakeEnvelopeEditable();
  // Paste's common start: the envelope, the clipboard content read and checked, or null.
  TEnvelope* PasteTarget(TPtr<class TEnvelopeSelectionContent>& content);
  void UpdateDimming();
  // Sets the tool on every graph; switching it on switches the other off.
  void SetTool(bool TEnvelopeGraphView::*tool, bool TEnvelopeGraphView::*otherTool, bool on);
  // The selected values by one value step, or the selected points by one time step.
  void ShiftValuesBy(int direction);
  void ShiftTimeBy(int direction);
  // The time step of the owner's grid (the envelope's time quantum without a snapping hook).
  int OwnerTimeStep(TEnvelope& envelope) const;

  TPtr<TMultipleEnvelopeScrollerView> mpScroller;
  TPtr<TMultipleEnvelopeScrollableContentView> mpContent;
  TPtr<TCallbacks> mpCallbacks;
};
