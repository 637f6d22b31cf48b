#pragma once

// TBusCompressorDeviceView: the view of "Bus Compressor". A slider for every parameter but
// "IsActive" and the last one ("Knee"), then a framed meter rack that wraps beside them: the
// transfer curve, the dB legend and the input (with the threshold marker), gain and output
// meters. The header row holds the side-chain indicator and the knee corner: the knee's name,
// its mini slider with its automation indicator and its value text, on which a vertical drag
// changes the knee. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/dynamics/CompressorMeters.h"

class TBusCompressorDevice;
class TCompressorShapeView;
class TFilterDeviceParameter;
class TRowRack;
class TTextView;
template <class T>
class TValueDragger;

class TBusCompressorDeviceView : public TDynamicsDeviceView {
public:
  static constexpr int kShapeSize = 82;
  static constexpr int kMeterHeight = 82;
  static constexpr int kRackBackgroundStyle = 11;
  static constexpr int kKneeLabelWidth = 30;
  static constexpr int kKneeSliderWidth = 50;
  static constexpr int kKneeSliderHeight = 14;
  static constexpr int kKneeTextWidth = 78;

  explicit TBusCompressorDeviceView(TBusCompressorDevice* device);

  // The knee's value as its converter shows it.
  TString KneeText() const;

  TRowRack* MeterRack() const { return mMeterRack.Get(); }
  TRowRack* KneeCorner() const { return mKneeCorner.Get(); }
  TCompressorShapeView* Shape() const { return mShape.Get(); }
  const TCompressorMeters& Meters() const { return mMeters; }
  TTextView* KneeTextView() const { return mKneeText.Get(); }
  TValueDragger<float>* KneeDragger() const { return mKneeDragger.Get(); }

private:
  TBusCompressorDevice* BusCompressor() const;
  TFilterDeviceParameter& KneeParameter() const;
  void BuildKneeCorner();
  void BuildMeterRack(TBusCompressorDevice& device);

  TPtr<TRowRack> mMeterRack;
  TPtr<TRowRack> mKneeCorner;
  TPtr<TCompressorShapeView> mShape;
  TCompressorMeters mMeters;
  TPtr<TTextView> mKneeText;
  TPtr<TValueDragger<float>> mKneeDragger;
};
