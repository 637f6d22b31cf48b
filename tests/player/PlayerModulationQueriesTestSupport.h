#pragma once

// What the modulation display query tests share: a song whose instrument 0 plays a sample
// through a modulation set with an operand (volume) and a stepper (pitch), instrument 1 a
// sample through a set without a stepper; track 0, the master, then a send track. Notes go in
// through the song on the Audio role and blocks render through the engine.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/tracks/SequencerSendTrack.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

class PlayerModulationQueriesTest : public PlayerEngineTest {
protected:
  static constexpr int kQueryFrames = 256;

  TPlayerEngine& Build() {
    for (const char16_t* name : {u"Stepped", u"Plain"}) {
      TKorvaneInstrument* instrument = AppendInstrument(Song(), name);
      TSample& sample = *instrument->SampleGenerator().Samples().At(0);
      EXPECT_TRUE(sample.CreateSampleBuffer(400000, 1, 16, 44100));
      float* data = sample.ChannelData(0);
      for (unsigned frame = 0; frame < 400000; ++frame) {
        data[frame] = (frame / 50) % 2 == 0 ? 0.25f : -0.25f;
      }
      TSampleModulationSet& set = *instrument->SampleGenerator().InsertModulationSet(0);
      auto* operand = new TSampleOperandModulationDevice();
      operand->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
      operand->Value().mValue = 0.75f;
      set.Devices().AppendNode(operand);
      if (!mpOperand) {
        mpOperand = operand;
        mpStepper = new TSampleStepperModulationDevice();
        mpStepper->mTarget.SetValue(TInstrumentTypes::kModulationTargetPitch);
        set.Devices().AppendNode(mpStepper.Get());
      }
      sample.mModulationSetIndex = 0;
    }
    InsertTrack(Song(), 0, u"T");
    const TPtr<TSequencerTrack> send(new TSequencerSendTrack());
    Song().Tracks().InsertNode(send.Get(), Song().Tracks().Count());
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    SetPairs(*mpEngine, 1, 1);
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->SetSampleRate(44100);
    return *mpEngine;
  }
  void TearDown() override {
    mpOperand = nullptr;
    mpStepper = nullptr;
    PlayerEngineTest::TearDown();
  }
  // On the Audio role.
  void Note(int column, int note, int instrument) const {
    mpEngine->PlayerSong().TriggerNoteOn(0, column, note, instrument, -1, 1.0f, 0.5f, -1, false, false);
  }
  void Render(int blocks) {
    for (int block = 0; block < blocks; ++block) {
      mOutputs.Fill(0.0f);
      ProcessBlock(*mpEngine, mInputs, mOutputs, kQueryFrames, nullptr);
    }
  }

  TPlayerEngine* mpEngine = nullptr;
  TPtr<TSampleModulationDevice> mpOperand;
  TPtr<TSampleStepperModulationDevice> mpStepper;
  TEngineTestChannels mInputs{1, kQueryFrames};
  TEngineTestChannels mOutputs{1, kQueryFrames};
};
