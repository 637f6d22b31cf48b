/*
 * Checks two passes that complete the start of a converted song: one writes tempo, ticks and
 * master volume commands into its first pattern, the other gives pattern-automated parameters a
 * starting envelope there. The tests share the song the fixture builds, place commands or
 * automation in it, run one pass on the whole song and read the first pattern back. Command tests
 * compare mostly against a text listing of that pattern, whereas the envelope test looks at the
 * envelopes themselves. Song values must be in place before a pass runs, since the expected
 * commands are derived from them.
 */
#include "formats/documents/ConvertedSongFixups.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/GlobalSongData.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One sequencer track and the master, three patterns played in order, tempo 125, 6 ticks.
class ConvertedSongFixupsTest : public PatternTrackTest {
protected:
  void SetUp() override {
    PatternTrackTest::SetUp();
    BuildSong(1, 3);
    // The length is set before the positions are filled. Position i plays pattern i, so a higher
    // pattern index also means later in the song.
    mSong->PatternSequence().SetSongLength(3);
    for (int i = 0; i < 3; ++i) {
      mSong->PatternSequence().SetPatternAt(i, i);
    }
    // These two values reappear in the expected commands: 125 is hex 7D, giving "F07D", and 6
    // ticks give "F106".
    mSong->GlobalSongData().mBeatsPerMin = 125.0f;
    mSong->GlobalSongData().mTicksPerLine = 6;
    // With one effect column on each track, a single command fills a line of a track. The tests
    // about free columns depend on this.
    Slot(0, kMaster).SetVisibleEffectColumns(1);
    Slot(0, kTrack).SetVisibleEffectColumns(1);
  }

  static constexpr int kTrack = 0;
  static constexpr int kMaster = 1;

  // Only the first two characters of the number are used. The line is changed as a copy, so it has
  // to be written back with SetLine to take effect.
  void SetEffect(int pattern, int track, int row, int column, const char* number, uint8_t value) const {
    TPatternLine line = Slot(pattern, track).GetLine(row);
    line.SetEffectColumn(column, TPatternLineEffectColumn{MakeCharacterPair(number[0], number[1]), value}, true);
    Slot(pattern, track).SetLine(row, line, true);
  }
  // Every command of the first pattern as "track:line:column NNvv".
  std::vector<std::string> FirstPatternCommands() const {
    std::vector<std::string> commands;
    // The listing runs by track, then line, then column, so expected lists name the sequencer
    // track (0) before the master (1), even where the master's command comes on an earlier line.
    for (int track = 0; track < 2; ++track) {
      for (int line = 0; line < Pool().PatternAt(0)->NumberOfLines(); ++line) {
        const TPatternLine& row = Slot(0, track).GetLine(line);
        for (int k = 0; k < row.EffectColumnCount(); ++k) {
          const TPatternLineEffectColumn& column = row.EffectColumn(k);
          if (!column.IsEmpty()) {
            char text[32];
            std::snprintf(text, sizeof text, "%d:%d:%d %c%c%02X", track, line, k, FirstCharacter(column.mNumber),
                          SecondCharacter(column.mNumber), column.mValue);
            commands.push_back(text);
          }
        }
      }
    }
    return commands;
  }
  // Gives the song's master volume in the form a pattern command stores it, read from the mixer at
  // device position 0 of the master track. It is the value expected behind an "FC" command.
  int MasterPatternVolume() const {
    const TTrackMixerDevice& mixer = *dynamic_cast<TTrackMixerDevice*>(Track(kMaster).FilterDevices().GetDevice(0));
    return static_cast<int>(mixer.PostVolume().ValueToPatternValue(mixer.PostVolume().mValue.Value()));
  }
};

TEST_F(ConvertedSongFixupsTest, GlobalCommandsAreRestatedWhereLaterPatternsChangeThem) {
  // Already stated at line 0: nothing added.
  SetEffect(0, kTrack, 0, 0, "F0", 0x90);
  InsertInitialGlobalCommands(*mSong);
  EXPECT_EQ(FirstPatternCommands(), (std::vector<std::string>{"0:0:0 F090"}));
}

TEST_F(ConvertedSongFixupsTest, ATempoChangedLaterIsSetAtTheStartOfTheMasterTrack) {
  SetEffect(2, kTrack, 10, 0, "F0", 0x90);
  // The same value as the song's changes nothing.
  SetEffect(1, kTrack, 3, 0, "F1", 6);
  InsertInitialGlobalCommands(*mSong);
  EXPECT_EQ(FirstPatternCommands(), (std::vector<std::string>{"1:0:0 F07D"}));
}

TEST_F(ConvertedSongFixupsTest, ACommandOfTheFirstPatternIsRestatedAboveIt) {
  SetEffect(0, kMaster, 1, 0, "F0", 0x20);
  SetEffect(0, kMaster, 2, 0, "F0", 0x20);
  SetEffect(0, kTrack, 1, 0, "F0", 0x20);
  SetEffect(0, kTrack, 5, 0, "F1", 3);
  InsertInitialGlobalCommands(*mSong);
  // "F0" takes the master's line 0, above its first change; "F1" the first free column from
  // line 1 on, above line 5, the master's first.
  EXPECT_EQ(FirstPatternCommands(), (std::vector<std::string>{"0:1:0 F020", "0:2:0 F106", "0:5:0 F103",
                                                              "1:0:0 F07D", "1:1:0 F020", "1:2:0 F020"}));
}

TEST_F(ConvertedSongFixupsTest, NoMasterVolumeWithoutAFreeColumn) {
  // Flipping one bit guarantees a value different from the song's, so the second pattern really
  // changes the master volume.
  const uint8_t later = static_cast<uint8_t>(MasterPatternVolume() ^ 0x10);
  SetEffect(1, kMaster, 0, 0, "FC", later);
  for (int line = 2; line < 64; ++line) {
    SetEffect(0, kMaster, line, 0, "0A", 1);
    SetEffect(0, kTrack, line, 0, "0A", 1);
  }
  InsertInitialGlobalCommands(*mSong);
  for (const std::string& command : FirstPatternCommands()) {
    EXPECT_EQ(command.find("FC"), std::string::npos) << command;
  }

  // With one column free the song's value is written there.
  SetEffect(0, kTrack, 40, 0, "00", 0);
  InsertInitialGlobalCommands(*mSong);
  EXPECT_EQ(Slot(0, kTrack).GetLine(40).EffectColumn(0).mNumber, MakeCharacterPair('F', 'C'));
  EXPECT_EQ(Slot(0, kTrack).GetLine(40).EffectColumn(0).mValue, MasterPatternVolume());
}

TEST_F(ConvertedSongFixupsTest, AutomatedParametersGetAnEnvelopeUnlessTheyHaveOne) {
  TFilterDevice& mixer = *Track(kMaster).FilterDevices().GetDevice(0);
  ASSERT_GE(mixer.ParameterCount(), 3);
  TFilterDeviceParameter& automated = *mixer.ParameterAt(1);
  TFilterDeviceParameter& enveloped = *mixer.ParameterAt(2);
  automated.SetAutomatedByPattern(true);
  enveloped.SetAutomatedByEnvelope(true);
  // The value is set from the normalized 0.25, and the created envelope must hold that same
  // normalized number at time 0.
  automated.mValue = automated.NormalizedToValue(0.25f);
  // Set by the pattern at its start: no envelope needed.
  TFilterDeviceParameter& setAtStart = *mixer.ParameterAt(3);
  setAtStart.SetAutomatedByPattern(true);
  // The command number is built from device position 0 and the parameter's automation slot, so
  // that it addresses exactly this parameter. It becomes a terminated string because SetEffect
  // takes text.
  const TCharacterPair command = MakeDeviceEffectNumber(0, setAtStart.AutomationSlot());
  const char text[3] = {FirstCharacter(command), SecondCharacter(command), 0};
  SetEffect(0, kMaster, 0, 0, text, 0x40);
  // Two points, unlike the single point a created envelope has, so a replaced envelope would show
  // in both the point count and the first value.
  Slot(0, kMaster).Automation().CreateEnvelope(0, 2, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.75f}, {256, 0.5f}});

  CreateInitialParameterAutomation(*mSong);

  TPatternTrackEnvelope* created = Slot(0, kMaster).Automation().FindEnvelope(0, 1);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->Envelope().PointCount(), 1);
  EXPECT_EQ(created->Envelope().PointAt(0).mTime, 0);
  EXPECT_FLOAT_EQ(created->Envelope().PointAt(0).mValue, 0.25f);
  const TPatternTrackEnvelope* kept = Slot(0, kMaster).Automation().FindEnvelope(0, 2);
  ASSERT_EQ(kept->Envelope().PointCount(), 2);
  EXPECT_FLOAT_EQ(kept->Envelope().PointAt(0).mValue, 0.75f);
  // Neither do the one set at the start and those that nothing automates.
  for (int k = 3; k < mixer.ParameterCount(); ++k) {
    EXPECT_FALSE(Slot(0, kMaster).Automation().HasEnvelope(0, k)) << k;
  }
}

}  // namespace
