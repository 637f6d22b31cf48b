#pragma once

// TValueConverterProxy<float>: a converter for a value held in another range than the one of
// the converter that should show it: the minimum and maximum of a macro or meta-device mapping,
// held as 0..1 and shown in the units of the destination parameter. It knows its target
// converter and the target's value range; without a target it is a percentage (0 to 100, "%").
// A proxy never targets itself. The re-entrancy counter lets a forwarding call that comes back
// to the proxy fall back to the plain percentage.
//
// GUI thread, like the widgets that show it.

#include "base/core/Ptr.h"
#include "dsp/converters/ValueConverter.h"

template <class T>
class TValueConverterProxy;

template <>
class TValueConverterProxy<float> : public TValueConverter<float> {
public:
  TValueConverterProxy();
  ~TValueConverterProxy() override;

  // Null (or the proxy itself, which is refused) with any range: no target.
  void SetTarget(const TPtr<TValueConverter<float>>& converter, const TRange<float>& range);
  const TPtr<TValueConverter<float>>& Target() const { return mpTarget; }
  const TRange<float>& TargetRange() const { return mTargetRange; }

  // With a target and outside a forwarded call: the value is carried from the caller's range
  // into the target range, the target answers for the target range and the answer comes back
  // (steps and parsed values scaled into the caller's range, texts unchanged). Otherwise, and
  // when either range is empty, the plain percentage.
  float StepUp(float value, const TRange<float>& range) const override;
  float StepDown(float value, const TRange<float>& range) const override;
  float LargeStepUp(float value, const TRange<float>& range) const override;
  float LargeStepDown(float value, const TRange<float>& range) const override;
  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // Raised for the duration of a forwarded call.
  int ReentrancyCount() const { return mReentrancyCount; }

protected:
  // True when the call may go to the target; the forwarding scope raises the counter.
  bool Forwards(const TRange<float>& range) const;
  float ToTarget(float value, const TRange<float>& range) const;
  float StepFromTarget(float step, const TRange<float>& range) const;

  TPtr<TValueConverter<float>> mpTarget;
  TRange<float> mTargetRange{0.0f, 0.0f};
  mutable int mReentrancyCount = 0;
};
