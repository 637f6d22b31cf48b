#pragma once

// The instrument the shells' tests and test hosts play: one sine sample (440 Hz, 16-bit scale,
// one second at 44.1 kHz) mapped to every key, in place of the instrument's samples.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"

#include <gtest/gtest.h>

#include <cmath>

inline void FillWithSineSample(TKorvaneInstrument& instrument) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  while (generator.Samples().Count() > 0) {
    generator.Samples().RemoveAt(0);
  }
  TSample* sample = generator.InsertSample(0);
  ASSERT_NE(sample, nullptr);
  sample->mName = TString(u"Sine");
  constexpr int kFrames = 44100;
  ASSERT_TRUE(sample->CreateSampleBuffer(kFrames, 1, 16, 44100));
  float* data = sample->ChannelData(0);
  for (int frame = 0; frame < kFrames; ++frame) {
    data[frame] = std::round(16000.0f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(frame) / 44100.0f));
  }
  sample->Mapping().SetNoteRange(TRange<int>(0, 127));
}
