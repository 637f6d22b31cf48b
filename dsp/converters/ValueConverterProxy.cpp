#include "dsp/converters/ValueConverterProxy.h"

namespace {

// Raises the proxy's re-entrancy counter for one forwarded call, also when it throws.
class TProxyForwardingScope {
public:
  explicit TProxyForwardingScope(int& counter) : mCounter(counter) { ++mCounter; }
  ~TProxyForwardingScope() { --mCounter; }
  TProxyForwardingScope(const TProxyForwardingScope&) = delete;
  TProxyForwardingScope& operator=(const TProxyForwardingScope&) = delete;

private:
  int& mCounter;
};

double ProxySpan(const TRange<float>& range) {
  return static_cast<double>(range.Max()) - static_cast<double>(range.Min());
}

}  // namespace

TValueConverterProxy<float>::TValueConverterProxy()
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                             TString(u"%g")) {}

TValueConverterProxy<float>::~TValueConverterProxy() = default;

void TValueConverterProxy<float>::SetTarget(const TPtr<TValueConverter<float>>& converter,
                                            const TRange<float>& range) {
  if (converter.Get() == this) {
    return;
  }
  mpTarget = converter;
  mTargetRange = range;
}

bool TValueConverterProxy<float>::Forwards(const TRange<float>& range) const {
  // Empty ranges cannot be mapped into each other: those calls stay with the percentage.
  return mpTarget && mReentrancyCount == 0 && ProxySpan(range) != 0.0 && ProxySpan(mTargetRange) != 0.0;
}

float TValueConverterProxy<float>::ToTarget(float value, const TRange<float>& range) const {
  return static_cast<float>(static_cast<double>(mTargetRange.Min()) +
                            ProxySpan(mTargetRange) * (static_cast<double>(value) - range.Min()) /
                                ProxySpan(range));
}

float TValueConverterProxy<float>::StepFromTarget(float step, const TRange<float>& range) const {
  return static_cast<float>(ProxySpan(range) * static_cast<double>(step) / ProxySpan(mTargetRange));
}

float TValueConverterProxy<float>::StepUp(float value, const TRange<float>& range) const {
  if (!Forwards(range)) {
    return TValueConverter<float>::StepUp(value, range);
  }
  TProxyForwardingScope scope(mReentrancyCount);
  return StepFromTarget(mpTarget->StepUp(ToTarget(value, range), mTargetRange), range);
}

float TValueConverterProxy<float>::StepDown(float value, const TRange<float>& range) const {
  if (!Forwards(range)) {
    return TValueConverter<float>::StepDown(value, range);
  }
  TProxyForwardingScope scope(mReentrancyCount);
  return StepFromTarget(mpTarget->StepDown(ToTarget(value, range), mTargetRange), range);
}

float TValueConverterProxy<float>::LargeStepUp(float value, const TRange<float>& range) const {
  if (!Forwards(range)) {
    return TValueConverter<float>::LargeStepUp(value, range);
  }
  TProxyForwardingScope scope(mReentrancyCount);
  return StepFromTarget(mpTarget->LargeStepUp(ToTarget(value, range), mTargetRange), range);
}

float TValueConverterProxy<float>::LargeStepDown(float value, const TRange<float>& range) const {
  if (!Forwards(range)) {
    return TValueConverter<float>::LargeStepDown(value, range);
  }
  TProxyForwardingScope scope(mReentrancyCount);
  return StepFromTarget(mpTarget->LargeStepDown(ToTarget(value, range), mTargetRange), range);
}

TString TValueConverterProxy<float>::ValueToString(float value, const TRange<float>& range) const {
  if (!Forwards(range)) {
    return TValueConverter<float>::ValueToString(value, range);
  }
  TProxyForwardingScope scope(mReentrancyCount);
  return mpTarget->ValueToString(ToTarget(value, range), mTargetRange);
}

bool TValueConverterProxy<float>::StringToValue(float& value, const TString& text,
                                                const TRange<float>& range) const {
  if (!Forwards(range)) {
    return TValueConverter<float>::StringToValue(value, text, range);
  }
  TProxyForwardingScope scope(mReentrancyCount);
  float parsed = 0.0f;
  if (!mpTarget->StringToValue(parsed, text, mTargetRange)) {
    return false;
  }
  value = static_cast<float>(static_cast<double>(range.Min()) +
                             ProxySpan(range) * (static_cast<double>(parsed) - mTargetRange.Min()) /
                                 ProxySpan(mTargetRange));
  return true;
}
