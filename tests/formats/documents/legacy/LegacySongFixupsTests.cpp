/*
 * Converts songs filled with old codes and compares the cells, envelopes and settings that come
 * out. Tests write into pattern 0 of a small song, run either one conversion step or the whole of
 * FixUpLegacySong, and read the cells back as short texts such as "ZT 90". The steps build on each
 * other and change the song in place, so running one twice gives a different result, and tests
 * that check a step and the whole take care of what the first run left. Some conversions wait in
 * the song's queue of post-load actions, which has to be empty at the end.
 */
#include "formats/documents/legacy/LegacySongFixups.h"
#include "model/devices/Envelope.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/GlobalSongData.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string FixupCode(TCharacterPair pair) { return std::string({FirstCharacter(pair), SecondCharacter(pair)}); }

// A device whose first parameter switches and whose second is bipolar.
class TLegacyFixupDevice : public TEffectDevice {
public:
  TLegacyFixupDevice()
      : TEffectDevice(TString(u"Stepper"), TString(u"Stepper"), TString()),
        mpMode(new TFilterDeviceParameter(TString(u"Mode"), TRange<float>(0.0f, 1.0f), 0.0f,
                                          TFilterDeviceParameter::kSwitch, TFilterDeviceParameter::kUnipolar,
                                          TFilterDeviceParameter::kDeviceOnly)),
        mpPan(new TFilterDeviceParameter(TString(u"Pan"), TRange<float>(-1.0f, 1.0f), 0.0f,
                                         TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar,
                                         TFilterDeviceParameter::kDeviceOnly)) {
    // The order of these two calls gives the parameters their indices, which commands and
    // envelopes use to address them: "Mode" comes first and "Pan" second.
    AddParameterMember(mpMode.Get(), TString(u"mpMode"));
    AddParameterMember(mpPan.Get(), TString(u"mpPan"));
  }

private:
  TPtr<TFilterDeviceParameter> mpMode;
  TPtr<TFilterDeviceParameter> mpPan;
};

// Three sequencer tracks with their mixers, the master and one pattern of 64 lines.
class LegacySongFixupsTest : public PatternTrackTest {
protected:
  void SetUp() override {
    PatternTrackTest::SetUp();
    // The base fixture's song is cut to a known layout, so that track indices 0 to 2 are sequencer
    // tracks and the master follows at 3.
    mSong->SetNumberOfTracks(3, 1);
    Pool().SetNumberOfPatterns(1);
  }
  static constexpr int kMaster = 3;

  void SetNote(int track, int row, int column, uint8_t instrument, const char* volume, const char* panning = "FF") {
    // The line is copied, changed in one column and written back, so that several calls can fill
    // different columns of the same row. "FF" stands for an empty volume or panning.
    TPatternLine line = Slot(0, track).GetLine(row);
    line.SetNoteColumn(column, TPatternLineNoteColumn{48, instrument, Pair(volume), Pair(panning), 0, Pair("00"), 0}, false);
    Slot(0, track).SetLine(row, line, false);
  }
  void SetEffect(int track, int row, int column, const char* number, uint8_t value) {
    TPatternLine line = Slot(0, track).GetLine(row);
    line.SetEffectColumn(column, TPatternLineEffectColumn{Pair(number), value}, false);
    Slot(0, track).SetLine(row, line, false);
  }
  std::string Volume(int track, int row, int column = 0) const {
    return FixupCode(Slot(0, track).GetLine(row).NoteColumn(column).mVolume);
  }
  std::string Panning(int track, int row, int column = 0) const {
    return FixupCode(Slot(0, track).GetLine(row).NoteColumn(column).mPanning);
  }
  std::string Effect(int track, int row, int column) const {
    const TPatternLineEffectColumn& effect = Slot(0, track).GetLine(row).EffectColumn(column);
    // Two characters, a space, two hex digits and the NUL take 6 of the 8 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%s %02X", FixupCode(effect.mNumber).c_str(), effect.mValue);
    return text;
  }
  TKorvaneInstrument* AddInstrument(bool midiOutput) {
    TKorvaneInstrument* instrument = AppendInstrument(*mSong, u"I");
    // An instrument counts as played by a MIDI output once its MIDI generator names a device.
    // Tests refer to instruments by the order in which they were added.
    if (midiOutput) {
      instrument->MidiGenerator().mDeviceName = TString(u"Out 1");
    }
    return instrument;
  }
};

TEST_F(LegacySongFixupsTest, NoteVolumesDoubleForSampleInstrumentsOnly) {
  AddInstrument(false);
  AddInstrument(true);
  struct TCase {
    uint8_t mInstrument;
    const char* mVolume;
    const char* mAfterVolumes;
    const char* mAtTheEnd;
  };
  // Values are hex and doubling stops at 80: 30 becomes 60, while 60 would be C0 and is held to
  // 80. A 90 is already above this limit, so the volume step leaves it alone, and a later step of
  // the whole conversion turns it into I0.
  const std::vector<TCase> cases = {
      {0, "40", "80", "80"}, {0, "30", "60", "60"}, {0, "90", "90", "I0"}, {0, "60", "80", "80"},
      {0xFF, "20", "40", "40"}, {7, "10", "20", "20"},  // none, and an instrument the song lacks
      {1, "30", "30", "30"}, {1, "40", "40", "40"},     // played by a MIDI output
      {0, "FF", "FF", "FF"}, {0, "A3", "A3", "O3"},
  };
  const auto writeCases = [&] {
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
      SetNote(0, i, 0, cases[static_cast<std::size_t>(i)].mInstrument, cases[static_cast<std::size_t>(i)].mVolume);
    }
  };
  writeCases();
  ConvertLegacyVolumes(*mSong);
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    EXPECT_EQ(Volume(0, i), cases[static_cast<std::size_t>(i)].mAfterVolumes) << cases[static_cast<std::size_t>(i)].mVolume;
  }
  // The cells are written anew because the whole conversion doubles volumes itself. On the cells
  // left by the first run, 30 would go to 60 and then on to 80.
  writeCases();
  FixUpLegacySong(*mSong);
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    EXPECT_EQ(Volume(0, i), cases[static_cast<std::size_t>(i)].mAtTheEnd) << cases[static_cast<std::size_t>(i)].mVolume;
  }
}

TEST_F(LegacySongFixupsTest, MasterVolumeCommandsMoveToTheMastersFirstFreeColumn) {
  SetEffect(kMaster, 4, 0, "F0", 0x90);
  SetEffect(2, 4, 0, "FC", 0x80);
  // Every column of the master's line 6 is taken: the command stays where it is.
  for (int c = 0; c < 8; ++c) {
    // All eight columns get a command, so none is free for the one that comes from track 1 on the
    // same line.
    SetEffect(kMaster, 6, c, "F1", static_cast<uint8_t>(c + 1));
  }
  SetEffect(1, 6, 0, "FC", 0x40);
  // The master's own "0x" effects are cleared.
  SetEffect(kMaster, 8, 0, "0A", 0x12);
  FixUpLegacySong(*mSong);
  EXPECT_EQ(Effect(kMaster, 4, 0), "ZT 90");
  // Column 0 already holds the master's own command, so the one from track 2 goes to column 1, and
  // its old cell is emptied.
  EXPECT_EQ(Effect(kMaster, 4, 1), "0L 80");
  EXPECT_EQ(Effect(2, 4, 0), "00 00");
  EXPECT_GE(Track(kMaster).mNumberOfVisibleEffectColumns.Value(), 2);
  // A command that finds no free column is not lost: it stays on its track and still gets its new
  // number there.
  EXPECT_EQ(Effect(1, 6, 0), "0L 40");
  EXPECT_EQ(Effect(kMaster, 8, 0), "00 00");
}

TEST_F(LegacySongFixupsTest, TheMastersVisibleEffectColumnsGrowToTheMovedCommand) {
  // Starting from one visible column makes the exact result of 2 meaningful: the second column is
  // shown because the moved command landed in it.
  Track(kMaster).mNumberOfVisibleEffectColumns = 1;
  SetEffect(kMaster, 4, 0, "F0", 0x90);
  SetEffect(2, 4, 0, "FC", 0x80);
  FixUpLegacySong(*mSong);
  EXPECT_EQ(Effect(kMaster, 4, 1), "0L 80");
  EXPECT_EQ(Track(kMaster).mNumberOfVisibleEffectColumns.Value(), 2);
}

TEST_F(LegacySongFixupsTest, LegacyEffectNumbersBecomeTheCurrentCommands) {
  struct TCase {
    const char* mLegacy;
    uint8_t mValue;
    const char* mCurrent;
  };
  // Most pairs are a plain change of number. 0C also changes its value, from 255 to C0. In the
  // last row the first digit stays and the second goes up by one, 13 to 14 and 29 to 2A, while F
  // goes round to 0 and Z, which is no hex digit, is left as it is.
  const std::vector<TCase> cases = {
      {"00", 5, "0A 05"}, {"01", 5, "0U 05"}, {"0B", 1, "0B 01"}, {"0C", 255, "0L C0"}, {"0F", 2, "0V 02"},
      {"F1", 6, "ZL 06"}, {"F2", 1, "0J 01"}, {"F4", 1, "ZG 01"}, {"FB", 3, "ZB 03"}, {"FD", 4, "ZD 04"},
      {"FF", 0, "0X 00"}, {"F9", 1, "F9 01"},  // unknown: unchanged
      {"1F", 9, "10 09"}, {"13", 9, "14 09"}, {"29", 9, "2A 09"}, {"1Z", 9, "1Z 09"},
  };
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    SetEffect(0, i, 0, cases[static_cast<std::size_t>(i)].mLegacy, cases[static_cast<std::size_t>(i)].mValue);
  }
  FixUpLegacySong(*mSong);
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    EXPECT_EQ(Effect(0, i, 0), cases[static_cast<std::size_t>(i)].mCurrent) << cases[static_cast<std::size_t>(i)].mLegacy;
  }
}

TEST_F(LegacySongFixupsTest, VolumeAndPanningCodesAndMidiPanning) {
  AddInstrument(false);
  SetNote(0, 0, 0, 0, "D2", "A4");
  SetNote(0, 1, 0, 0, "F1", "91");
  SetNote(0, 2, 0, 0xFF, "E3", "92");  // no instrument: the MIDI panning stays a slide
  SetEffect(0, 1, 0, "0A", 0x20);      // skipped beside a MIDI command
  SetEffect(0, 1, 1, "0A", 0x20);
  FixUpLegacySong(*mSong);
  EXPECT_EQ(Volume(0, 0), "Q2");
  EXPECT_EQ(Panning(0, 0), "K4");
  EXPECT_EQ(Volume(0, 1), "C1");
  // The panning 91 becomes M1 because the note has an instrument of the song, while 92 on the note
  // without one becomes J2.
  EXPECT_EQ(Panning(0, 1), "M1");
  // The same command stands in both columns of this row. The first keeps its old number beside the
  // MIDI command, and the second is converted, so the exception covers one column and not the row.
  EXPECT_EQ(Effect(0, 1, 0), "0A 20");
  EXPECT_EQ(Effect(0, 1, 1), "0W 20");
  EXPECT_EQ(Panning(0, 2), "J2");
  EXPECT_EQ(Volume(0, 2), "R3");
}

TEST_F(LegacySongFixupsTest, LfoWaveformsTakeTheCurrentScale) {
  // The track's mixer is device 0, so the LFO becomes device 1. The command "15" and the envelope
  // (1, 5) below both mean its parameter 5.
  AddDevice(0, u"*LFO", u"LFO");
  struct TCase {
    uint8_t mLegacy;
    uint8_t mCurrent;
  };
  // The nearest of the old four steps, written on the current waveform scale.
  const std::vector<TCase> cases = {{0, 0}, {42, 0}, {43, 63}, {200, 127}, {213, 191}, {255, 191}};
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    SetEffect(0, i, 0, "15", cases[static_cast<std::size_t>(i)].mLegacy);
  }
  SetEffect(0, 10, 0, "14", 200);  // another parameter
  Slot(0, 0).Automation().CreateEnvelope(1, 5, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.8f}, {256, 0.4f}});
  ConvertLegacyLfoWaveforms(*mSong);
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    EXPECT_EQ(Slot(0, 0).GetLine(i).EffectColumn(0).mValue, cases[static_cast<std::size_t>(i)].mCurrent)
        << int(cases[static_cast<std::size_t>(i)].mLegacy);
  }
  EXPECT_EQ(Slot(0, 0).GetLine(10).EffectColumn(0).mValue, 200);
  const std::vector<TEnvelopePoint> points = Slot(0, 0).Automation().FindEnvelope(1, 5)->Envelope().Points();
  ASSERT_EQ(points.size(), 2u);
  // Envelope points are scaled by three quarters and not moved to the nearest step: 0.8 becomes
  // 0.6 and 0.4 becomes 0.3.
  EXPECT_FLOAT_EQ(points[0].mValue, 0.6f);
  EXPECT_FLOAT_EQ(points[1].mValue, 0.3f);
}

TEST_F(LegacySongFixupsTest, SendParametersAreRenumberedThenShifted) {
  AddDevice(0, u"#Send", u"Send");
  Slot(0, 0).Automation().CreateEnvelope(1, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  RemapLegacyDeviceParameters(*mSong);
  EXPECT_NE(Slot(0, 0).Automation().FindEnvelope(1, 2), nullptr);
  // The envelope has moved to its new index, and no copy stays at the old one.
  EXPECT_EQ(Slot(0, 0).Automation().FindEnvelope(1, 1), nullptr);
  // The whole conversion also moves every stored index up by one, as the commands move.
  Slot(0, 0).Automation().RemoveAllEnvelopes();
  Slot(0, 0).Automation().CreateEnvelope(1, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  FixUpLegacySong(*mSong);
  // Renumbering takes 1 to 2, and the general shift takes 2 to 3. In the opposite order the
  // renumbering would see an index that is already shifted.
  EXPECT_NE(Slot(0, 0).Automation().FindEnvelope(1, 3), nullptr);
}

TEST_F(LegacySongFixupsTest, TrackVolumesRoutingAndSongSettings) {
  SetEffect(0, 0, 0, "0C", 255);
  SetEffect(0, 1, 0, "0C", 128);
  SetEffect(0, 2, 0, "F2", 7);
  Slot(0, 0).Automation().CreateEnvelope(0, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 1.0f}});
  auto* mixer = dynamic_cast<TTrackMixerDevice*>(Track(kMaster).FilterDevices().GetDevice(0));
  ASSERT_NE(mixer, nullptr);
  mixer->PostVolume().mValue = 2.0f;
  mSong->GlobalSongData().mPlaybackEngineVersion = 5;
  mSong->PatternSequence().mPatternNameWidth = 10;
  // The volumes are checked after this step alone, since the whole conversion below works on the
  // same cells again. What is checked after that is the routing and the settings.
  ConvertLegacyTrackVolumes(*mSong);
  EXPECT_EQ(Effect(0, 0, 0), "0C C0");
  // The scale takes 255 to C0, which is 192, and 128 to 60, which is 96: 128 * 192 / 255 is 96.4.
  EXPECT_EQ(Effect(0, 1, 0), "0C 60");
  EXPECT_NEAR(Slot(0, 0).Automation().FindEnvelope(0, 1)->Envelope().Points()[0].mValue, 0.7079f, 1e-4);
  // The envelope's 1.0 and the mixer's 2.0 do not shrink by quite the same factor, 0.7079 against
  // about 0.7063, so one expected value cannot be worked out from the other.
  EXPECT_NEAR(mixer->PostVolume().mValue.Value(), 1.4125f, 1e-4);
  FixUpLegacySong(*mSong);
  EXPECT_EQ(Effect(0, 2, 0), "0J 07") << "routing commands become the current routing";
  EXPECT_EQ(mSong->PatternSequence().mPatternMatrixWidth.Value(), 4 * mSong->PatternSequence().mPatternSlotWidth.Value() + 8);
  EXPECT_EQ(mSong->PatternSequence().mPatternNameWidth.Value(), 21);
  EXPECT_EQ(mSong->GlobalSongData().mGlobalTrackHeadroom.Value(), 0.5f);
}

TEST_F(LegacySongFixupsTest, UsedColumnsAreShown) {
  // Both volume columns are hidden first; otherwise a column that was visible from the start would
  // pass for one that was found in use.
  Track(0).mVolumeColumnIsVisible = false;
  Track(1).mVolumeColumnIsVisible = false;
  SetNote(0, 0, 0, 0xFF, "20", "40");
  TPatternLine line = Slot(0, 1).GetLine(2);
  // The only value here is the delay of 9, in the second note column. The volume and panning of
  // "FF" are empty and must not make their columns visible.
  line.SetNoteColumn(1, TPatternLineNoteColumn{48, 0xFF, Pair("FF"), Pair("FF"), 9, Pair("00"), 0}, false);
  Slot(0, 1).SetLine(2, line, false);
  ShowUsedSongColumns(*mSong);
  EXPECT_TRUE(Track(0).mVolumeColumnIsVisible.Value());
  EXPECT_TRUE(Track(0).mPanningColumnIsVisible.Value());
  EXPECT_FALSE(Track(0).mDelayColumnIsVisible.Value());
  EXPECT_FALSE(Track(1).mVolumeColumnIsVisible.Value());
  EXPECT_TRUE(Track(1).mDelayColumnIsVisible.Value());
}

TEST_F(LegacySongFixupsTest, TheQueuedConversionsRunAtTheEndAndOnlyOnce) {
  const TPtr<TFilterDevice> device(new TLegacyFixupDevice());
  // Appended behind the mixer, the device gets position 1, which the commands "10" and the
  // envelope (1, 1) refer to.
  Track(0).FilterDevices().Devices().AppendNode(device.Get());
  // Legacy parameter 0 ("Mode", a switch) and 1 ("Pan", bipolar) of the device at position 1.
  SetEffect(0, 0, 0, "10", 200);
  SetEffect(0, 1, 0, "10", 100);
  Slot(0, 0).Automation().CreateEnvelope(1, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  FixUpLegacySong(*mSong);
  EXPECT_FALSE(mSong->HasPostLoadActions());
  // The switch turns 200 into on and 100 into off, written as 01 and 00, and the number moves from
  // 10 to 11 like other parameter commands.
  EXPECT_EQ(Effect(0, 0, 0), "11 01");
  EXPECT_EQ(Effect(0, 1, 0), "11 00");
  const TPatternTrackEnvelope* pan = Slot(0, 0).Automation().FindEnvelope(1, 2);
  ASSERT_NE(pan, nullptr);
  // The envelope was made unipolar and takes over the polarity of the "Pan" parameter it drives,
  // so the conversion has to find the right parameter in spite of the index shift.
  EXPECT_EQ(pan->Envelope().mPolarity.EnumValue(), TEnvelope::kBipolar);
}

int gLegacyFixupActionRuns = 0;

TEST_F(LegacySongFixupsTest, AnXmlSongLoadRunsItsQueuedActionsOnce) {
  // The counter outlives a test, so it is reset here and the test also holds when it is repeated
  // in one process.
  gLegacyFixupActionRuns = 0;
  const std::string saved = SavedText(*mSong, 0);
  // The action is queued after the text was saved and before it is loaded, so the load itself has
  // to run it.
  mSong->AddPostLoadAction([](TKorvaneSong&) { ++gLegacyFixupActionRuns; });
  LoadText(*mSong, saved);
  EXPECT_EQ(gLegacyFixupActionRuns, 1);
  EXPECT_FALSE(mSong->HasPostLoadActions());
  // An explicit run now finds an empty queue, and the counter stays at 1.
  mSong->RunPostLoadActions();
  EXPECT_EQ(gLegacyFixupActionRuns, 1);
}

}  // namespace
