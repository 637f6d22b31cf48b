#pragma once

// A voice instrument without a song, an instrument or effect chains: samples made from sample
// documents the test fills, the global values it sets, and a record of where the voices sent
// their output (chain inputs, the direct buffer).

#include "base/core/Ptr.h"
#include "model/instrument/Sample.h"
#include "player/voices/PlayerSample.h"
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

  int VoiceInstrumentIndex() const override { return 0; }
  // The note columns' routing reads the document; the voices alone never do.
  TKorvaneInstrument& InstrumentDocument() const override { std::abort(); }
  float InstrumentVolume() const override { return mVolume; }
  int InstrumentTranspose() const override { return mTranspose; }
  double FractionalRetuning(int, double) const override { return mRetuning; }

  int SampleCount() const override { return static_cast<int>(mSamples.size()); }
  TPlayerSample* Sample(int index) const override {
    return index >= 0 && index < SampleCount() ? mSamples[static_cast<std::size_t>(index)].Get() : nullptr;
  }
  TPlayerSampleSplitMap& SplitMap() const override { std::abort(); }
  void RebuildSplitMap() override {}
  TPlayerSampleModulationSet* ModulationSet(int) const override { return nullptr; }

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
  // The documents outlive the player samples that observe them.
  std::vector<TPtr<TSample>> mDocuments;
  std::vector<TPtr<TPlayerSample>> mSamples;
};
