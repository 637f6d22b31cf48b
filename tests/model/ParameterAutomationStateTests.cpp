// The parameters' automation state kept by the pattern pool: only patterns the sequence uses
// count, only visible columns of own slots, global tempo commands in every track; edits during
// loading end in one refresh; a device's lost parameters lose their envelopes; and the editor
// operations that delete a pattern's automation and jump between commands.

#include "model/devices/Envelope.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/model/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A device with `count` automatable parameters "P0", "P1", ... after its on/off parameter; the
// last ones can be taken away, as a hosted plug-in's set shrinks.
class TAutomationStateTestDevice : public TEffectDevice {
public:
  // The vector keeps the parameters in creation order, so P(i) finds the one named "P" plus i
  // wherever the device itself lists it. Tests therefore ask the parameter for its IndexInDevice()
  // or AutomationSlot() and do not reuse i.
  explicit TAutomationStateTestDevice(int count) : TEffectDevice(TString(u"Plug"), TString(u"Plug"), TString()) {
    for (int i = 0; i < count; ++i) {
      const TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
          TString(("P" + std::to_string(i)).c_str()), TRange<float>(0.0f, 1.0f), 0.0f, TFilterDeviceParameter::kRamped,
          TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly));
      AddParameterMember(parameter.Get(), TString(("mpP" + std::to_string(i)).c_str()));
      mParameters.push_back(parameter);
    }
  }
  // Parameters go from the back, so those that stay keep their indices. The two notifications must
  // enclose the whole removal, because listeners compare the set before with the set after. A
  // count at or above the present size removes nothing but still notifies; the count must not be
  // negative.
  void ShrinkTo(int count) {
    NotifyParameterSetWillChange();
    while (static_cast<int>(mParameters.size()) > count) {
      // The parameter leaves the parameter list and the node members while mParameters still holds
      // a reference, and the pop comes last. Popped first, back() would already name the next
      // parameter.
      RemoveParameter(mParameters.back().Get());
      RemoveNodeMember(mParameters.back().Get());
      mParameters.pop_back();
    }
    NotifyParameterSetChanged();
  }
  // Unchecked access: the index must be below the count given to the constructor, or to the last
  // ShrinkTo().
  TFilterDeviceParameter& P(int index) const { return *mParameters[static_cast<std::size_t>(index)]; }

private:
  std::vector<TPtr<TFilterDeviceParameter>> mParameters;
};

class ParameterAutomationStateTest : public PatternTrackTest {
protected:
  // `tracks` normal tracks before the master, each chain three test devices (positions 0 to 2),
  // `patterns` patterns, the sequence playing pattern 0 once.
  void BuildAutomationSong(int tracks, int patterns) {
    BuildSong(tracks, patterns);
    for (int t = 0; t < tracks; ++t) {
      for (int d = 0; d < 3; ++d) {
        // The temporary pointer lives to the end of this statement; after that the chain's own
        // list keeps the device alive. Every track gets the same layout, so one command number
        // names a parameter in each of them, which the own-track test relies on.
        Track(t).FilterDevices().Devices().AppendNode(TPtr<TFilterDevice>(new TAutomationStateTestDevice(8)).Get());
      }
    }
    // The length comes first, since SetPatternAt() needs an entry at position 0 to write to.
    Sequence().SetSongLength(1);
    Sequence().SetPatternAt(0, 0);
  }
  TPatternSequence& Sequence() const { return mSong->PatternSequence(); }
  TAutomationStateTestDevice& Device(int track, int position) const {
    // The position must name one of the test devices: the cast gives null for another type, and
    // the result is dereferenced at once.
    return *dynamic_cast<TAutomationStateTestDevice*>(Track(track).FilterDevices().GetDevice(position));
  }
  TMasterTrackMixerDevice& MasterMixer() const {
    // The sequencer tracks come first, so their count is also the master's index: with two normal
    // tracks the master is At(2). Its mixer is the first device of its chain.
    return *dynamic_cast<TMasterTrackMixerDevice*>(
        mSong->Tracks().At(mSong->GetSequencerTrackCount())->FilterDevices().GetDevice(0));
  }
  // Effect column `column` of the row holds the command.
  void PutCommand(int pattern, int track, int row, int column, TCharacterPair number, uint8_t value) const {
    // The line is read, changed in one column and written back whole, so commands already in the
    // row's other columns survive a second call for the same row.
    TPatternLine line = Slot(pattern, track).GetLine(row);
    line.SetEffectColumn(column, TPatternLineEffectColumn{number, value}, false);
    Slot(pattern, track).SetLine(row, line, true);
  }
  TCharacterPair NumberOf(const TFilterDeviceParameter& parameter) const {
    return Pool().EffectNumberForParameter(&parameter);
  }
  static std::string Text(TCharacterPair number) {
    return {FirstCharacter(number), SecondCharacter(number)};
  }
  // The editing position: sequence position, line, selected track, selected effect column.
  std::vector<int> EditPosition() const {
    return {Sequence().CurrentPosition(), Pool().CurrentLine().Value(), mSong->mSelectedTrackIndex.Value(),
            mSong->SelectedEffectColumnIndex()};
  }
};

TEST_F(ParameterAutomationStateTest, ParametersAreAddressedByPositionAndSlotOrAsGlobalTempoCommands) {
  BuildAutomationSong(1, 1);
  const TFilterDeviceParameter& p2 = Device(0, 2).P(2);
  // A slot below zero would index outside the digit string in the next check, so the test stops
  // here in that case.
  ASSERT_GE(p2.AutomationSlot(), 0);
  // The first character is the device's position in the chain, the second its slot as a base 36
  // digit: slot 5 at position 2 gives "25", and slot 10 would give "2A".
  EXPECT_EQ(Text(NumberOf(p2)), "2" + std::string(1, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[p2.AutomationSlot()]));
  EXPECT_EQ(Text(NumberOf(MasterMixer().BpmAutomator())), "ZT");
  EXPECT_EQ(Text(NumberOf(MasterMixer().LpbAutomator())), "ZL");
  EXPECT_EQ(Text(NumberOf(MasterMixer().TplAutomator())), "ZK");
  EXPECT_TRUE(Pool().IsGlobalSongParameter(&MasterMixer().BpmAutomator()));
  EXPECT_FALSE(Pool().IsGlobalSongParameter(&p2));
  const TPtr<TAutomationStateTestDevice> loose(new TAutomationStateTestDevice(2));
  EXPECT_EQ(Text(NumberOf(loose->P(1))), "00") << "a device in no chain";
}

// The five notifications counted at the end are: pattern 1 enters the sequence (on), it leaves
// again (off), row 9 is typed (on), row 9 is cleared (off), and the third column is shown (on).
// The writes to the unused pattern, the other track and the hidden column add none.
TEST_F(ParameterAutomationStateTest, OnlyCommandsOfUsedPatternsInVisibleColumnsOfTheOwnTrackCount) {
  BuildAutomationSong(2, 2);
  TFilterDeviceParameter& parameter = Device(0, 1).P(3);
  TPresetBangCounter told;
  parameter.AutomationStateObservable().AddNotifier(&told, &TPresetBangCounter::OnBang);

  PutCommand(1, 0, 4, 0, NumberOf(parameter), 0x40);
  EXPECT_FALSE(parameter.IsAutomatedByPattern()) << "pattern 1 is not played";
  Sequence().SetSongLength(2);
  Sequence().SetPatternAt(1, 1);
  EXPECT_TRUE(parameter.IsAutomatedByPattern()) << "the sequence plays it now";
  EXPECT_EQ(told.mCount, 1);

  Sequence().SetPatternAt(1, 0);
  EXPECT_FALSE(parameter.IsAutomatedByPattern());
  // Track 1 has a test device at position 1 too, so the same number there means that device's
  // parameter and not the one under test.
  PutCommand(0, 1, 2, 0, NumberOf(parameter), 0x40);
  EXPECT_FALSE(parameter.IsAutomatedByPattern()) << "another track's command addresses its own devices";

  // Column indices start at 0, so column 2 stays hidden until the visible count reaches 3. This
  // command remains in row 8 for the rest of the test.
  PutCommand(0, 0, 8, 2, NumberOf(parameter), 0x40);
  EXPECT_FALSE(parameter.IsAutomatedByPattern()) << "column 2 is hidden";
  PutCommand(0, 0, 9, 0, NumberOf(parameter), 0x40);
  EXPECT_TRUE(parameter.IsAutomatedByPattern()) << "typed into a shown column while a hidden one holds it";
  // Clearing row 9 leaves the hidden command in row 8 as the last one, and that does not keep the
  // state on.
  PutCommand(0, 0, 9, 0, TPatternLineEffectColumn::kEmptyNumber, 0);
  EXPECT_FALSE(parameter.IsAutomatedByPattern());
  // No line is written here: a change of the visible count alone has to bring the state up to
  // date.
  Track(0).mNumberOfVisibleEffectColumns = 3;
  EXPECT_TRUE(parameter.IsAutomatedByPattern()) << "the column is shown";
  EXPECT_EQ(told.mCount, 5) << "each real change told once";
  // The counter is a local object, so it must be detached before the test returns and the song
  // goes on without it.
  parameter.AutomationStateObservable().RemoveNotifier(&told, &TPresetBangCounter::OnBang);
}

TEST_F(ParameterAutomationStateTest, TempoCommandsCountInEveryTrack) {
  BuildAutomationSong(2, 1);
  PutCommand(0, 1, 0, 0, MakeCharacterPair('Z', 'T'), 0x80);
  EXPECT_TRUE(MasterMixer().BpmAutomator().IsAutomatedByPattern());
  EXPECT_FALSE(MasterMixer().LpbAutomator().IsAutomatedByPattern());
  // The command sits in track 1 while the parameter belongs to the master, so deleting a global
  // parameter's commands has to look beyond the parameter's own track.
  Pool().DeletePatternCommands(0, &MasterMixer().BpmAutomator());
  EXPECT_FALSE(MasterMixer().BpmAutomator().IsAutomatedByPattern());
}

TEST_F(ParameterAutomationStateTest, AliasSlotsCountOnlyForTheCurrentPatternQuery) {
  BuildAutomationSong(1, 2);
  TFilterDeviceParameter& parameter = Device(0, 1).P(0);
  PutCommand(1, 0, 3, 0, NumberOf(parameter), 0x10);
  // Pattern 0's slot now refers to pattern 1's. The sequence plays pattern 0 alone, and the state
  // does not follow the alias.
  Slot(0, 0).CreateSlotAlias(1);
  EXPECT_FALSE(parameter.IsAutomatedByPattern()) << "pattern 0 shows pattern 1's slot through an alias";
  // The query for the current pattern depends on the parameter's overall state: while that is off
  // it answers false, although the alias would lead to a command.
  EXPECT_FALSE(Pool().HasPatternCommandsInCurrentPattern(&parameter)) << "nothing without the flag";

  Sequence().SetSongLength(2);
  // Playing pattern 1 turns the state on through that pattern's own slot. The edit position stays
  // at entry 0, so the query below still looks at pattern 0, where the alias is the sole way to
  // the command.
  Sequence().SetPatternAt(1, 1);
  ASSERT_TRUE(parameter.IsAutomatedByPattern());
  EXPECT_EQ(Sequence().GetCurrentPatternIndex(), 0);
  EXPECT_TRUE(Pool().HasPatternCommandsInCurrentPattern(&parameter)) << "the alias counts here";
  EXPECT_FALSE(Pool().HasPatternCommandsInCurrentPattern(&Device(0, 1).P(1)));
}

TEST_F(ParameterAutomationStateTest, EnvelopesCountWithPointsInUsedPatterns) {
  BuildAutomationSong(1, 2);
  TFilterDeviceParameter& parameter = Device(0, 2).P(4);
  // Envelopes are keyed by device position and the parameter's index in the device, not by its
  // number in the test or by its automation slot.
  const int index = parameter.IndexInDevice();
  // Pattern 1 is not in the sequence, so this envelope must not count, even with a point at its
  // start.
  Slot(1, 0).Automation().CreateEnvelope(2, index, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  EXPECT_FALSE(parameter.IsAutomatedByEnvelope());
  // The single point lies at 256 and not at 0, which shows that a point anywhere in the envelope
  // is enough.
  Slot(0, 0).Automation().CreateEnvelope(2, index, TEnvelope::kUnipolar, 0.0f, 1, {{256, 0.5f}});
  EXPECT_TRUE(parameter.IsAutomatedByEnvelope());
  EXPECT_TRUE(Pool().HasEnvelopeInCurrentPattern(&parameter));
  EXPECT_FALSE(Pool().HasEnvelopeInCurrentPattern(&Device(0, 2).P(5)));

  Pool().DeleteEnvelope(0, &parameter);
  EXPECT_FALSE(Slot(0, 0).Automation().HasEnvelope(2, index));
  EXPECT_TRUE(Slot(1, 0).Automation().HasEnvelope(2, index)) << "other patterns keep theirs";
  // Pattern 1 still has its envelope, but the sequence plays only pattern 0, so nothing is left
  // that counts.
  EXPECT_FALSE(parameter.IsAutomatedByEnvelope());
}

TEST_F(ParameterAutomationStateTest, EditsWhileLoadingEndInOneFullRefresh) {
  BuildAutomationSong(1, 2);
  TPresetBangCounter refreshes;
  Pool().AutomationStatesRefreshedObservable().AddNotifier(&refreshes, &TPresetBangCounter::OnBang);
  TFilterDeviceParameter& parameter = Device(0, 1).P(2);

  // From here until the pass after loading, four kinds of edit (a new envelope, a new point, a
  // column count, a new pattern) just mark one refresh as pending. The parameter's state is
  // therefore not current in between.
  mSong->RunBeforeLoadingPass();
  TPatternTrackEnvelope* envelope =
      Slot(0, 0).Automation().CreateEnvelope(1, parameter.IndexInDevice(), TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  envelope->Envelope().AddPoint(512, 0.25f);
  Track(0).mNumberOfVisibleEffectColumns = 2;
  Pool().AppendPattern();
  EXPECT_EQ(refreshes.mCount, 0);
  EXPECT_TRUE(Pool().IsRefreshPendingAfterLoading());
  mSong->RunAfterLoadingPass(true);

  EXPECT_EQ(refreshes.mCount, 1);
  EXPECT_FALSE(Pool().IsRefreshPendingAfterLoading());
  EXPECT_TRUE(parameter.IsAutomatedByEnvelope());
  Pool().AutomationStatesRefreshedObservable().RemoveNotifier(&refreshes, &TPresetBangCounter::OnBang);
}

// An import builds its song inside a hold of the pool's line writes: the sequence's changes
// there (each a refresh of every parameter over the used patterns) end in one refresh, after the
// caches of the lines it stored.
TEST_F(ParameterAutomationStateTest, EditsWhileLineWritesAreHeldEndInOneRefreshAfterTheCaches) {
  BuildAutomationSong(1, 4);
  TPresetBangCounter refreshes;
  Pool().AutomationStatesRefreshedObservable().AddNotifier(&refreshes, &TPresetBangCounter::OnBang);
  TFilterDeviceParameter& parameter = Device(0, 1).P(2);
  {
    // The hold ends with the enclosing block, and the postponed refresh runs then. The checks for
    // one refresh must therefore stand after the closing brace.
    const TPatternPool::TLineWriteHold hold(Pool());
    Sequence().SetSongLength(4);
    for (int i = 0; i < 4; ++i) {
      // Entries 0 to 3 get patterns 3, 2, 1 and 0, so pattern 2, which receives the command below,
      // is played at entry 1.
      Sequence().SetPatternAt(i, 3 - i);
    }
    PutCommand(2, 0, 5, 0, NumberOf(parameter), 0x40);
    EXPECT_EQ(refreshes.mCount, 0);
    EXPECT_TRUE(Pool().IsRefreshPendingAfterLineWriteHold());
    // Pattern 2 is in the sequence and holds the command by now, yet the state stays old until the
    // hold ends.
    EXPECT_FALSE(parameter.IsAutomatedByPattern());
  }
  EXPECT_EQ(refreshes.mCount, 1);
  EXPECT_FALSE(Pool().IsRefreshPendingAfterLineWriteHold());
  // This also fixes the order at the end of the hold: a refresh that ran before the line caches
  // were rebuilt would miss the command and leave the state off.
  EXPECT_TRUE(parameter.IsAutomatedByPattern()) << "the command counts once the caches hold it";
  Pool().AutomationStatesRefreshedObservable().RemoveNotifier(&refreshes, &TPresetBangCounter::OnBang);
}

TEST_F(ParameterAutomationStateTest, ADeviceThatLosesParametersLosesTheirEnvelopesInEveryPattern) {
  // The plain song is used so that the device stands alone at position 0, the position the
  // envelopes below are created for.
  BuildSong(1, 2);
  const TPtr<TAutomationStateTestDevice> device(new TAutomationStateTestDevice(20));
  Track(0).FilterDevices().Devices().AppendNode(device.Get());
  for (int p = 0; p < 2; ++p) {
    // ShrinkTo(10) keeps P(0) to P(9). Parameter 5 stays, 10 is the first to go and 19 the last,
    // so both ends of the removed range are covered.
    for (const int parameter : {5, 10, 19}) {
      Slot(p, 0).Automation().CreateEnvelope(0, device->P(parameter).IndexInDevice(), TEnvelope::kUnipolar, 0.0f, 1,
                                             {{0, 0.5f}});
    }
  }
  // The index is taken before the shrink. It must still be right afterwards, since the parameters
  // are removed from the end.
  const int kept = device->P(5).IndexInDevice();
  device->ShrinkTo(10);
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(Slot(p, 0).Automation().EnvelopeCount(), 1) << "pattern " << p;
    EXPECT_EQ(Slot(p, 0).Automation().EnvelopeAt(0)->mParameterIndex.Value(), kept);
  }
}

TEST_F(ParameterAutomationStateTest, DeletingCommandsClearsEveryRowAndColumnButMidiData) {
  BuildAutomationSong(1, 1);
  // The parameter is chosen by slot so that its number is exactly "25", the same text the MIDI row
  // below carries as data.
  TFilterDeviceParameter& parameter = *Device(0, 2).GetParameterBySlot(5);
  ASSERT_EQ(Text(NumberOf(parameter)), "25");
  const TCharacterPair number = NumberOf(parameter);
  PutCommand(0, 0, 3, 0, number, 0x11);
  PutCommand(0, 0, 200, 0, number, 0x22);   // past the pattern's 64 lines
  PutCommand(0, 0, 7, 6, number, 0x33);     // a hidden column
  PutCommand(0, 0, 9, 1, MakeCharacterPair('2', '6'), 0x44);
  // A MIDI command: panning "M0" in the last visible note column (with an instrument), its
  // data in effect column 0.
  Track(0).mPanningColumnIsVisible = true;
  // The effect column holds the very number being deleted, so nothing but the recognition as a
  // MIDI command protects this row.
  TPatternLine midi = LineWith("M0", "25", 0x55);
  TPatternLineNoteColumn note = midi.NoteColumn(0);
  note.mInstrument = 0;
  midi.SetNoteColumn(0, note, false);
  Slot(0, 0).SetLine(12, midi, true);
  ASSERT_TRUE(Slot(0, 0).IsMidiCommandLine(Slot(0, 0).GetLine(12), 0));

  {
    // The scope gathers the deletions into one undo step. It has to close before the step's name
    // is read and before Undo() is called.
    const TManeuverScope step(mSong.Get());
    Pool().DeletePatternCommands(0, &parameter);
  }
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Delete Automation in Pattern");
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{3, 0}, {200, 0}, {7, 6}}) {
    EXPECT_TRUE(Slot(0, 0).GetLine(row).EffectColumn(column).IsEmpty()) << "row " << row;
  }
  EXPECT_EQ(Slot(0, 0).GetLine(9).EffectColumn(1).mValue, 0x44) << "another parameter";
  EXPECT_EQ(Slot(0, 0).GetLine(12).EffectColumn(0).mValue, 0x55) << "MIDI command data";
  // Row 12 still holds "25" in a visible column, so this also shows that MIDI data does not count
  // as automation.
  EXPECT_FALSE(parameter.IsAutomatedByPattern());
  mSong->Undo();
  EXPECT_EQ(Slot(0, 0).GetLine(200).EffectColumn(0).mValue, 0x22);
  EXPECT_TRUE(parameter.IsAutomatedByPattern()) << "the undone commands count again";
}

TEST_F(ParameterAutomationStateTest, SelectingTheNextCommandWrapsThroughTheSequence) {
  BuildAutomationSong(2, 3);
  Sequence().SetSongLength(3);
  Sequence().SetPatternAt(1, 1);
  Sequence().SetPatternAt(2, 2);
  TFilterDeviceParameter& parameter = Device(0, 1).P(1);
  const TCharacterPair number = NumberOf(parameter);
  PutCommand(0, 0, 2, 0, number, 1);
  PutCommand(0, 0, 5, 0, number, 1);
  PutCommand(1, 0, 9, 3, number, 1);  // a hidden column: never landed on
  ASSERT_TRUE(parameter.IsAutomatedByPattern());

  Pool().CurrentLine() = 5;
  Pool().SelectNextPatternCommand(&parameter);
  EXPECT_EQ(EditPosition(), (std::vector<int>{0, 2, 0, 0})) << "past line 5, through every entry, back at 0";
  Pool().SelectPreviousPatternCommand(&parameter);
  EXPECT_EQ(EditPosition(), (std::vector<int>{0, 5, 0, 0})) << "backwards it wraps the other way";

  // A global parameter is found at once after the selected track on the current line.
  TFilterDeviceParameter& tempo = MasterMixer().BpmAutomator();
  // Both tracks get the command on the same line, so the next and previous jumps have to move the
  // track selection and leave the line at 6.
  PutCommand(2, 1, 6, 0, MakeCharacterPair('Z', 'T'), 0x80);
  PutCommand(2, 0, 6, 0, MakeCharacterPair('Z', 'T'), 0x80);
  Sequence().mCurrentPosition = 2;
  Pool().CurrentLine() = 6;
  mSong->SetSelectedTrackIndex(0);
  Pool().SelectNextPatternCommand(&tempo);
  EXPECT_EQ(EditPosition(), (std::vector<int>{2, 6, 1, 0}));
  Pool().SelectPreviousPatternCommand(&tempo);
  EXPECT_EQ(EditPosition(), (std::vector<int>{2, 6, 0, 0}));
}

TEST_F(ParameterAutomationStateTest, SelectingInASequenceWithoutEntriesChangesNothing) {
  BuildAutomationSong(1, 1);
  TFilterDeviceParameter& parameter = Device(0, 1).P(1);
  PutCommand(0, 0, 2, 0, NumberOf(parameter), 1);
  // The state is confirmed while the sequence still has its entry, so the parameter is known to
  // have had a command to jump to.
  ASSERT_TRUE(parameter.IsAutomatedByPattern());
  // With no entries there is no position to start from or wrap to, so both jumps must leave the
  // current line at 7.
  Sequence().SetSongLength(0);
  ASSERT_EQ(Sequence().EntryCount(), 0);
  Pool().CurrentLine() = 7;
  Pool().SelectNextPatternCommand(&parameter);
  Pool().SelectPreviousPatternCommand(&parameter);
  EXPECT_EQ(Pool().CurrentLine().Value(), 7);
}

}  // namespace
