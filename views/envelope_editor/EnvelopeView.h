#pragma once

// TEnvelopeView: the editing area that every place showing an envelope embeds. It owns a
// horizontal scroller whose content holds one rack per envelope (selection bar over graph),
// and adds what concerns all racks at once: the current rack that commands act on, the zoom
// level and its lock, the draw and line tools, the keyboard commands (EnvelopeViewCommands.cpp),
// the overlay markers (EnvelopeViewMarkers.h) and the owner's hooks (TCallbacks), through which
// the owner decides what editing means for its kind of envelope. Its parts ask it back as their
// host (TEnvelopeViewHost, EnvelopeViewHost.h).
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
#include "views/envelope_editor/EnvelopeViewHost.h"
#include "views/envelope_editor/PixelTimeConverter.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TEnvelope;
class TEnvelopeGraphView;
class TEnvelopeViewMarker;
class TMultipleEnvelopeScrollableContentView;
class TMultipleEnvelopeScrollerView;
class TSingleEnvelopeRackView;

class TEnvelopeView : public TFocusRootView, public TEnvelopeViewEnums, public TEnvelopeViewHost {
public:
  static constexpr int kMaxZoomLevel = kZoomFull;

  using TCallbacks = TEnvelopeViewCallbacks;

  // zoomableBar: the scroller's horizontal bar zooms (and is always shown).
  explicit TEnvelopeView(bool zoomableBar = false);
  ~TEnvelopeView() override;

  TCallbacks* Callbacks() const final { return mpCallbacks.Get(); }
  TWeakReferenceable* EnvelopeHostObject() final { return this; }
  TMultipleEnvelopeScrollerView* Scroller() const { return mpScroller.Get(); }
  TMultipleEnvelopeScrollableContentView* Content() const { return mpContent.Get(); }

  // ---- envelope and racks
  void SetEnvelope(TEnvelope* envelope, const TString& caption);
  void SetEnvelopes(const std::vector<std::pair<TEnvelope*, TString>>& envelopes);
  int RackCount() const;
  TSingleEnvelopeRackView* RackAt(int index) const;
  TEnvelopeGraphView* GraphAt(int index) const;
  TEnvelopeGraphView* CurrentGraph() const { return GraphAt(mCurrentRack); }
  TEnvelope* CurrentEnvelope() const final;
  // The current graph's time at a window x, rounded half away from zero; none without a graph
  // or a time scale.
  std::optional<int> CurrentGraphTimeAt(int x) const final;
  bool CurrentRackHasPoints() const;
  // An envelope is shown in the current rack and it is not locked.
  bool IsEnvelopeEditable() const;
  int CurrentRack() const final { return mCurrentRack; }
  void SetCurrentRack(int index) final;
  // Inside the visible content, the rack under x becomes current; whether it changed.
  bool MakeEnvelopeCurrentAt(int x, int y) final;
  void EnsureRackVisible(int index);
  void ScrollToRack(double index);

  // ---- zoom
  static float ZoomFactor(int level);
  int ZoomLevel() const final { return mZoomLevel.Value(); }
  void SetZoomLevel(int level) final;
  void ZoomIn() final;
  void ZoomOut() final;
  bool IsZoomLocked() const final { return mZoomLocked; }
  int PixelsPerUnit() const final { return mPixelsPerUnit; }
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
  bool HandleLineToolPress(TEnvelopeGraphView& graph, int x, int y, int modifiers) override;
  bool HandleLineToolRelease(TEnvelopeGraphView& graph, int x, int y, int modifiers) override;
  bool TrackLineToolPreview(TEnvelopeGraphView& graph, int x, int y, int modifiers) override;
  void ResetLineTool();
  void ClearLineToolPreview() final;
  bool IsRampInProgress() const final { return mRampInProgress; }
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
  double SnapTime(double time) const final;

  // ---- keyboard commands (EnvelopeViewCommands.cpp); each one undoable step
  enum TCursorMove : int { kPreviousLine = 2, kNextLine = 3, kStart = 4, kEnd = 5 };
  void MoveCursor(int kind);
  void CreateOrDeletePoint();
  void EditSelectedPointTime();
  void EditSelectedPointValue();
  void BeginSelection();
  void EndSelection();
  void SelectAllOfCurrentEnvelope() final;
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
  void OnZoomLevelChanged();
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
  // The keyboard cursor follows a single-position selection (a click put it there); whether it
  // lies inside the envelope after its first line, where a selection may begin or end.
  bool FollowSelectionCursor(TEnvelope& envelope);

  TPtr<TMultipleEnvelopeScrollerView> mpScroller;
  TPtr<TMultipleEnvelopeScrollableContentView> mpContent;
  TPtr<TCallbacks> mpCallbacks;
};
