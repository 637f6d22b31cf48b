#pragma once

// A voice instrument without a song, a player instrument or effect chains: samples made from
// sample documents the test fills (alone, or those of an instrument document with its split map
// and modulation sets), the global values it sets, and a record of where the voices sent their
// output (chain inputs, the direct buffer).

#include "base/core/Ptr.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <cstdlib>
#include <vector>

class TFakeVoiceInstrument final : public TPlayerVoiceInstrument {
public:
  // One block a voice mixed into a chain's input (mChain) or the direct buffer (mChain -1).
  struct TMix {
    int mChain;
    int mFrames;
    int mOffset;
    float mFirstLeft;
  };

  float mVolume = 1.0f;
  int mTranspose = 0;
  double mRetuning = 0.0;
  int mChainCount = 0;
  int mDirectPathDelay = 0;
  std::vector<TMix> mMixes;

  TFakeVoiceInstrument() { mMixes.reserve(64); }

  // A sample of `frames` frames of the constant `value`, mono at 44.1 kHz; the document's
  // settings are for the test to set before it adds the sample.
  static TPtr<TSample> MakeDocument(unsigned frames, float value) {
    TPtr<TSample> document(new TSample());
    if (document->CreateSampleBuffer(frames, 1, 16, 44100)) {
      float* data = document->ChannelData(0);
      for (unsigned frame = 0; frame < frames; ++frame) {
        data[frame] = value;
      }
    }
    return document;
  }
  void AddSample(TPlayerVoiceContext& context, const TPtr<TSample>& document) {
    mDocuments.push_back(document);
    mSamples.push_back(
        TPtr<TPlayerSample>(new TPlayerSample(&context, this, static_cast<int>(mSamples.size()), document.Get())));
  }
  // The samples, modulation sets and split map of the instrument document as they stand, and
  // its global volume and transpose (later changes of the document are not followed).
  void BuildFrom(TPlayerVoiceContext& context, TKorvaneInstrument& instrument, int index = 0) {
    mIndex = index;
    mpInstrument = &instrument;
    TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
    for (int index = 0; index < generator.Samples().Count(); ++index) {
      AddSample(context, TPtr<TSample>(generator.Samples().At(index)));
    }
    for (int index = 0; index < generator.ModulationSets().Count(); ++index) {
      mModulationSets.push_back(TPtr<TPlayerSampleModulationSet>(
          new TPlayerSampleModulationSet(&context, nullptr, generator.ModulationSets().At(index))));
    }
    mpSplitMap = TPtr<TPlayerSampleSplitMap>(new TPlayerSampleSplitMap(&generator));
    TPtr<TPlayerSampleSplitTable> table = TPlayerSampleSplitMap::BuildTable(mSamples);
    mpSplitMap->InstallTable(table);
    mVolume = instrument.GlobalProperties().mVolume.Value();
    mTranspose = instrument.GlobalProperties().mTranspose.Value();
  }

  int VoiceInstrumentIndex() const override { return mIndex; }
  // Only an instrument built from a document has one (the note columns' routing reads it).
  TKorvaneInstrument& InstrumentDocument() const override {
    if (!mpInstrument) {
      std::abort();
    }
    return *mpInstrument;
  }
  float InstrumentVolume() const override { return mVolume; }
  int InstrumentTranspose() const override { return mTranspose; }
  double FractionalRetuning(int, double) const override { return mRetuning; }

  int SampleCount() const override { return static_cast<int>(mSamples.size()); }
  TPlayerSample* Sample(int index) const override {
    return index >= 0 && index < SampleCount() ? mSamples[static_cast<std::size_t>(index)].Get() : nullptr;
  }
  void LayoutValuesChanged() override {
    if (mpSplitMap) {
      TPtr<TPlayerSampleSplitTable> table = TPlayerSampleSplitMap::BuildTable(mSamples);
      mpSplitMap->InstallTable(table);
    }
  }
  TPlayerSampleSplitMap& SplitMap() const override {
    if (!mpSplitMap) {
      std::abort();
    }
    return *mpSplitMap;
  }
  TPlayerSampleModulationSet* ModulationSet(int index) const override {
    return index >= 0 && index < static_cast<int>(mModulationSets.size())
               ? mModulationSets[static_cast<std::size_t>(index)].Get()
               : nullptr;
  }

  int DeviceChainCount() const override { return mChainCount; }
  void TellChainsOfNoteOn(int, int, int, int) const override {}
  void TellChainsOfNoteOff(int, int, int) const override {}
  void TellChainsOfAftertouch(int, int, int) const override {}
  bool MixIntoChainInput(int chain, const float* left, const float*, int frames, int offset) override {
    if (chain < 0 || chain >= mChainCount) {
      return false;
    }
    mMixes.push_back({chain, frames, offset, left[0]});
    return true;
  }
  int LatencyOffset() const override { return 0; }

  int DirectPathDelay() const override { return mDirectPathDelay; }
  void MixIntoDirectBuffer(const float* left, const float*, int frames, int offset) override {
    mMixes.push_back({-1, frames, offset, left[0]});
  }
  void SetOutputRouting(int, bool) override {}

private:
  int mIndex = 0;
  // The documents outlive the player objects that observe them.
  TKorvaneInstrument* mpInstrument = nullptr;
  std::vector<TPtr<TSample>> mDocuments;
  std::vector<TPtr<TPlayerSample>> mSamples;
  std::vector<TPtr<TPlayerSampleModulationSet>> mModulationSets;
  TPtr<TPlayerSampleSplitMap> mpSplitMap;
};
