// A sample's part in slicing: the master is prepared when its first marker arrives, and every
// slice sample is made an alias of it with its playback settings and named after it.

#include "base/text/NumberFormatting.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSplitMap.h"

// Leaves this sample at index 0 as the generator's only sample, then lays out the drum-kit
// keyzones from the current kit settings. With this sample at index 2 of 4, it swaps with 1 and
// then with 0, after which samples 3, 2 and 1 are deleted.
void TSample::PrepareForSlicing() {
  TInstrumentSampleGenerator* generator = GetSampleGenerator();
  if (!generator) {
    return;
  }
  // Must come before the trimming, which deletes from the end and spares only index 0. The loop
  // ends because each swap lowers mSampleIndex by one.
  while (mSampleIndex > 0) {
    generator->SwapSamples(mSampleIndex, mSampleIndex - 1, false);
  }
  while (generator->GetSampleCount() > 1) {
    generator->DeleteSample(generator->GetSampleCount() - 1, false, true);
  }
  const TInstrumentSampleGenerator::TDrumkitSettings kit = TInstrumentSampleGenerator::DrumkitSettings();
  generator->SplitMap().GenerateDrumkitSampleMap(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
}

void TSample::MakeSliceSample() {
  mIsAlias = true;
  UpdateSliceName();
  const TInstrumentSampleGenerator* generator = GetSampleGenerator();
  if (!generator || generator->GetSampleCount() == 0) {
    return;
  }
  const TSample& master = *generator->GetSample(0);
  mInterpolationMode.SetValue(master.mInterpolationMode.Value());
  mNewNoteAction.SetValue(master.mNewNoteAction.Value());
  mVolume = master.mVolume.Value();
  mPanning = master.mPanning.Value();
  mTranspose = master.mTranspose.Value();
  mFinetune = master.mFinetune.Value();
  mAutoSeek = master.mAutoSeek.Value();
  mAutoFade = master.mAutoFade.Value();
  mLoopMode.SetValue(master.mLoopMode.Value());
  mLoopRelease = master.mLoopRelease.Value();
  // The loop mode is the master's, but its loop points are not taken over: the loop spans the
  // slice's own frames.
  mLoopStart = 0u;
  mLoopEnd = static_cast<unsigned>(FrameCount());
}

// Index 10 under a master named "Pad" gives "Pad (S#0A)". Index 0 is skipped, so the master never
// gets a suffix added to its own name.
void TSample::UpdateSliceName() {
  const TInstrumentSampleGenerator* generator = GetSampleGenerator();
  if (!generator || mSampleIndex <= 0 || generator->GetSampleCount() == 0) {
    return;
  }
  mName = generator->GetSample(0)->mName.Value() + TString(u" (S#") + IntToString(mSampleIndex, TString(u"%02X")) +
          TString(u")");
}
