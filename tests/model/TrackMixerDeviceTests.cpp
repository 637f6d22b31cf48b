// Track mixer devices: their parameters, the volume's pattern values, the level maxima, the
// master's clip indicator, auto gain, the transport names that follow the engine version, and
// reading the mixer from the old binary song format.

#include "model/GlobalSongData.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/model/SongTestSupport.h"
#include "tests/model/LegacyBytesSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TMixerParameter = TFilterDeviceParameter;

class TrackMixerDeviceTest : public SongTest {
protected:
  // Each call uses the same file name, so a test should hold one such file at a time; the loops
  // below release each file before they make the next.
  std::unique_ptr<TFile> LegacyFile(const std::vector<uint8_t>& bytes) {
    return OpenLegacyBytes(TemporaryFolder() + "legacy.bin", bytes);
  }
};

// A gain of 3 dB, 10^(3/20) or about 1.4125, worked out in double and narrowed once. The range
// checks compare it exactly.
const float kMixerMaximumGain = static_cast<float>(std::exp(3.0 * std::log(10.0) / 20.0));

TEST_F(TrackMixerDeviceTest, EveryKindHasItsNameAndTheMixerParameters) {
  struct TKindCase {
    TPtr<TTrackMixerDevice> mDevice;
    const char* mDeviceName;
    const char* mDisplayName;
  };
  const TKindCase kinds[] = {
      {TPtr<TTrackMixerDevice>(new TTrackMixerDevice()), "TrackVolPan", "Mixer"},
      {TPtr<TTrackMixerDevice>(new TSendTrackMixerDevice()), "SendTrackVolPan", "Mixer"},
      {TPtr<TTrackMixerDevice>(new TGroupTrackMixerDevice()), "GroupTrackVolPan", "Mixer"},
      {TPtr<TTrackMixerDevice>(new TMasterTrackMixerDevice()), "MasterTrackVolPan", "Mixer & Transport"},
  };
  // A slot of -1 stands for no automation slot. The rows follow the device's parameter order, so a
  // row's position is also its expected IndexInDevice().
  struct TParameterRow {
    const char* mName;
    float mMinimum;
    float mMaximum;
    float mDefault;
    TMixerParameter::TParameterType mType;
    TMixerParameter::TParameterPolarity mPolarity;
    int mSlot;
    int mFlags;
  };
  const TParameterRow rows[] = {
      {"IsActive", 0.0f, 1.0f, 1.0f, TMixerParameter::kSwitch, TMixerParameter::kUnipolar, -1, 0},
      {"Panning", 0.0f, 1.0f, 0.5f, TMixerParameter::kRamped, TMixerParameter::kBipolar, 25, 31},
      {"Volume", 0.0f, kMixerMaximumGain, 1.0f, TMixerParameter::kRamped, TMixerParameter::kUnipolar, 21, 31},
      {"Width", 0.0f, 127.0f, 0.0f, TMixerParameter::kRamped, TMixerParameter::kUnipolar, 32, 31},
      {"Post Panning", 0.0f, 1.0f, 0.5f, TMixerParameter::kRamped, TMixerParameter::kBipolar, -1, 0},
      {"Post Volume", 0.0f, kMixerMaximumGain, 1.0f, TMixerParameter::kRamped, TMixerParameter::kUnipolar, -1, 0},
  };
  for (const TKindCase& kind : kinds) {
    SCOPED_TRACE(kind.mDeviceName);
    const TTrackMixerDevice& device = *kind.mDevice;
    EXPECT_EQ(SongUtf8(device.DeviceName()), kind.mDeviceName);
    EXPECT_EQ(SongUtf8(device.DisplayName()), kind.mDisplayName);
    EXPECT_EQ(SongUtf8(device.PresetTypeName()), "DSP Device");
    EXPECT_TRUE(device.mSmoothParameterChanges.Value());
    // At least six, because the master adds its transport parameters behind these. The assertion
    // ends the test early, as the loop reads all six.
    ASSERT_GE(device.ParameterCount(), 6);
    for (int i = 0; i < 6; ++i) {
      const TParameterRow& row = rows[i];
      SCOPED_TRACE(row.mName);
      const TFilterDeviceParameter& parameter = *device.ParameterAt(i);
      EXPECT_EQ(SongUtf8(parameter.KeyName()), row.mName);
      EXPECT_EQ(parameter.IndexInDevice(), i);
      EXPECT_EQ(parameter.ValueRange().Min(), row.mMinimum);
      EXPECT_EQ(parameter.ValueRange().Max(), row.mMaximum);
      EXPECT_EQ(parameter.DefaultValue(), row.mDefault);
      EXPECT_EQ(parameter.ParameterType(), row.mType);
      EXPECT_EQ(parameter.Polarity(), row.mPolarity);
      EXPECT_EQ(parameter.mVisualization.Value(), TMixerParameter::kDeviceOnly);
      EXPECT_EQ(parameter.AutomationSlot(), row.mSlot);
      EXPECT_EQ(parameter.Flags(), row.mFlags);
    }
    // Compared by address: a slot leads to the very object that the accessor returns. Slot 32 is
    // the parameter with the key name Width, reached through Surround().
    EXPECT_EQ(device.GetParameterBySlot(21), &device.Volume());
    EXPECT_EQ(device.GetParameterBySlot(25), &device.Panning());
    EXPECT_EQ(device.GetParameterBySlot(32), &device.Surround());
    // Both texts show the defaults: 0.5 is the middle of the panning range, and a gain of 1 is 20
    // * log10(1) = 0 dB.
    EXPECT_EQ(SongUtf8(device.Panning().AudioValueString()), "Center");
    EXPECT_EQ(SongUtf8(device.Volume().AudioValueString()), "0.000 dB");
  }
}

TEST_F(TrackMixerDeviceTest, TheMasterCarriesTheTransportParameters) {
  const TPtr<TMasterTrackMixerDevice> master(new TMasterTrackMixerDevice());
  struct TTransportRow {
    const char* mName;
    float mMinimum;
    float mMaximum;
    float mDefault;
    TMixerParameter::TParameterType mType;
    float mShown;
    const char* mText;
  };
  const TTransportRow rows[] = {
      {"BPM", 20.0f, 999.0f, 120.0f, TMixerParameter::kRamped, 133.25f, "133.250"},
      {"LPB", 1.0f, 256.0f, 4.0f, TMixerParameter::kQuantized, 8.0f, "8"},
      {"TPL", 1.0f, 16.0f, 12.0f, TMixerParameter::kQuantized, 6.0f, "6"},
  };
  // Six mixer parameters come first, so the transport ones stand at 6, 7 and 8.
  ASSERT_EQ(master->ParameterCount(), 9);
  for (int i = 0; i < 3; ++i) {
    const TTransportRow& row = rows[i];
    SCOPED_TRACE(row.mName);
    TFilterDeviceParameter& parameter = *master->ParameterAt(6 + i);
    EXPECT_EQ(SongUtf8(parameter.KeyName()), row.mName);
    EXPECT_EQ(parameter.ValueRange().Min(), row.mMinimum);
    EXPECT_EQ(parameter.ValueRange().Max(), row.mMaximum);
    EXPECT_EQ(parameter.DefaultValue(), row.mDefault);
    EXPECT_EQ(parameter.ParameterType(), row.mType);
    EXPECT_EQ(parameter.Flags(), 18);
    EXPECT_EQ(parameter.AutomationSlot(), -1);
    EXPECT_EQ(parameter.AppliedImmediately(), 1);
    EXPECT_EQ(parameter.IntegerProperty(), 256);
    parameter.AudioValue().SetValue(row.mShown);
    EXPECT_EQ(SongUtf8(parameter.AudioValueString()), row.mText);
  }
  EXPECT_EQ(master->LpbAutomator().ValueConverter()->mLargeStep, 10.0f);
  EXPECT_EQ(master->TplAutomator().ValueConverter()->mLargeStep, 1.0f);
  EXPECT_FALSE(master->mAutoDcCorrection.Value());
  EXPECT_FALSE(master->mSoftClipping.Value());
  EXPECT_FALSE(master->mAutoGain.Value());
  EXPECT_EQ(TPtr<TTrackMixerDevice>(new TTrackMixerDevice())->Panning().IntegerProperty(), 1);
}

TEST_F(TrackMixerDeviceTest, VolumeMapsToPatternValuesAroundUnityGain) {
  const TPtr<TTrackMixerDevice> mixer(new TTrackMixerDevice());
  const TTrackVolumeDeviceParameter& volume = mixer->Volume();
  struct TToPatternCase {
    float mValue;
    unsigned mPattern;
  };
  // Gains from 0 to 1 spread over 0..192 and gains from 1 to the maximum over 192..255, with
  // fractions cut off: 0.999 * 192 = 191.8 gives 191, and half of the upper part adds 31 of 31.5.
  // Values outside the range land on its ends, so -1 gives 0 and 4 gives 255.
  const TToPatternCase toPattern[] = {{1.0f, 192},          {0.0f, 0},   {kMixerMaximumGain, 255}, {0.5f, 96},
                                      {0.999f, 191},        {1e-13f, 0}, {-1.0f, 0},               {4.0f, 255},
                                      {1.0f + (kMixerMaximumGain - 1.0f) / 2.0f, 192 + 31}};
  for (const TToPatternCase& patternCase : toPattern) {
    EXPECT_EQ(volume.ValueToPatternValue(patternCase.mValue), patternCase.mPattern) << patternCase.mValue;
  }
  struct TFromPatternCase {
    unsigned mPattern;
    float mValue;
  };
  // The way back has the same two parts: 96 / 192 = 0.5, and 255 is the maximum gain. A pattern
  // value of 400 is held at that maximum.
  const TFromPatternCase fromPattern[] = {
      {0, 0.0f}, {191, 191.0f / 192.0f}, {192, 1.0f}, {255, kMixerMaximumGain}, {96, 0.5f}, {400, kMixerMaximumGain}};
  for (const TFromPatternCase& patternCase : fromPattern) {
    // The divisions round, so a difference of a few float steps is allowed here.
    EXPECT_FLOAT_EQ(volume.PatternValueToValue(patternCase.mPattern), patternCase.mValue) << patternCase.mPattern;
  }
  // The other parameters keep the general mapping of their kind.
  EXPECT_EQ(mixer->Panning().ValueToPatternValue(1.0f), 255u);
}

TEST_F(TrackMixerDeviceTest, LevelsKeepTheirMaximaUntilCleared) {
  const TPtr<TTrackMixerDevice> mixer(new TTrackMixerDevice());
  const TScopedThreadRole audio(kThreadRoleAudio);
  mixer->AccumulateLevels(0.5f, 0.25f, 3.0f, 1.0f, 44100, 256);
  // Each level keeps a maximum of its own: the left peak stays from the first call and the right
  // one comes from this call. Squares are not summed, so 3 and 2 leave 3.
  mixer->AccumulateLevels(0.2f, 0.75f, 2.0f, 4.0f, 44100, 256);
  TTrackMixerLevels levels = mixer->LevelMaxima();
  EXPECT_EQ(levels.mPeakLeft, 0.5f);
  EXPECT_EQ(levels.mPeakRight, 0.75f);
  EXPECT_EQ(levels.mSquaresLeft, 3.0f);
  EXPECT_EQ(levels.mSquaresRight, 4.0f);
  mixer->ClearLevelMaxima();
  levels = mixer->LevelMaxima();
  // None of the levels fed in is negative, so a sum of 0 means that all four were cleared.
  EXPECT_EQ(levels.mPeakLeft + levels.mPeakRight + levels.mSquaresLeft + levels.mSquaresRight, 0.0f);
}

TEST_F(TrackMixerDeviceTest, AClippingBlockHoldsTheIndicatorForHalfASecond) {
  const TPtr<TMasterTrackMixerDevice> master(new TMasterTrackMixerDevice());
  const TScopedThreadRole audio(kThreadRoleAudio);
  master->AccumulateLevels(32768.0f, 100.0f, 0.0f, 0.0f, 44100, 256);
  EXPECT_FALSE(master->IsClipping()) << "full scale itself does not clip";
  master->AccumulateLevels(100.0f, 32768.5f, 0.0f, 0.0f, 44100, 256);
  EXPECT_TRUE(master->IsClipping());
  // Half a second at the block's sample rate: 44100 / 2 = 22050 frames. The clipping block sets
  // the full count and uses up none of it.
  EXPECT_EQ(master->ClipHoldFrames(), 22050);
  // Each quiet block takes off its 256 frames. After 86 of them 22016 frames are gone and 34
  // remain, so the indicator still shows.
  for (int block = 1; block <= 86; ++block) {
    master->AccumulateLevels(1000.0f, 1000.0f, 0.0f, 0.0f, 44100, 256);
    ASSERT_TRUE(master->IsClipping()) << "block " << block;
  }
  master->AccumulateLevels(1000.0f, 1000.0f, 0.0f, 0.0f, 44100, 256);
  EXPECT_FALSE(master->IsClipping()) << "the 87th quiet block";
  // With 34 frames left and a block of 256, the count stops at 0 and does not go negative.
  EXPECT_EQ(master->ClipHoldFrames(), 0);
}

TEST_F(TrackMixerDeviceTest, SwitchingAutoGainOnClearsTheIndicatorAndTheMaxima) {
  const TPtr<TMasterTrackMixerDevice> master(new TMasterTrackMixerDevice());
  // The role object lives inside the lambda, so the audio role ends with each call and mAutoGain
  // is changed outside it. A peak of 40000 lies above full scale and lights the indicator.
  const auto clip = [&] {
    const TScopedThreadRole audio(kThreadRoleAudio);
    master->AccumulateLevels(40000.0f, 1.0f, 9.0f, 1.0f, 48000, 64);
  };
  clip();
  // The assignment alone triggers the clearing of indicator, hold count and maxima; no further
  // call is needed.
  master->mAutoGain = true;
  EXPECT_FALSE(master->IsClipping());
  EXPECT_EQ(master->ClipHoldFrames(), 0);
  EXPECT_EQ(master->LevelMaxima().mPeakLeft, 0.0f);
  EXPECT_EQ(master->LevelMaxima().mSquaresLeft, 0.0f);

  // Auto gain is still on, yet the block lights the indicator again: the clearing belongs to the
  // moment of switching on, not to the state.
  clip();
  master->mAutoGain = false;
  EXPECT_TRUE(master->IsClipping()) << "switching off changes nothing";
  master->mAutoGain = true;
  EXPECT_FALSE(master->IsClipping());
  EXPECT_EQ(master->LevelMaxima().mPeakLeft, 0.0f);
}

TEST_F(TrackMixerDeviceTest, TransportNamesFollowTheSongsEngineVersion) {
  const TPtr<TKorvaneSong> song = NewSong();
  auto* master = dynamic_cast<TMasterTrackMixerDevice*>(
      song->Tracks().At(song->GetSequencerTrackCount())->FilterDevices().GetDevice(0));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(SongUtf8(master->LpbAutomator().DisplayName().Value()), "LPB") << "attaching alone renames nothing";
  struct TVersionCase {
    int mVersion;
    const char* mLines;
    const char* mTicks;
  };
  // The names change between versions 2 and 3. The order crosses that border at each step, so each
  // case expects names other than the ones before it, in both directions.
  const TVersionCase cases[] = {{2, "Speed", "(void)"}, {3, "LPB", "TPL"}, {1, "Speed", "(void)"}, {6, "LPB", "TPL"}};
  for (const TVersionCase& versionCase : cases) {
    song->GlobalSongData().mPlaybackEngineVersion = versionCase.mVersion;
    EXPECT_EQ(SongUtf8(master->LpbAutomator().DisplayName().Value()), versionCase.mLines) << versionCase.mVersion;
    EXPECT_EQ(SongUtf8(master->TplAutomator().DisplayName().Value()), versionCase.mTicks) << versionCase.mVersion;
  }
  // A mixer taken out of the song follows it no more.
  const TPtr<TFilterDevice> removed(master);
  TSequencerTrack* track = song->Tracks().At(song->GetSequencerTrackCount());
  // The chain lets go of the mixer here; the reference taken above keeps it alive for the last
  // check.
  track->FilterDevices().Devices().RemoveAt(0);
  song->GlobalSongData().mPlaybackEngineVersion = 2;
  // The loop ended at version 6 with the name LPB. A mixer that still followed the song would have
  // changed to Speed at version 2.
  EXPECT_EQ(SongUtf8(master->LpbAutomator().DisplayName().Value()), "LPB");
}

TEST_F(TrackMixerDeviceTest, OldSongTracksFillTheMixerAndTheTrackState) {
  struct TLegacyCase {
    const char* mName;
    TLegacyBytes mBytes;
    float mPanning;
    float mVolume;
    float mWidth;
    int mState;
  };
  // Two layouts are covered. Behind the name TrackDevice00 stand panning, volume, width and state,
  // and a state of 7 falls back to active. Without that name the chunk starts with panning and
  // volume; width and mute state may follow, each behind its own name. A missing width gives 0, a
  // missing mute state leaves the track as it was, and a mute byte of 1 gives off, 0 active.
  const TLegacyCase cases[] = {
      {"track device chunk", TLegacyBytes().Name("TrackDevice00").Float(0.25f).Float(0.8f).Int(40).Int(2), 0.25f,
       0.8f, 40.0f, TSequencerTrackTypes::kTrackStateMute},
      {"state outside the states", TLegacyBytes().Name("TrackDevice00").Float(0.5f).Float(1.0f).Int(0).Int(7),
       0.5f, 1.0f, 0.0f, TSequencerTrackTypes::kTrackStateActive},
      {"width and mute state", TLegacyBytes().Float(0.75f).Float(0.5f).Name("SurroundWidth").Int(64)
                                   .Name("MuteState").Byte(1),
       0.75f, 0.5f, 64.0f, TSequencerTrackTypes::kTrackStateOff},
      {"no width", TLegacyBytes().Float(0.1f).Float(0.2f).Name("MuteState").Byte(0), 0.1f, 0.2f, 0.0f,
       TSequencerTrackTypes::kTrackStateActive},
      {"values only", TLegacyBytes().Float(0.3f).Float(0.4f), 0.3f, 0.4f, 0.0f,
       TSequencerTrackTypes::kTrackStateMute},
  };
  for (const TLegacyCase& legacyCase : cases) {
    SCOPED_TRACE(legacyCase.mName);
    const TPtr<TKorvaneSong> song = NewSong();
    TSequencerTrack* track = InsertTrack(*song, 0, u"Old");
    // Starting from mute makes an untouched state visible: the last case stores no state and
    // expects mute to remain.
    track->SetState(TSequencerTrackTypes::kTrackStateMute);
    const TPtr<TTrackMixerDevice> mixer(new TTrackMixerDevice());
    // Reading the chunk also sets the track's state, so the mixer must stand in the track's chain
    // first.
    track->FilterDevices().Devices().InsertNode(mixer.Get(), 0);
    const std::unique_ptr<TFile> file = LegacyFile(legacyCase.mBytes.Data());
    mixer->ReadLegacyChunk(*file);
    // The search for an optional name must neither skip data nor fail at the end of the file: "no
    // width" goes straight on to MuteState, and "values only" ends after the volume.
    EXPECT_EQ(file->Position(), static_cast<int64_t>(legacyCase.mBytes.Data().size())) << "all bytes read";
    EXPECT_EQ(mixer->Panning().AudioValue().Value(), legacyCase.mPanning);
    EXPECT_EQ(mixer->Volume().AudioValue().Value(), legacyCase.mVolume);
    EXPECT_EQ(mixer->Surround().AudioValue().Value(), legacyCase.mWidth);
    EXPECT_EQ(track->mState.Value(), legacyCase.mState);
  }
}

TEST_F(TrackMixerDeviceTest, ACutLegacyChunkFailsAsAShortRead) {
  const TPtr<TTrackMixerDevice> mixer(new TTrackMixerDevice());
  // The 3 is the width; the state that belongs behind it is left out. In this layout the state is
  // not optional, so even the full length is too short.
  const std::vector<uint8_t> full = TLegacyBytes().Name("TrackDevice00").Float(0.5f).Float(1.0f).Int(3).Data();
  for (std::size_t length : {full.size(), std::size_t{18}, std::size_t{3}}) {
    SCOPED_TRACE(length);
    const std::unique_ptr<TFile> file = LegacyFile(std::vector<uint8_t>(full.begin(), full.begin() + length));
    try {
      mixer->ReadLegacyChunk(*file);
      // Reached when the read returns normally; without this line a missing exception would let
      // the test pass.
      ADD_FAILURE() << "no exception";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(SongUtf8(exception.Message()), "Unexpected end of file!");
    }
  }
}

TEST_F(TrackMixerDeviceTest, AccumulatingLevelsAllocatesNothing) {
  // Both devices are made before the real-time scope and the first count, because creating them
  // allocates.
  const TPtr<TMasterTrackMixerDevice> master(new TMasterTrackMixerDevice());
  const TPtr<TTrackMixerDevice> mixer(new TTrackMixerDevice());
  const TScopedThreadRole audio(kThreadRoleAudio);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int block = 0; block < 100; ++block) {
    // One block in ten clips, so the run covers setting the hold and counting it down: nine quiet
    // blocks take 9 * 512 = 4608 of the 22050 frames before it is set again.
    const float peak = block % 10 == 0 ? 40000.0f : 100.0f;
    master->AccumulateLevels(peak, peak, 1.0f, 1.0f, 44100, 512);
    mixer->AccumulateLevels(peak, 1.0f, 1.0f, 1.0f, 44100, 512);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  // The loud peak outlasts the 90 quiet blocks, which also shows that the calls did their work.
  EXPECT_EQ(master->LevelMaxima().mPeakLeft, 40000.0f);
}

}  // namespace
