#pragma once

// What the note column fixtures share, whatever the column is bound to: sine samples in an
// instrument document, the column with a resampler and scratch buffers, line notes, rendering
// and the voice slots' states.

#include "base/core/Ptr.h"
#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "player/voices/PlayerNoteColumn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class TNoteColumnTestDriver {
public:
  static constexpr int kDriverRate = 44100;
  static constexpr TCharacterPair kDriverEmptyField = MakeCharacterPair('F', 'F');

  // Sample `index` of the generator (the list grows to it): a sine of `hertz` at 44.1 kHz,
  // `frames` long.
  static TSample& AddSineSample(TInstrumentSampleGenerator& generator, int index, unsigned frames, double hertz) {
    while (generator.Samples().Count() <= index) {
      generator.InsertSample(generator.Samples().Count());
    }
    TSample& sample = *generator.Samples().At(index);
    EXPECT_TRUE(sample.CreateSampleBuffer(frames, 1, 16, kDriverRate));
    float* data = sample.ChannelData(0);
    for (unsigned frame = 0; frame < frames; ++frame) {
      data[frame] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hertz * frame / kDriverRate));
    }
    return sample;
  }
  // A new column (bound by the caller), its resampler and the scratch buffers.
  TPlayerNoteColumn& MakeColumn() {
    mpColumn = std::make_unique<TPlayerNoteColumn>();
    mpResampler = TPtr<TResampler>(new TResampler());
    mLeft.assign(4096, 0.0f);
    mRight.assign(4096, 0.0f);
    mVoiceBuffer.assign(8192, 0.0f);
    return *mpColumn;
  }
  TPlayerNoteColumn& Column() const { return *mpColumn; }
  // A line note with the instrument written and full volume (velocity `volume`).
  void Line(int note, int instrumentByte = 0, float volume = 1.0f,
            TCharacterPair volumeCharacters = kDriverEmptyField, bool glide = false, bool retrigger = false,
            int delay = -1) {
    Column().TriggerNoteOn(note, instrumentByte, volume, volumeCharacters, 0.5f, kDriverEmptyField, -1, -1, glide,
                           false, delay, retrigger);
  }
  bool Render(int frames) {
    std::fill(mLeft.begin(), mLeft.end(), 0.0f);
    std::fill(mRight.begin(), mRight.end(), 0.0f);
    return Column().Render(*mpResampler, mLeft.data(), mRight.data(), frames, 0, mVoiceBuffer.data(),
                           mVoiceBuffer.data() + frames);
  }
  int VoicesIn(int state) const {
    int count = 0;
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      count += Column().Voice(voice).State() == state ? 1 : 0;
    }
    return count;
  }
  // The slot that plays the note in a state; -1 for none.
  int VoiceOf(int note, int state) const {
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      if (Column().Voice(voice).Note() == note && Column().Voice(voice).State() == state) {
        return voice;
      }
    }
    return -1;
  }

  std::unique_ptr<TPlayerNoteColumn> mpColumn;
  TPtr<TResampler> mpResampler;
  std::vector<float> mLeft;
  std::vector<float> mRight;
  std::vector<float> mVoiceBuffer;
};
