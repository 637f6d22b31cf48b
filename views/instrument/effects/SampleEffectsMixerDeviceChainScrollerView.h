#pragma once

// TSampleEffectsMixerDeviceChainScrollerView: the scrolled list of one instrument's mixer rows
// in the sample effects mixer. Its rows (SampleEffectsMixerDeviceChainView.h) reach the mixer
// and the instrument's sample generator through it. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/widgets/scrolling/ScrollerView.h"

class TInstrumentSampleGenerator;
class TSampleEffectsMixerView;

class TSampleEffectsMixerDeviceChainScrollerView : public TScrollerView {
public:
  TSampleEffectsMixerDeviceChainScrollerView(TSampleEffectsMixerView* mixer, TInstrumentSampleGenerator* generator);
  ~TSampleEffectsMixerDeviceChainScrollerView() override;

  TSampleEffectsMixerView* Mixer() const { return mMixer.Get(); }
  TInstrumentSampleGenerator* Generator() const { return mGenerator.Get(); }

private:
  TWeakPtr<TSampleEffectsMixerView> mMixer;
  TPtr<TInstrumentSampleGenerator> mGenerator;
};
