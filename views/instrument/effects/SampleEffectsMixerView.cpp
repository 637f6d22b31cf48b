#include "views/instrument/effects/SampleEffectsMixerView.h"

#include "model/devices/FilterDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/effects/SampleEffectsView.h"

TSampleEffectsMixerView::TSampleEffectsMixerView(TSampleEffectsView* page, TKorvaneSong* song)
    : mPage(page), mSong(song) {}

TSampleEffectsMixerView::~TSampleEffectsMixerView() = default;

void TSampleEffectsMixerView::OnSelectionChanged() {
  TSampleEffectsView* page = mPage.Get();
  TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  if (!page || !instrument) {
    return;
  }
  const TSampleFilterDeviceChain* chain = instrument->SampleGenerator().GetSelectedDeviceChain();
  page->BringDeviceIntoView(chain ? chain->GetSelectedDevice() : nullptr);
}
