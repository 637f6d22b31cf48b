// The note column's effect operations with a song, track and engine behind it: every operation
// delayed as its command and run without allocation, every operation at once without
// allocation on the Audio role (MIDI paths included), MIDI messages reaching the instrument's
// own controllers, and aftertouch through the track and the sample chains.
// (The operations on the voices alone are tested over fakes in tests/player/voices/.)

#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/voices/PlayerNoteColumnCommands.h"
#include "tests/player/PlayerNoteColumnTestSupport.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"
#include "tests/player/voices/HeldNoteColumnTest.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using TVoice = TPlayerSampleChannel;

using PlayerNoteColumnEffectsTest = THeldNoteColumnTest<PlayerNoteColumnTest>;

}  // namespace

// Runs each operation with a delay and compares the state at three points: after queuing, one
// sample before it is due, and just past it.
TEST_F(PlayerNoteColumnEffectsTest, EveryDelayedOperationWaitsAsItsCommandAndRunsOnce) {
  TVoice& voice = StartNote(6, 6);
  // A delay counts in 256ths of a line, so with 1024 samples to the line the delay 0x40 falls at
  // 1024 * 64 / 256 = 256 samples.
  mpEngine->TickTimeCounter().mSamplesPerLine = 1024.0;
  Line(55, 0, 1.0f, kEmptyField, true);
  // The delay -1 applies the value at once. The starting values 0.5 and 0.8 differ from the 0.2
  // and 0.3 set in the table, so those cases make a visible change.
  Column().SetColumnPanning(0.5f, -1);
  Column().SetColumnVolume(0.8f, -1);
  // What the operations change.
  const auto state = [&] {
    // Nine values compared as one, with the flags turned into 1 or 0. Each operation has to move
    // at least one of them, or its case fails. Building the vector allocates, so the state is read
    // outside the counted calls.
    return std::vector<double>{Column().NoteVolume(),   Column().NotePanning(),    voice.CurrentPitch(),
                               voice.EffectPitchOffset(), voice.VolumeTarget(),     voice.PanningTarget(),
                               Column().NeedsModulationReset() ? 1.0 : 0.0,       voice.ReadState().mBackwards ? 1.0 : 0.0,
                               static_cast<double>(Column().RetriggerOffset())};
  };
  struct TCase {
    const char* mName;
    std::function<void(int)> mOperation;
  };
  // The order matters, because each case starts from what the one before it left.
  // RestartColumnVolume needs the changed volume, ResetRetriggerOffset needs a memorized offset,
  // and each ResetModulation needs an effect before it that left modulation to clear.
  const TCase cases[] = {
      {"SetColumnVolume", [&](int d) { Column().SetColumnVolume(0.3f, d); }},
      {"RestartColumnVolume", [&](int d) { Column().RestartColumnVolume(d); }},
      {"MemorizeRetriggerOffset", [&](int d) { Column().MemorizeRetriggerOffset(d); }},
      {"ResetRetriggerOffset", [&](int d) { Column().ResetRetriggerOffset(d); }},
      {"SetColumnPanning", [&](int d) { Column().SetColumnPanning(0.2f, d); }},
      {"SlideColumnVolume", [&](int d) { Column().SlideColumnVolume(4, 1, true, false, d); }},
      {"SlideColumnPanning", [&](int d) { Column().SlideColumnPanning(4, 1, false, false, d); }},
      {"SlideColumnPitch", [&](int d) { Column().SlideColumnPitch(4, 1, false, false, d); }},
      {"GlideColumnPitch", [&](int d) { Column().GlideColumnPitch(1, 1, d); }},
      {"Arpeggio", [&](int d) { Column().Arpeggio(0x37, 1, d); }},
      {"ResetModulation", [&](int d) { Column().ResetModulation(d); }},
      {"SlidePitch", [&](int d) { Column().SlidePitch(0x20, 1, true, false, d); }},
      {"GlidePitch", [&](int d) { Column().GlidePitch(0x20, 1, d); }},
      {"SliceVolume", [&](int d) { Column().SliceVolume(0x41, 1, 1.0f, d); }},
      {"SlideVolume", [&](int d) { Column().SlideVolume(0x40, 1, false, false, d); }},
      {"Vibrato", [&](int d) { Column().Vibrato(0x88, 1, d); }},
      {"ResetModulation after vibrato", [&](int d) { Column().ResetModulation(d); }},
      {"Tremolo", [&](int d) { Column().Tremolo(0x88, 1, d); }},
      {"ResetModulation after tremolo", [&](int d) { Column().ResetModulation(d); }},
      {"AutoPan", [&](int d) { Column().AutoPan(0x88, 1, d); }},
      {"SetPlayingDirectionAndOffset", [&](int d) { Column().SetPlayingDirectionAndOffset(true, -1, d); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Taken anew for each case, since the operations add up over the table.
    const std::vector<double> before = state();
    int64_t allocations = 0;
    // Marks the thread as realtime for one call and adds that call's allocations to the case's
    // sum. The std::function argument is built before the body starts, so its own cost is not
    // counted.
    const auto realtime = [&](const std::function<void()>& run) {
      const AllocationTrap::TScopedRealtimeThread trap;
      const int64_t start = AllocationTrap::ThreadAllocationCount();
      run();
      allocations += AllocationTrap::ThreadAllocationCount() - start;
    };
    // A quarter line: 256 samples on.
    realtime([&] { c.mOperation(0x40); });
    // The operation has only left a command in the scheduler; the column and the voice are as
    // before.
    EXPECT_FALSE(Column().Scheduler().IsEmpty());
    EXPECT_EQ(state(), before);
    // Stops one sample short of the command's time, which also shows that rendering alone does not
    // move the compared values.
    realtime([&] { Render(255); });
    EXPECT_EQ(state(), before);
    // Brings the total to 257 samples, just past the 256 where the command is due.
    realtime([&] { Render(2); });
    EXPECT_TRUE(Column().Scheduler().IsEmpty());
    EXPECT_NE(state(), before);
    // Covers queuing the command, waiting for it and running it.
    EXPECT_EQ(allocations, 0);
  }
  // A command due later than the clearing point goes with ClearLaterCommands, unrun.
  const std::vector<double> before = state();
  // Half a line: the command would be due at 512 samples.
  Column().SetColumnVolume(0.1f, 0x80);
  Column().ClearLaterCommands();
  EXPECT_TRUE(Column().Scheduler().IsEmpty());
  // A full line goes by, well past those 512 samples, so a command that had survived would show in
  // the state.
  Render(1024);
  EXPECT_EQ(state(), before);
}

// The delay 0 takes the direct path instead of the scheduler. The operations are mixed within each
// tick, as several effects on one line would be.
TEST_F(PlayerNoteColumnEffectsTest, EveryOperationAtOnceAllocatesNothing) {
  StartNote(3, 6);
  Line(50, 0, 1.0f, kEmptyField, true);
  EXPECT_EQ(AudioRoleAllocations([&] {
              // The tick number is handed on, so what an operation does on tick 0 and what it does
              // on later ticks both run under the count.
              for (int tick = 0; tick < 12; ++tick) {
                // Clears what the previous tick's effects left before this tick's effects are
                // applied.
                if (Column().NeedsModulationReset()) {
                  Column().ResetModulation(0);
                }
                Column().SlideColumnVolume(2, tick, false, false, 0);
                Column().SlideColumnPanning(2, tick, true, false, 0);
                Column().SlideColumnPitch(1, tick, false, true, 0);
                Column().GlideColumnPitch(3, tick, 0);
                Column().Arpeggio(0x37, tick, 0);
                Column().SlidePitch(0x10, tick, true, false, 0);
                Column().GlidePitch(0x10, tick, 0);
                Column().SliceVolume(0x82, tick, 0.5f, 0);
                Column().SlideVolume(0x10, tick, true, true, 0);
                Column().Vibrato(0x4F, tick, 0);
                Column().Tremolo(0x4F, tick, 0);
                Column().AutoPan(0x4F, tick, 0);
                Column().SetEnvelopePosition(0x40, 0);
                Column().TriggerAftertouch(0, 50, 100, 0);
                Column().SendControlChange(0, 7, 100, 0);
                Column().SendChannelPressure(0, 100, 0);
                Column().SendPitchBend(0, 64, 0, 0);
                Render(64);
              }
            }),
            0);
}

// Pitch bend lands in macro -1, channel pressure in macro -3 and controller 70 in macro 0. The
// values are read back normalized to 0..1.
TEST_F(PlayerNoteColumnEffectsTest, MidiMessagesOutsidePhraseColumnsReachTheInstrumentsOwnControllers) {
  TVoice& voice = StartNote(6, 6);
  TPlayerInstrumentGlobalProperties& properties = mpEngine->PlayerSong().Instrument(0)->GlobalProperties();
  Column().SetExternalVolume(0.5f, false);
  Column().SendPitchBend(0, 0x40, 0x01, 0);
  // The first data byte is the high one: 64 * 128 + 1 = 8193 of 16383. Swapped bytes would give 1
  // * 128 + 64 = 192, so the check also fixes their order.
  EXPECT_FLOAT_EQ(properties.MacroAt(-1)->NormalizedValue(), (0x40 * 128 + 0x01) / 16383.0f);
  // The pressure is scaled by the external volume.
  Column().SendChannelPressure(0, 101, 0);
  // 101 * 0.5 = 50.5 is rounded up to 51, not cut to 50.
  EXPECT_FLOAT_EQ(properties.MacroAt(-3)->NormalizedValue(), 51.0f / 127.0f);
  Column().SetExternalVolume(2.0f, false);
  Column().SendChannelPressure(0, 100, 0);
  // 100 * 2 = 200 is limited to 127, the top of the MIDI range.
  EXPECT_FLOAT_EQ(properties.MacroAt(-3)->NormalizedValue(), 1.0f);
  // Controller 70: the first macro.
  Column().SendControlChange(0, 70, 127, 0);
  EXPECT_FLOAT_EQ(properties.MacroAt(0)->NormalizedValue(), 1.0f);
  // A phrase column's messages leave the instrument alone; the voices never change.
  TPlayerNoteColumn phraseColumn;
  // The last argument, 3 here and -1 for the fixture's column, makes this a phrase column.
  phraseColumn.Bind(&mpEngine->PlayerSong(), mpEngine->PlayerSong().Track(0), nullptr, 0, 3);
  // Zeros would pull both macros down if they got through, so the old values below prove that they
  // did not.
  phraseColumn.SendControlChange(0, 70, 0, 0);
  phraseColumn.SendPitchBend(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(properties.MacroAt(0)->NormalizedValue(), 1.0f);
  EXPECT_FLOAT_EQ(properties.MacroAt(-1)->NormalizedValue(), (0x40 * 128 + 0x01) / 16383.0f);
  EXPECT_FLOAT_EQ(voice.VolumeTarget(), 1.0f);
}

namespace {

// A device that logs the aftertouch it hears as "name source pressure".
class TAftertouchLogDevice : public TDspDevice {
public:
  // The log is borrowed and has to outlive the device. Devices that share one log show their order
  // across chains.
  TAftertouchLogDevice(TFilterDevice* document, std::string name, std::vector<std::string>* log)
      : TDspDevice(document, kSleepAtOnce), mName(std::move(name)), mpLog(log) {}
  // Logs the pressure as it arrives, after any scaling by the column; the delay is ignored.
  void OnAftertouch(int source, int pressure, int lineDelay) override {
    mpLog->push_back(mName + " " + std::to_string(source) + " " + std::to_string(pressure));
  }

private:
  std::string mName;
  std::vector<std::string>* mpLog;
};

class PlayerNoteColumnAftertouchTest : public PlayerSongRoutingTest {};

}  // namespace

// One shared log records who hears the aftertouch and in which order, and the recorded MIDI
// messages are checked after it.
TEST_F(PlayerNoteColumnAftertouchTest, AftertouchReachesTheTrackThenEverySelectedSamplesChainsThenTheMidiOutput) {
  TPlayerEngine& engine = Build();
  // Instrument 0: two overlapping samples, one sample effect chain, cycling keyzones.
  TInstrumentSampleGenerator& samples = Song().Instruments().At(0)->SampleGenerator();
  samples.InsertSample(1);
  ASSERT_TRUE(samples.Samples().At(1)->CreateSampleBuffer(100, 1, 16, 44100));
  samples.InsertDeviceChain(0);
  samples.mKeyzoneOverlappingMode.SetEnumValue(TInstrumentTypes::kSampleKeyZoneOverlappingCycle);
  // Lets the player side take over the new sample and chain before the test thread assumes the
  // Audio role.
  PumpUntilIdle();
  TPlayerSong& song = engine.PlayerSong();
  const TScopedThreadRole audio(kThreadRoleAudio);
  std::vector<std::string> heard;
  TFilterDevice* mixer = nullptr;
  const TPtr<TPlayerDspDeviceChain> chain = InstallTrackChain(song, &mixer);
  ASSERT_NE(mixer, nullptr);
  // Inserting at the device count appends, so the devices already in the chain keep their places.
  chain->InsertDevice(new TAftertouchLogDevice(mixer, "track", &heard), chain->DeviceCount());
  TPlayerInstrumentSampleGenerator& generator = song.Instrument(0)->SampleGenerator();
  ASSERT_EQ(generator.DeviceChainCount(), 1);
  TPlayerSampleDspDeviceChain& sampleChain = *generator.DeviceChain(0);
  sampleChain.InsertDevice(new TAftertouchLogDevice(mixer, "chain", &heard), sampleChain.DeviceCount());
  sampleChain.InsertDevice(new TAftertouchLogDevice(mixer, "chain'", &heard), sampleChain.DeviceCount());

  TPlayerNoteColumn& column = VoiceSet(engine, 0, 0);
  column.TriggerNoteOn(60, 0, 1.0f, MakeCharacterPair('F', 'F'), 0.5f, MakeCharacterPair('F', 'F'), -1, -1, false,
                       false, -1, false);
  column.SetExternalVolume(0.5f, false);
  // Drops whatever the note start sent, so the count below is that of the aftertouch alone.
  Devices().mSentMidi.clear();
  // An empty instrument byte: the base instrument.
  column.TriggerAftertouch(0xFF, 60, 101, 0);
  // The track comes first, then sample by sample the whole chain in device order. The sample index
  // is the source, and both samples are reached although the keyzones cycle. Everyone gets the
  // scaled pressure, 101 * 0.5 rounded to 51.
  EXPECT_EQ(heard, (std::vector<std::string>{"track 0 51", "chain 0 51", "chain' 0 51", "chain 1 51", "chain' 1 51"}));
  ASSERT_EQ(Devices().mSentMidi.size(), 1u);
  // 0xA0 is the MIDI status of polyphonic key pressure; the mask removes the channel from the low
  // four bits.
  EXPECT_EQ(Devices().mSentMidi[0].mBytes[0] & 0xF0, 0xA0);
  EXPECT_EQ(Devices().mSentMidi[0].mBytes[1], 60);
  EXPECT_EQ(Devices().mSentMidi[0].mBytes[2], 51);
  // An instrument outside the song reaches nobody.
  heard.clear();
  column.TriggerAftertouch(40, 60, 100, 0);
  EXPECT_TRUE(heard.empty());
  // Still the one message from before: nothing went out for the unknown instrument.
  EXPECT_EQ(Devices().mSentMidi.size(), 1u);
}
