#pragma once

// TMetaMixerDeviceView ("*Meta Mixer"): the destination row with Dest. Min, Dest. Max and the
// scaling on top, below it the three inputs A, B and C (a slider each, and the weight's value
// box with its automation indicator) beside the weight graph, the output meter on the right.
//
// TMetaMixerWeightGraphView: a small bar split into one segment per weight, each as wide as its
// weight's share of the sum, lettered when the letter fits; "No output" when the weights sum to
// nothing (zero, negative or not a number). It caches the three weights from their notifiers
// and reads no other state. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"
#include "views/devices/meta/MetaDeviceView.h"

#include <array>
#include <vector>

class TMetaMixerDevice;
class TObservable;
class TTextView;

class TMetaMixerWeightGraphView : public TView {
public:
  static constexpr int kWidth = 115;
  static constexpr int kHeight = 51;

  // One weight's part of the inner width: its offset from the inner left edge and its width.
  struct TSegment {
    int mWeight = 0;  // 0 .. 2: A, B, C
    int mOffset = 0;
    int mWidth = 0;
    bool operator==(const TSegment&) const = default;
  };

  explicit TMetaMixerWeightGraphView(TMetaMixerDevice* device);
  ~TMetaMixerWeightGraphView() override;

  void Draw(TSurface& port) override;

  const std::array<float, 3>& Weights() const { return mWeights; }
  // The segments of the weights over the inner width; none when the sum is not above 0.
  static std::vector<TSegment> Segments(const std::array<float, 3>& weights, int innerWidth);
  static bool HasOutput(const std::array<float, 3>& weights);

private:
  void OnWeightChanged(TObservable* sender, int code);

  std::array<float, 3> mWeights{0.0f, 0.0f, 0.0f};
  TWeakPtr<TMetaMixerDevice> mDevice;
};

class TMetaMixerDeviceView : public TMetaDeviceView {
public:
  explicit TMetaMixerDeviceView(TMetaMixerDevice* device);

  TMetaMixerWeightGraphView* WeightGraph() const { return mWeightGraph.Get(); }
  // 0 .. 2: A, B, C.
  TView* InputSlider(int index) const { return mInputSliders[size_t(index)].Get(); }
  TView* WeightBox(int index) const { return mWeightBoxes[size_t(index)].Get(); }
  // "Min", "Max", "Scaling" over the destination row.
  TTextView* RangeCaption(int index) const { return mRangeCaptions[size_t(index)]; }

private:
  void OnLinkChanged();

  TPtr<TMetaMixerWeightGraphView> mWeightGraph;
  std::array<TPtr<TView>, 3> mInputSliders;
  std::array<TPtr<TView>, 3> mWeightBoxes;
  std::array<TTextView*, 3> mRangeCaptions{nullptr, nullptr, nullptr};
};
