#pragma once

// The instrument the shells' tests, test hosts and benchmarks play: one sine sample (440 Hz,
// 16-bit scale, one second at 44.1 kHz) mapped to every key, in place of the instrument's
// samples. Looped with no new-note action, each note keeps sounding on its own voice. False
// when the sample could not be made. GUI role.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"

#include <cmath>

enum class EShellSineVoices { kPlain, kLoopedAndKept };

inline bool FillWithSineSample(TKorvaneInstrument& instrument, EShellSineVoices voices = EShellSineVoices::kPlain) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  while (generator.Samples().Count() > 0) {
    generator.Samples().RemoveAt(0);
  }
  TSample* sample = generator.InsertSample(0);
  constexpr int kFrames = 44100;
  if (!sample || !sample->CreateSampleBuffer(kFrames, 1, 16, 44100)) {
    return false;
  }
  sample->mName = TString(u"Sine");
  float* data = sample->ChannelData(0);
  for (int frame = 0; frame < kFrames; ++frame) {
    data[frame] = std::round(16000.0f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(frame) / 44100.0f));
  }
  sample->Mapping().SetNoteRange(TRange<int>(0, 127));
  if (voices == EShellSineVoices::kLoopedAndKept) {
    sample->mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    sample->mLoopStart = 0u;
    sample->mLoopEnd = static_cast<unsigned>(kFrames);
    sample->mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
  }
  return true;
}
