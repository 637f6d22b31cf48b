#pragma once

// TCrossoverResponseView: the graph of the multiband send: 10 Hz to 22040 Hz on a logarithmic
// axis (FrequencyAxis.h), split by the device's two crossover frequencies into three bands,
// each a filled block whose top edge is the band's send amount on a 0 dB .. -R dB scale. R is
// the device's unsaved graph range, which the options button (bottom right) picks.
//
// Dragging is relative (RelativeDrag.h) and takes every pointer step whole: 200 pixels of
// vertical motion move a band R dB (ten times that with Control); a crossover moves by the
// horizontal motion over twice the view's width (16 times with Control), the low one never
// beyond the high one and the high one inside (low, 1]. At the end of a drag (a lost capture
// included) the pointer comes back onto the dragged handle. Bands write their amounts through
// the device, crossovers their audio values, so the sliders and the undo history follow; the
// window makes one gesture one undo step.
//
// GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/core/Ptr.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "views/devices/graphs/RelativeDrag.h"

#include <utility>
#include <vector>

class TCrossoverDevice;
class TObservable;
class TRecolorableBitmapView;

class TCrossoverResponseView : public TView {
public:
  enum TCaptureKind : int { kCaptureNone = 0, kCaptureBand = 1, kCaptureCrossover = 2 };

  // The ranges the options menu offers, largest first.
  static constexpr int kRangeChoices[] = {96, 48, 24, 12, 6};
  // Pixels of vertical motion for R dB; the fine mode divides band motion by 10 and crossover
  // motion by 8 (16 against 2 view widths for the whole range).
  static constexpr float kBandPixels = 200.0f;
  static constexpr float kBandFineFactor = 10.0f;
  static constexpr float kCrossoverWidths = 2.0f;
  static constexpr float kCrossoverFineWidths = 16.0f;

  explicit TCrossoverResponseView(TCrossoverDevice* device);
  ~TCrossoverResponseView() override;

  TCrossoverDevice* Device() const { return mDevice.Get(); }
  TRecolorableBitmapView* OptionsButton() const { return mOptionsButton.Get(); }
  // Tests put a fake pointer here.
  TRelativeDrag& Drag() { return mDrag; }

  // Offsets from the top left of the band area (the view inset by 3).
  int CrossoverPosition(int index) const;
  int BandLevel(int band) const;
  // Window positions of the handles.
  TPointT<int> BandHandlePoint(int band) const;
  TPointT<int> CrossoverHandlePoint(int index) const;
  // (kind, index) under the window x: kind 0 nothing (-1), 1 a band, 2 a crossover.
  std::pair<int, int> HitTest(int x) const;

  int CaptureKind() const { return mCaptureKind; }
  int DraggedBand() const { return mDraggedBand; }
  int DraggedCrossover() const { return mDraggedCrossover; }

  // The decibel step of the grid for the range: 16, 8, 4, 2 or 1.
  static int DecibelStep(float range);
  // The grid's decibel values from the top down; 0 dB and -R dB get none.
  static std::vector<int> DecibelGridValues(float range);

  // "-96 dB" .. "-6 dB", the current range checked.
  TContextMenuEntries OptionsMenuEntries();
  void ShowOptionsMenu();
  // One of kRangeChoices; other values are ignored.
  void SetGraphRange(int range);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnSkinChanged() override;

private:
  void DrawBackground(TSurface& port);
  float Range() const;
  void SetShape(int shape);

  TPtr<TRecolorableBitmapView> mOptionsButton;
  TPtr<TCrossoverDevice> mDevice;
  TRelativeDrag mDrag;
  int mCaptureKind = kCaptureNone;
  int mDraggedBand = -1;
  int mDraggedCrossover = -1;
  int mShape = 0;
};
