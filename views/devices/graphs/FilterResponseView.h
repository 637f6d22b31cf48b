#pragma once

// TFilterResponseView: the magnitude response graph that the filter and EQ device views embed:
// 20 Hz to 20 kHz on a logarithmic axis, -R to +R dB (R = MaxGain) on a linear one, with a
// labelled grid, the curve, optional round handles (one per EQ band) and the frequency label
// of the handle under the pointer or being dragged, plus an options button (bottom right) whose
// menu resets the device or picks the range. What the response is, where R lives and what a
// reset does are the concrete graph's (FilterResponseModels.h).
//
// Dragging a handle is relative (RelativeDrag.h): 75 pixels of vertical motion span R dB of
// gain (750 with Control), 140 horizontal pixels a decade of frequency (1400 with Control);
// Shift keeps the frequency, Alt keeps the gain, and with the right button held only the
// bandwidth changes (dragging down widens). A double click on a handle sets its gain to 0 dB.
// Each edit writes the band's own values, so the device, its sliders and the undo history
// follow as for any edit; the window makes one gesture one undo step.
//
// The response is recomputed only inside Draw, at most once a draw, and only while dirty:
// after construction, a resize, a code-3 change of a watched value (OnSourceChanged, which
// only marks and invalidates) or a change of the engine's rate noticed while drawing.
//
// GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/core/Ptr.h"
#include "base/values/Point.h"
#include "base/values/Range.h"
#include "base/values/Rect.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "views/devices/graphs/RelativeDrag.h"

#include <span>
#include <vector>

class TObservable;
class TRecolorableBitmapView;

class TFilterResponseView : public TView {
public:
  // One band of an EQ: the values a handle edits. The values belong to the device that the
  // concrete graph holds, so they outlive the graph.
  struct THandle {
    TObservableBaseType<float>* mGain = nullptr;
    TRange<float> mGainRange;
    TObservableBaseType<float>* mFrequency = nullptr;
    TObservableBaseType<float>* mBandwidth = nullptr;
    TRange<float> mBandwidthRange;
  };

  // The ranges the options menu offers, largest first.
  static constexpr int kRangeChoices[] = {48, 36, 18, 12, 9, 6, 3, 2};
  static constexpr float kMinFrequency = 20.0f;
  static constexpr float kMaxFrequency = 20000.0f;
  // Pixels of motion for R dB of gain, a decade of frequency and the bandwidth range.
  static constexpr float kGainPixels = 75.0f;
  static constexpr float kDecadePixels = 140.0f;
  static constexpr float kBandwidthPixels = 150.0f;
  static constexpr float kFineFactor = 10.0f;
  // How near (in x and in y, exclusive) a point must be to hit a handle.
  static constexpr int kHitDistance = 10;

  explicit TFilterResponseView(const std::vector<THandle>& handles);
  ~TFilterResponseView() override;

  // ---- what the concrete graphs give
  // Fills every entry with the linear magnitude at its column's frequency.
  virtual void ComputeResponse(std::span<float> response) = 0;
  // R, the half range of the decibel axis.
  virtual float MaxGain() const = 0;
  virtual void SetMaxGain(float gain) = 0;
  virtual void ResetParameters() = 0;

  // The notifier the concrete graphs attach to every value that shapes their response.
  void OnSourceChanged(TObservable* sender, int code);

  TPointT<int> HandlePosition(int index) const;
  // The nearest handle (smallest dx + dy, the earlier on ties) with dx and dy below 10; -1.
  int HandleAt(int x, int y) const;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnSkinChanged() override;

  // "Reset", then the range entries ("-18 dB to 18 dB"), the one of the largest value not
  // above R checked.
  TContextMenuEntries OptionsMenuEntries();
  void ShowOptionsMenu();

  // ---- the grid
  // 12, 6, 3, 2 or 1 dB between lines for R from 36, 18, 9, 6 and below.
  static int DecibelGridStep(float range);
  // The grid's values from the top down; the +-R edges get no line.
  static std::vector<int> DecibelGridValues(float range);
  // The frequency of response entry i of n.
  static double ColumnFrequency(int index, int count);

  // The background grid: G, the view inset by 2; the plot: P, inset by 3 (window coordinates).
  TRectT<int> GridRect() const;
  TRectT<int> PlotRect() const;
  // R as the axes use it: a range that is not positive (a damaged document) counts as 1 dB.
  float AxisRange() const;
  // The curve's points for the current response (entries <= 0 leave gaps).
  std::vector<TPointT<float>> CurvePoints() const;

  const std::vector<THandle>& Handles() const { return mHandles; }
  int DraggedHandle() const { return mDragged; }
  int HoveredHandle() const { return mHovered; }
  const std::vector<float>& Response() const { return mResponse; }
  bool IsDirty() const { return mDirty; }
  int SampleRate() const { return mSampleRate; }
  // How often a draw recomputed the response.
  int ComputeCount() const { return mComputeCount; }
  TRecolorableBitmapView* OptionsButton() const { return mOptionsButton.Get(); }
  // Tests put a fake pointer here.
  TRelativeDrag& Drag() { return mDrag; }

protected:
  // Recomputes the response when dirty or when the engine's rate changed; Draw does it first.
  void UpdateResponse();

private:
  void SetHovered(int index);
  int XOfFrequency(float frequency) const;

  TPtr<TRecolorableBitmapView> mOptionsButton;
  std::vector<THandle> mHandles;
  TRelativeDrag mDrag;
  int mDragged = -1;
  int mHovered = -1;
  std::vector<float> mResponse;
  bool mDirty = true;
  int mSampleRate = 44100;
  int mComputeCount = 0;
};
