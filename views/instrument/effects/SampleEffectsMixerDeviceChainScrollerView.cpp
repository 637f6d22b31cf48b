#include "views/instrument/effects/SampleEffectsMixerDeviceChainScrollerView.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "views/instrument/effects/SampleEffectsMixerView.h"

TSampleEffectsMixerDeviceChainScrollerView::TSampleEffectsMixerDeviceChainScrollerView(
    TSampleEffectsMixerView* mixer, TInstrumentSampleGenerator* generator)
    : TScrollerView(kPlainBar, kNoBar, kPlainBar, kAutoHideBar), mMixer(mixer), mGenerator(generator) {}

TSampleEffectsMixerDeviceChainScrollerView::~TSampleEffectsMixerDeviceChainScrollerView() = default;
