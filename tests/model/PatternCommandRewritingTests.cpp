// Pattern commands and slot envelopes that name devices, tracks, slices and phrases keep naming
// the same thing while those move: device numbers of a chain, the send devices' and meta
// devices' track references through the song's track operations, and the "0S" and "0Z"
// commands of one instrument with the filters that choose the note columns.

#include "document/DocumentRoot.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/pattern/InstrumentCommandOperationFilter.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/model/MultiSendTestSupport.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

// Document classes of these tests live outside the anonymous namespace: their class names
// become element names.

// A meta device with one destination link.
class TRewriteTestMetaDevice : public TMetaDevice {
public:
  TRewriteTestMetaDevice() : TMetaDevice(TString(u"*LFO"), TString(u"*LFO"), TString(), 1) {
    RegisterLinkTrack();
    RegisterLinkEffect();
    RegisterLinkParameter();
    InitTypeName();
  }
};

// An effect device with two parameters of its own.
class TRewriteTestEffectDevice : public TNamedTestDevice {
public:
  TRewriteTestEffectDevice() : TNamedTestDevice(u"Delay", u"Delay") { InitTypeName(); }
};

namespace {

// Just the first two characters are read, so the text must have at least two. Callers pass command
// numbers such as "0S", volumes such as "20", and ".." for a volume left blank.
TCharacterPair RewritePair(const char* text) { return MakeCharacterPair(text[0], text[1]); }

// Gives a command and its value as one string, so a failed comparison prints both: number "25"
// with value 7 becomes "25:07". The value is a byte and takes two hex digits, so the text is five
// characters and a terminator and fits the buffer. A cleared column reads "00:00", which the tests
// use as the sign of a removed command.
std::string RewriteColumnText(const TPatternLineEffectColumn& column) {
  char text[8];
  std::snprintf(text, sizeof text, "%c%c:%02X", FirstCharacter(column.mNumber),
                SecondCharacter(column.mNumber), column.mValue);
  return text;
}

// The parameter's index and automation slot in its device.
int RewriteParameterIndex(const TFilterDevice& device, const TFilterDeviceParameter& parameter) {
  // The parameter is looked for by address, not by name, so it must be the very object the device
  // holds. Envelopes are created with this index, while pattern commands are built from the
  // automation slot; the two numbers must not be exchanged. A parameter of another device gives
  // -1.
  for (int i = 0; i < device.ParameterCount(); ++i) {
    if (device.ParameterAt(i) == &parameter) {
      return i;
    }
  }
  return -1;
}

class PatternCommandRewritingTest : public PatternTrackTest {
protected:
  void SetUp() override {
    PatternTrackTest::SetUp();
    RegisterDocumentClass<TRewriteTestMetaDevice>(TString(u"TRewriteTestMetaDevice"));
    RegisterDocumentClass<TTestSendDevice>(TString(u"TTestSendDevice"));
    RegisterDocumentClass<TRewriteTestEffectDevice>(TString(u"TRewriteTestEffectDevice"));
  }

  // Sequencer tracks made by the song (with their mixers), then the patterns.
  void BuildMixedSong(int tracks, int sends, int patterns) {
    // The sequencer tracks go in at the front, 0 up to tracks - 1, and each send goes to the very
    // end, so the master stays between them. With 2 tracks and 3 sends the order is 0, 1, master
    // 2, sends 3, 4, 5. The patterns come last, when the tracks they need slots for are there.
    for (int i = 0; i < tracks; ++i) {
      mSong->InsertTrack(i);
    }
    for (int i = 0; i < sends; ++i) {
      mSong->InsertSendTrack(mSong->Tracks().Count());
    }
    for (int i = 0; i < patterns; ++i) {
      Pool().AppendPattern();
    }
  }

  void SetEffect(int pattern, int track, int row, int column, const char* number, uint8_t value) const {
    // The line is copied, changed and stored again, because GetLine may hand out the shared line
    // that stands for every empty row. Other columns of the row are kept, so a test can build up
    // one row in several calls.
    TPatternLine line = Slot(pattern, track).GetLine(row);
    line.SetEffectColumn(column, TPatternLineEffectColumn{RewritePair(number), value}, false);
    Slot(pattern, track).SetLine(row, line, false);
  }
  std::string Effect(int pattern, int track, int row, int column = 0) const {
    return RewriteColumnText(Slot(pattern, track).GetLine(row).EffectColumn(column));
  }
  // One note column: note, instrument, volume, and its sample command.
  void SetNote(int pattern, int track, int row, int column, uint8_t note, uint8_t instrument,
               const char* volume, const char* command, uint8_t value) const {
    TPatternLine line = Slot(pattern, track).GetLine(row);
    // The column starts from its default state, so panning and delay set earlier in the same note
    // column are lost. Tests that need them set them after this call. The other note columns of
    // the row stay.
    TPatternLineNoteColumn notes;
    notes.mNote = note;
    notes.mInstrument = instrument;
    notes.mVolume = RewritePair(volume);
    notes.mEffectNumber = RewritePair(command);
    notes.mEffectValue = value;
    line.SetNoteColumn(column, notes, false);
    Slot(pattern, track).SetLine(row, line, false);
  }
  std::string SampleCommand(int pattern, int track, int row, int column = 0) const {
    const TPatternLineNoteColumn& notes = Slot(pattern, track).GetLine(row).NoteColumn(column);
    // The sample command is put into an effect column only to share the text form, so expected
    // values of both kinds are written alike, as in "0S:04".
    return RewriteColumnText(TPatternLineEffectColumn{notes.mEffectNumber, notes.mEffectValue});
  }
  TPatternTrackEnvelope* AddEnvelope(int pattern, int track, int device, int parameter,
                                     const std::vector<TEnvelopePoint>& points) const {
    // The device and parameter are plain indices here, not command digits. A device index above 35
    // can therefore be held by an envelope, though no single command character could name it.
    return Slot(pattern, track)
        .Automation()
        .CreateEnvelope(device, parameter, TEnvelope::kUnipolar, 0.0f, 1, points);
  }
  std::vector<int> EnvelopeDevices(int pattern, int track) const {
    // The indices come in the order in which the envelopes are stored, so a comparison also checks
    // that rewriting leaves that order alone.
    std::vector<int> devices;
    TPatternTrackAutomation& automation = Slot(pattern, track).Automation();
    for (int i = 0; i < automation.EnvelopeCount(); ++i) {
      devices.push_back(automation.EnvelopeAt(i)->mDeviceIndex.Value());
    }
    return devices;
  }
  static std::vector<int> ReferenceNumbers(const TPatternTrackEnvelope& envelope) {
    // Undoes the scaling of ReferenceEnvelope: track 4 is stored as 4 / 255 and read back as 4. A
    // removed point is simply absent, so the result can be shorter than the list the envelope was
    // made from.
    std::vector<int> numbers;
    for (const TEnvelopePoint& point : envelope.Envelope().Points()) {
      numbers.push_back(static_cast<int>(point.mValue * 255.0f));
    }
    return numbers;
  }
  TTrackFilterDeviceChain& Chain(int track) const { return Track(track).FilterDevices(); }
  template <class TDevice>
  TDevice* AppendToChain(int track) const {
    // The smart pointer keeps the new device alive until the chain has taken it; the raw pointer
    // returned is valid only while the chain holds the device. Inserting at DeviceCount() is an
    // append, so no existing device number changes. The mixer is device 0, hence the first
    // appended device is 1.
    const TPtr<TDevice> device(new TDevice());
    Chain(track).InsertDevice(device.Get(), Chain(track).DeviceCount(), false);
    return device.Get();
  }
};

// ---- device numbers

TEST_F(PatternCommandRewritingTest, DeviceCommandsAndEnvelopesFollowTheChain) {
  // Rows 0..6 of track 0, effect column 0; row 6 carries MIDI command data in effect column 0
  // (the last visible note column's panning is "M0" and it has an instrument) beside a device
  // command in effect column 1.
  const std::vector<const char*> commands{"25", "3A", "B1", "Y4", "ZT", "0C", "1A", "4A", "2A", "5F", "2F"};
  struct TCase {
    const char* name;
    void (*run)(TPatternPool& pool);
    std::vector<std::string> expected;  // per command above
    std::vector<int> envelopes;         // device indices of the envelopes of 2, 3 and 5
  };
  // The first character of a command is the device as a base 36 digit: "B1" means device 11 and
  // "Y4" device 34. Inserting at 3 would make 34 into 35, whose digit Z belongs to commands such
  // as "ZT", so "Y4" is cleared. Swapping 2 with 40 clears "25", "2A" and "2F" for want of a
  // digit, while the envelope simply takes index 40. Numbers with the first digit 0 or 1 lie below
  // every changed device and stay.
  const std::vector<TCase> cases{
      {"insert at 3",
       [](TPatternPool& pool) { pool.ChangeEffectNumbersForInsertedDevice(0, 3); },
       {"25:07", "4A:07", "C1:07", "00:00", "ZT:07", "0C:07", "1A:07", "5A:07", "2A:07", "6F:07", "2F:07"},
       {2, 4, 6}},
      {"remove 3",
       [](TPatternPool& pool) { pool.ChangeEffectNumbersForRemovedDevice(0, 3); },
       {"25:07", "00:00", "A1:07", "X4:07", "ZT:07", "0C:07", "1A:07", "3A:07", "2A:07", "4F:07", "2F:07"},
       {2, 4}},
      {"swap 2 and 5",
       [](TPatternPool& pool) { pool.ChangeEffectNumbersForSwappedDevices(0, 2, 5); },
       {"55:07", "3A:07", "B1:07", "Y4:07", "ZT:07", "0C:07", "1A:07", "4A:07", "5A:07", "2F:07", "5F:07"},
       {5, 3, 2}},
      {"swap 2 and 40",
       [](TPatternPool& pool) { pool.ChangeEffectNumbersForSwappedDevices(0, 2, 40); },
       {"00:00", "3A:07", "B1:07", "Y4:07", "ZT:07", "0C:07", "1A:07", "4A:07", "00:00", "5F:07", "00:00"},
       {40, 3, 5}},
  };
  // Each case gets a new song, because the rewriting changes the patterns in place and the
  // expected values all start from the same commands.
  for (const TCase& test : cases) {
    mSong = NewSong();
    BuildSong(1, 2);
    // The panning column has to be visible, or the "M0" in row 20 would not make that row a MIDI
    // command line and its effect column 0 would be rewritten like any other.
    Track(0).SetPanningColumnVisible(true);
    // Both patterns get the same commands, so a rewrite that stopped after the first pattern would
    // show up in the second.
    for (int row = 0; row < static_cast<int>(commands.size()); ++row) {
      SetEffect(0, 0, row, 0, commands[row], 7);
      SetEffect(1, 0, row, 0, commands[row], 7);
    }
    // The MIDI command line: effect column 0 holds MIDI data, so it stays whatever the device.
    SetNote(0, 0, 20, 0, 48, 0, "..", "00", 0);
    // Row 20 combines an instrument and panning "M0" in the last visible note column. Both effect
    // columns get the same "3A" with value 1, so the only thing that can set their outcomes apart
    // is the column they stand in.
    TPatternLine midi = Slot(0, 0).GetLine(20);
    TPatternLineNoteColumn notes = midi.NoteColumn(0);
    notes.mPanning = RewritePair("M0");
    midi.SetNoteColumn(0, notes, false);
    midi.SetEffectColumn(0, TPatternLineEffectColumn{RewritePair("3A"), 1}, false);
    midi.SetEffectColumn(1, TPatternLineEffectColumn{RewritePair("3A"), 1}, false);
    Slot(0, 0).SetLine(20, midi, false);
    AddEnvelope(0, 0, 2, 1, {{0, 0.5f}});
    AddEnvelope(0, 0, 3, 1, {{0, 0.5f}});
    AddEnvelope(0, 0, 5, 1, {{0, 0.5f}});

    test.run(Pool());

    for (int pattern = 0; pattern < 2; ++pattern) {
      for (int row = 0; row < static_cast<int>(commands.size()); ++row) {
        EXPECT_EQ(Effect(pattern, 0, row), test.expected[row])
            << test.name << ": pattern " << pattern << ", " << commands[row];
      }
    }
    EXPECT_EQ(Effect(0, 0, 20, 0), "3A:01") << test.name << ": MIDI command data";
    const std::string second = RewriteColumnText(Slot(0, 0).GetLine(20).EffectColumn(1));
    // The two sides must agree: effect column 1 keeps "3A:01" exactly in the cases where the
    // ordinary "3A" command is also expected to stay. That holds for both swaps; the insertion and
    // the removal at device 3 have to change it.
    EXPECT_EQ(second == "3A:01", test.expected[1] == "3A:07")
        << test.name << ": the column beside it is a command";
    EXPECT_EQ(EnvelopeDevices(0, 0), test.envelopes) << test.name;
  }
}

TEST_F(PatternCommandRewritingTest, TheChainRewritesOnInsertionsButNotOnAppendsAndOneUndoRestoresAll) {
  BuildMixedSong(1, 0, 1);
  AppendToChain<TRewriteTestEffectDevice>(0);
  AppendToChain<TRewriteTestEffectDevice>(0);  // mixer, devices 1 and 2
  SetEffect(0, 0, 0, 0, "11", 1);
  SetEffect(0, 0, 1, 0, "21", 2);
  AddEnvelope(0, 0, 1, 1, {{0, 0.25f}});
  AddEnvelope(0, 0, 2, 1, {{0, 0.75f}});
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  // The instrument's alias names device 2 as well. It lies outside the patterns, so it shows that
  // the chain's insertion also reaches references kept by instruments.
  instrument->PluginGenerator().mAliasFxIndices = TInstrumentPluginFxAlias{0, 2};
  mSong->Instruments().AppendNode(instrument.Get());
  // The whole song is kept as text, with all members, so the comparison after undo covers every
  // member that is saved and not only the ones tested one by one.
  const std::string before = SavedText(*mSong, TDocumentNode::kSaveAllMembers);

  // An append moves nothing.
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    // The chain holds the mixer and two effects, so position 3 is its end and nothing has to be
    // renumbered.
    Chain(0).InsertDevice(TPtr<TFilterDevice>(new TRewriteTestEffectDevice()).Get(), 3, true);
  }
  EXPECT_EQ(Effect(0, 0, 0), "11:01");
  EXPECT_EQ(Effect(0, 0, 1), "21:02");
  EXPECT_EQ(EnvelopeDevices(0, 0), (std::vector<int>{1, 2}));
  // Taking the append back returns the chain to three devices, so the insertion below starts from
  // the state saved in the text.
  mSong->Undo();

  {
    const TManeuverScope step(mSong.Get());
    // Position 1 lies before both effects: commands "11" and "21" become "21" and "31", envelopes
    // 1 and 2 become 2 and 3, and the alias goes from 2 to 3.
    Chain(0).InsertDevice(TPtr<TFilterDevice>(new TRewriteTestEffectDevice()).Get(), 1, true);
  }
  EXPECT_EQ(Effect(0, 0, 0), "21:01");
  EXPECT_EQ(Effect(0, 0, 1), "31:02");
  EXPECT_EQ(EnvelopeDevices(0, 0), (std::vector<int>{2, 3}));
  EXPECT_EQ(instrument->PluginGenerator().mAliasFxIndices.Value().mDeviceIndex, 3);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Insert Device");
  // The device, the commands, the envelopes and the alias must share one step. With more steps,
  // the single Undo below would leave references that no longer fit the chain.
  ASSERT_EQ(UndoStepCount(*mSong), 1);
  mSong->Undo();
  EXPECT_EQ(SavedText(*mSong, TDocumentNode::kSaveAllMembers), before);
  EXPECT_EQ(Chain(0).DeviceCount(), 3);
  EXPECT_EQ(instrument->PluginGenerator().mAliasFxIndices.Value().mDeviceIndex, 2);
}

// ---- track references

class PatternTrackReferenceTest : public PatternCommandRewritingTest {
protected:
  // Two tracks, the master and three sends; track 0 holds a send device (device 1) and a meta
  // device (device 2); one pattern.
  void SetUp() override {
    PatternCommandRewritingTest::SetUp();
    BuildMixedSong(2, 3, 1);
    mSend = AppendToChain<TTestSendDevice>(0);
    mMeta = AppendToChain<TRewriteTestMetaDevice>(0);
    // The command numbers are built from the devices' places in the chain, 1 and 2, and the
    // parameters' automation slots. The appends above must therefore come first, and in this
    // order.
    mSendCommand = MakeDeviceEffectNumber(1, mSend->Output(0).Receiver().AutomationSlot());
    mTrackCommand = MakeDeviceEffectNumber(2, mMeta->Link(0).Track().AutomationSlot());
  }
  void TearDown() override {
    // The pointers do not own the devices; the song's chain does. They are dropped before the base
    // class takes down the song, so they never point at a dead device.
    mSend = nullptr;
    mMeta = nullptr;
    PatternCommandRewritingTest::TearDown();
  }
  void SetReference(int row, TCharacterPair number, uint8_t value) const {
    const char text[3] = {FirstCharacter(number), SecondCharacter(number), 0};
    SetEffect(0, 0, row, 0, text, value);
  }
  std::vector<int> Values(int rows) const {
    // An empty column is reported as -1, because 0 is a real reference: it names the first send or
    // the first track. Without this a cleared command and a reference to number 0 would look the
    // same.
    std::vector<int> values;
    for (int row = 0; row < rows; ++row) {
      const TPatternLineEffectColumn& column = Slot(0, 0).GetLine(row).EffectColumn(0);
      values.push_back(column.IsEmpty() ? -1 : column.mValue);
    }
    return values;
  }
  TPatternTrackEnvelope* SendEnvelope(const std::vector<int>& numbers) const {
    return ReferenceEnvelope(1, RewriteParameterIndex(*mSend, mSend->Output(0).Receiver()), numbers);
  }
  TPatternTrackEnvelope* TrackEnvelope(const std::vector<int>& numbers) const {
    return ReferenceEnvelope(2, RewriteParameterIndex(*mMeta, mMeta->Link(0).Track()), numbers);
  }
  TPatternTrackEnvelope* ReferenceEnvelope(int device, int parameter, const std::vector<int>& numbers) const {
    std::vector<TEnvelopePoint> points;
    for (int i = 0; i < static_cast<int>(numbers.size()); ++i) {
      // Each number gets its own point, 256 apart, with its value scaled by 1 / 255 into the
      // unipolar range 0 to 1. Number 255 thus sits at exactly 1.0, the largest reference an
      // envelope can hold.
      points.emplace_back(i * 256, static_cast<float>(numbers[i]) / 255.0f);
    }
    return AddEnvelope(0, 0, device, parameter, points);
  }

  TTestSendDevice* mSend = nullptr;
  TRewriteTestMetaDevice* mMeta = nullptr;
  TCharacterPair mSendCommand = 0;
  TCharacterPair mTrackCommand = 0;
};

// Two numberings are in play. A send device counts the sends alone, from 0, while the meta
// device's link counts all tracks. Deleting track 4 therefore removes send 1 for the one and track
// 4 for the other, and each list must be corrected by its own count.
TEST_F(PatternTrackReferenceTest, DeletingASendClearsItsNumberAndMovesTheLaterOnesDown) {
  // Tracks: 0, 1, master 2, sends 3 (S0), 4 (S1), 5 (S2).
  SetReference(0, mSendCommand, 0);
  SetReference(1, mSendCommand, 1);
  SetReference(2, mSendCommand, 2);
  SetReference(3, mTrackCommand, 4);
  SetReference(4, mTrackCommand, 5);
  SetReference(5, mTrackCommand, 1);
  // The amount of the send device has the same value, 1, as the deleted send. It is a level and no
  // reference, so the rewriting must choose by parameter and not by device alone.
  SetReference(6, MakeDeviceEffectNumber(1, mSend->Output(0).Amount().AutomationSlot()), 1);
  // The point of send 1 goes and 2 becomes 1, while 0 stays, which leaves 1 and 0 in their old
  // order.
  TPatternTrackEnvelope* sends = SendEnvelope({1, 2, 0});
  TPatternTrackEnvelope* tracks = TrackEnvelope({4, 5});

  mSong->DeleteTrack(4);  // send number 1

  EXPECT_EQ(Values(7), (std::vector<int>{0, -1, 1, -1, 4, 1, 1}))
      << "send 1 and track 4 cleared, 2 and 5 moved down, other parameters untouched";
  EXPECT_EQ(ReferenceNumbers(*sends), (std::vector<int>{1, 0}));
  EXPECT_EQ(ReferenceNumbers(*tracks), (std::vector<int>{4}));
}

TEST_F(PatternTrackReferenceTest, AnEnvelopeEmptiedByADeletionGoesAndTheWalkGoesOn) {
  // This envelope is made first so that it comes before the send envelope. Track 3 is its only
  // reference, so the deletion empties and removes it, and the next envelope moves into its index.
  // A walk that then stepped on would miss that one, and its send number would stay 1 instead of
  // becoming 0.
  TrackEnvelope({3});  // names the first send track only
  TPatternTrackEnvelope* sends = SendEnvelope({1});
  mSong->DeleteTrack(3);
  ASSERT_EQ(Slot(0, 0).Automation().EnvelopeCount(), 1);
  EXPECT_EQ(Slot(0, 0).Automation().EnvelopeAt(0), sends);
  EXPECT_EQ(ReferenceNumbers(*sends), (std::vector<int>{0})) << "the entry that took its place was walked";
}

TEST_F(PatternTrackReferenceTest, InsertingASequencerTrackKeepsSendNumbersAndRaisesTrackReferences) {
  SetReference(0, mSendCommand, 1);
  SetReference(1, mTrackCommand, 0);
  SetReference(2, mTrackCommand, 1);
  SetReference(3, mTrackCommand, 4);
  // The new track moves everything from index 1 up by one, the master and the sends included:
  // references 1 and 4 become 2 and 5, and 0 stays. The send number 1 stays, because the order
  // among the sends is the same.
  mSong->InsertTrack(1);
  EXPECT_EQ(Values(4), (std::vector<int>{1, 0, 2, 5}));

  // Sends move only with insertions among the sends.
  mSong->InsertSendTrack(4);  // before the first send: S0 ... moved up
  EXPECT_EQ(Values(4), (std::vector<int>{2, 0, 2, 6}));
}

TEST_F(PatternTrackReferenceTest, AReferenceShiftedPastTheByteIsClearedAndItsPointRemoved) {
  SetReference(0, mTrackCommand, 255);
  SetReference(1, mTrackCommand, 254);
  TPatternTrackEnvelope* tracks = TrackEnvelope({255, 254});
  // Every reference from 250 to 255 goes up by one. 255 would become 256, which no byte can hold,
  // so the command is cleared and the point removed instead of wrapping to track 0. 254 becomes
  // 255 and must not be taken for a second shift.
  Pool().ShiftTrackReferences(250, 255, 1);
  EXPECT_EQ(Values(2), (std::vector<int>{-1, 255}));
  EXPECT_EQ(ReferenceNumbers(*tracks), (std::vector<int>{255})) << "the point of 255 removed";
  EXPECT_EQ(Slot(0, 0).Automation().EnvelopeCount(), 1) << "a shift removes no envelope";
}

TEST_F(PatternTrackReferenceTest, SwappingTracksExchangesTheirReferences) {
  SetReference(0, mSendCommand, 0);
  SetReference(1, mSendCommand, 2);
  SetReference(2, mTrackCommand, 3);
  SetReference(3, mTrackCommand, 5);
  SetReference(4, mTrackCommand, 4);
  TPatternTrackEnvelope* tracks = TrackEnvelope({5, 3, 1});
  // Tracks 3 and 5 are the first and the third send, so the same call must exchange 0 and 2 in
  // send commands and 3 and 5 in track commands. Track 4 and track 1 are neither and stay.
  Pool().SwapTrackReferences(3, 5);
  EXPECT_EQ(Values(5), (std::vector<int>{2, 0, 5, 3, 4}));
  EXPECT_EQ(ReferenceNumbers(*tracks), (std::vector<int>{3, 5, 1}));
}

// ---- instrument commands

class PatternInstrumentCommandTest : public PatternCommandRewritingTest {
protected:
  // Two instruments; instrument 1 has three samples: 0 keys 0..59, 1 keys 60..119 soft, 2
  // keys 60..119 loud (velocities 0..63 and 64..127). Two tracks, the master, a send.
  void SetUp() override {
    PatternCommandRewritingTest::SetUp();
    BuildMixedSong(2, 1, 1);
    AppendInstrument(*mSong, u"Other");
    // "Sliced" comes second, so its index is 1. The tests write that 1 into note columns and pass
    // it to the pool, so the order of the two appends matters.
    mInstrument = AppendInstrument(*mSong, u"Sliced");
    TInstrumentSampleGenerator& samples = mInstrument->SampleGenerator();
    samples.InsertSample(1);
    samples.InsertSample(2);
    SetZone(0, 59, 0, 0, 127);
    SetZone(1, 60, 119, 0, 63);
    // The start lies above the end in both ranges. Sample 2 must still be found for notes 60 to
    // 119 and velocities 64 to 127.
    SetZone(2, 119, 60, 127, 64);  // bounds in either order
  }
  void TearDown() override {
    mInstrument = nullptr;
    PatternCommandRewritingTest::TearDown();
  }
  void SetZone(int sample, int noteStart, int noteEnd, int velocityStart, int velocityEnd) const {
    TSampleSplitMapping& zone = mInstrument->SampleGenerator().Samples().At(sample)->Mapping();
    zone.mNoteStart = noteStart;
    zone.mNoteEnd = noteEnd;
    zone.mVelocityStart = velocityStart;
    zone.mVelocityEnd = velocityEnd;
  }

  TKorvaneInstrument* mInstrument = nullptr;
};

TEST_F(PatternInstrumentCommandTest, TheSliceFilterTakesColumnsThatPlayTheSampleAlone) {
  const T0SInstrumentCommandOperationFilter filter(*mSong, mInstrument->InstrumentIndex(), 1);
  struct TCase {
    uint8_t note;
    uint8_t instrument;
    const char* volume;
    bool accepted;
  };
  // Volumes are hex text: "20" is velocity 32 and falls into sample 1's zone, "60" is 96 and falls
  // into sample 2's. An accepted column need not play the sample: the filter turns down what would
  // play something else, so columns that select no sample pass too.
  const std::vector<TCase> cases{
      {70, 1, "20", true},      // sample 1 alone
      {70, 0xFF, "20", true},   // no instrument: the zones decide
      {70, 0, "20", false},     // another instrument
      {70, 1, "60", false},     // velocity 96: sample 2
      {70, 1, "FF", false},     // no volume: velocity 127, sample 2
      {30, 1, "20", false},     // sample 0
      {121, 1, "20", true},     // an empty note selects no sample
      {120, 0xFF, "FF", true},  // nor does a note-off
  };
  for (const TCase& test : cases) {
    TPatternLineNoteColumn column;
    column.mNote = test.note;
    column.mInstrument = test.instrument;
    column.mVolume = RewritePair(test.volume);
    EXPECT_EQ(filter.AcceptsNoteColumn(column), test.accepted)
        << int(test.note) << " " << int(test.instrument) << " " << test.volume;
  }
  TPatternLine line;
  EXPECT_TRUE(filter.AcceptsNoteColumns(line)) << "a line without note columns";
}

// The clear must run before the shift. If slice 3 were moved to 2 first, the clear for slice 2
// would wipe it out as well.
TEST_F(PatternInstrumentCommandTest, DeletingASliceClearsItsCommandsAndMovesTheLaterOnesDown) {
  // Slices 1..5 in "0S" of sample 1 (note 70, soft).
  for (int value = 1; value <= 5; ++value) {
    SetNote(0, 0, value, 0, 70, 1, "20", "0S", static_cast<uint8_t>(value));
  }
  SetNote(0, 0, 10, 0, 70, 0, "20", "0S", 5);     // another instrument
  SetNote(0, 0, 11, 0, 70, 0xFF, "20", "0S", 5);  // no instrument, zones give sample 1
  SetNote(0, 0, 12, 0, 70, 0xFF, "60", "0S", 5);  // no instrument, zones give sample 2
  // Effect column "0S" on a line where one column plays sample 1 and one sample 0.
  SetNote(0, 0, 13, 0, 70, 1, "20", "00", 0);
  // The second column plays note 30, which is sample 0. An effect column acts on the whole line,
  // so one foreign column is enough to keep its "0S" from being changed; row 14 has the same
  // command without that column.
  SetNote(0, 0, 13, 1, 30, 1, "20", "00", 0);
  SetEffect(0, 0, 13, 0, "0S", 4);
  SetNote(0, 0, 14, 0, 70, 1, "20", "00", 0);
  SetEffect(0, 0, 14, 0, "0S", 4);
  // A send track has no note columns to walk.
  SetEffect(0, 3, 0, 0, "0S", 4);

  const T0SInstrumentCommandOperationFilter filter(*mSong, mInstrument->InstrumentIndex(), 1);
  mSong->ClearUndoHistory();
  {
    // The slice marker's own step keeps its name.
    const TManeuverScope step(mSong.Get());
    mSong->SetManeuverName(TString(u"Delete Slice Marker"), 2000.0f);
    Pool().ClearCommandReferences(RewritePair("0S"), filter, 2);
    // The step of 255 is one down in byte arithmetic: 3 + 255 is 258, which leaves 2 in eight
    // bits. The range 3 to 5 leaves slice 1 alone.
    Pool().ShiftSliceMarkerReferences(1, 1, 3, 5, 255);
  }
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Delete Slice Marker");
  const std::vector<std::string> slices{SampleCommand(0, 0, 1), SampleCommand(0, 0, 2),
                                        SampleCommand(0, 0, 3), SampleCommand(0, 0, 4),
                                        SampleCommand(0, 0, 5)};
  EXPECT_EQ(slices, (std::vector<std::string>{"0S:01", "00:00", "0S:02", "0S:03", "0S:04"}));
  EXPECT_EQ(SampleCommand(0, 0, 10), "0S:05");
  EXPECT_EQ(SampleCommand(0, 0, 11), "0S:04");
  EXPECT_EQ(SampleCommand(0, 0, 12), "0S:05");
  EXPECT_EQ(Effect(0, 0, 13), "0S:04") << "one column plays another sample";
  EXPECT_EQ(Effect(0, 0, 14), "0S:03");
  EXPECT_EQ(Effect(0, 3, 0), "0S:04");

  // A single undo brings back the cleared command as well as the shifted ones, since both calls
  // ran inside one scope. The swap below therefore finds slices 1 and 2 as they were.
  mSong->Undo();
  EXPECT_EQ(SampleCommand(0, 0, 2), "0S:02");
  EXPECT_EQ(SampleCommand(0, 0, 5), "0S:05");
  {
    const TManeuverScope step(mSong.Get());
    Pool().SwapSliceMarkerReferences(1, 1, 1, 2);
  }
  // No name was set before this call, so the step carries the one the pool gives it; the deletion
  // above kept its own because it was set first.
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Swap Slice Marker References in Pattern");
  EXPECT_EQ(SampleCommand(0, 0, 1), "0S:02");
  EXPECT_EQ(SampleCommand(0, 0, 2), "0S:01");
}

TEST_F(PatternInstrumentCommandTest, PhraseCommandsShiftAndSwapOnlyInSequencerTracks) {
  SetNote(0, 0, 0, 0, 48, 1, "FF", "0Z", 1);
  SetNote(0, 0, 1, 0, 48, 1, "FF", "0Z", 2);
  SetNote(0, 1, 0, 0, 48, 0, "FF", "0Z", 2);  // the other instrument
  SetEffect(0, 1, 1, 0, "0Z", 3);             // a line without note columns
  const int master = mSong->GetSequencerTrackCount();
  SetEffect(0, master, 0, 0, "0Z", 2);
  SetEffect(0, master + 1, 0, 0, "0Z", 2);
  // The arguments count phrases from 0 while a "0Z" value is one higher, so phrases from 1 on are
  // the values from 2 on: 2 becomes 3, 3 becomes 4, and 1 stays. The line without note columns
  // passes the filter and is changed; the master's and the send's commands are not.
  Pool().ShiftPhraseReferences(1, 1, 5, 1);  // phrases 1.. ("0Z" 2..) move up
  EXPECT_EQ(SampleCommand(0, 0, 0), "0Z:01");
  EXPECT_EQ(SampleCommand(0, 0, 1), "0Z:03");
  EXPECT_EQ(SampleCommand(0, 1, 0), "0Z:02");
  EXPECT_EQ(Effect(0, 1, 1), "0Z:04");
  EXPECT_EQ(Effect(0, master, 0), "0Z:02");
  EXPECT_EQ(Effect(0, master + 1, 0), "0Z:02");

  // Here the two numbers are command values as they stand in the pattern, not phrase indices as in
  // the shift above.
  Pool().SwapCommandReferences(RewritePair("0Z"),
                               TInstrumentCommandOperationFilter(mInstrument->InstrumentIndex()), 1, 3);
  EXPECT_EQ(SampleCommand(0, 0, 0), "0Z:03");
  EXPECT_EQ(SampleCommand(0, 0, 1), "0Z:01");
}

TEST_F(PatternInstrumentCommandTest, RampPairsCompareWithTheNotesBeforeTheRamp) {
  SetNote(0, 0, 0, 0, 48, 1, "40", "0S", 2);
  SetNote(0, 0, 1, 0, 52, 1, "40", "0S", 3);
  SetNote(0, 0, 2, 0, 48, 0xFF, "40", "00", 0);  // no instrument: not ramped
  SetNote(0, 0, 3, 0, 48, 0, "40", "00", 0);     // another instrument
  // Panning and delay are given values first, because otherwise the checks that they are emptied
  // would pass without anything having been done.
  TPatternLine line = Slot(0, 0).GetLine(1);
  TPatternLineNoteColumn delayed = line.NoteColumn(0);
  delayed.mPanning = RewritePair("20");
  delayed.mDelay = 0x40;
  line.SetNoteColumn(0, delayed, false);
  Slot(0, 0).SetLine(1, line, false);

  // Every note is compared with the pairs as it was before the call. 48 becomes 52 and is
  // finished; if the pairs were applied one after the other, the second would turn that 52 into
  // the empty note. Only columns that name instrument 1 themselves are changed, so rows 2 and 3
  // keep their 48.
  Pool().RampSliceMarkerReferences(1, {{48, 52}, {52, 121}});

  const TPatternLineNoteColumn& ramped = Slot(0, 0).GetLine(0).NoteColumn(0);
  EXPECT_EQ(ramped.mNote, 52);
  EXPECT_EQ(ramped.mInstrument, 1) << "48 became 52 and did not go on to the empty note";
  const TPatternLineNoteColumn& emptied = Slot(0, 0).GetLine(1).NoteColumn(0);
  EXPECT_EQ(emptied.mNote, TPatternLineNoteColumn::kEmptyNote);
  EXPECT_EQ(emptied.mInstrument, TPatternLineNoteColumn::kEmptyInstrument);
  EXPECT_EQ(emptied.mVolume, TPatternLineNoteColumn::kEmptyVolPan);
  EXPECT_EQ(emptied.mPanning, TPatternLineNoteColumn::kEmptyVolPan);
  EXPECT_EQ(emptied.mDelay, 0);
  EXPECT_EQ(SampleCommand(0, 0, 1), "0S:03") << "the sample command stays";
  EXPECT_EQ(Slot(0, 0).GetLine(2).NoteColumn(0).mNote, 48);
  EXPECT_EQ(Slot(0, 0).GetLine(3).NoteColumn(0).mNote, 48);
}

}  // namespace
