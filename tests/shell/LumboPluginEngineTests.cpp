/*
 * Runs the plug-in engine as a host would and checks what comes out on either side. Host MIDI
 * enters through ProcessMidiInput and the router into the live input, which records what was
 * posted or passes it on to the playing song. MIDI for the host is queued with a delay in
 * milliseconds, kept as a frame offset, and handed to the shell in the audio block that covers
 * that offset. Other tests cover suspension, channel setup, settings, shutdown order, the
 * floating-point mode and allocations during a block. Engine queue access sits inside a
 * TScopedThreadRole for the Audio role, while PumpUntilIdle lets work posted to other roles finish
 * between steps.
 */
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "dsp/audio/AudioPlayer.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/LumboSong.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "shell/engine/LumboMidiInputRouter.h"
#include "tests/shell/PluginEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>
#include <cstring>
#include <xmmintrin.h>

namespace {

// A player that reads the floating-point control word inside Process.
class TMxcsrSpyPlayer : public TAudioPlayer {
public:
  TMxcsrSpyPlayer() : TAudioPlayer(44100, 256) {}
  bool IsOutputActive(int) override { return true; }
  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  void SetSampleRate(int) override {}
  void SetBlockSize(int) override {}
  void Process(TBufferList, TBufferList, TBufferList, TBufferList, int, const THostTimeInfo*) override {
    // The control word belongs to the calling thread, so it has to be read here, inside the
    // player's call, to show the mode the engine set around it.
    mWordInside = _mm_getcsr();
  }
  void PostCommand(TCommand*, int) override {}
  // Stays 0 until a block reaches the player, so a comparison with a real control word also fails
  // when Process was never called.
  uint32_t mWordInside = 0;
};

// Keeps the order in which the shell received the events, so comparing the result checks arrival
// order as well as timing.
std::vector<int32_t> EngineTestOffsets(const std::vector<THostMidiEvent>& events) {
  std::vector<int32_t> offsets;
  for (const THostMidiEvent& event : events) {
    offsets.push_back(event.mFrameOffset);
  }
  return offsets;
}

// Reads the first data byte, the note number in the note messages these tests queue; the tests
// give each event its own number to tell events with equal offsets apart.
std::vector<int> EngineTestNotes(const std::vector<THostMidiEvent>& events) {
  std::vector<int> notes;
  for (const THostMidiEvent& event : events) {
    notes.push_back(event.mMessage[1]);
  }
  return notes;
}

}  // namespace

class LumboPluginEngineTest : public PluginEngineTest {
protected:
  // What the router posted for one host event, and whether the activity light went on.
  std::vector<TPostedLiveInput> Route(const THostMidiEvent& event, bool* lit = nullptr) {
    // The activity light is latched until polled, so it is drained first; otherwise a light left
    // by an earlier event would be credited to this one.
    TMidiIO& midi = *TMidiIO::Instance();
    while (midi.PollActivityC()) {
    }
    {
      // The role is held only for the engine call and given up before the light and the posted
      // list are read.
      const TScopedThreadRole audio(kThreadRoleAudio);
      Engine().ProcessMidiInput({&event, 1});
    }
    if (lit) {
      *lit = midi.PollActivityC();
    }
    // Taking the list also empties it, so each call returns the posts of its own event provided
    // nothing was left over from before.
    return LiveInput().TakePosted();
  }
};

// Pairs one host event with the exact live input calls it must cause. The low four bits of the
// status, the channel, vary between rows but never show up in the expected arguments, and the last
// argument repeats the event's frame offset.
TEST_F(LumboPluginEngineTest, TheRouterTurnsHostMessagesIntoLiveInputOnAnyChannel) {
  constexpr int kFlags = 0x779;
  struct TCase {
    THostMidiEvent mEvent;
    std::vector<TPostedLiveInput> mPosted;
    bool mLit;
  };
  // An empty list means the router must post nothing. The light goes on for note-ons and note-offs
  // that are posted and stays off for the other rows. In the row with high bits set, 0xBC is 188
  // and 188 - 128 = 60, while 0xE4 is 228 and 228 - 128 = 100, so it equals a plain note 60 at
  // velocity 100.
  const TCase cases[] = {
      {HostEvent(0x90, 60, 100, 7), {{"note-on", {-1, -1, -1, 60, 100, kFlags, 0, 7}}}, true},
      {HostEvent(0x9F, 61, 1, 0), {{"note-on", {-1, -1, -1, 61, 1, kFlags, 0, 0}}}, true},
      // Velocity 0 is a note-off, on any channel.
      {HostEvent(0x93, 60, 0, 5), {{"note-off", {-1, -1, 60, kFlags, 0, 5}}}, true},
      {HostEvent(0x85, 62, 64, 3), {{"note-off", {-1, -1, 62, kFlags, 0, 3}}}, true},
      // Notes from 120 on are none of the instrument's.
      {HostEvent(0x90, 120, 100, 0), {}, false},
      {HostEvent(0x80, 127, 0, 0), {}, false},
      // Data bytes count by their low 7 bits.
      {HostEvent(0x90, 0xBC, 0xE4, 0), {{"note-on", {-1, -1, -1, 60, 100, kFlags, 0, 0}}}, true},
      {HostEvent(0xA2, 60, 90, 4), {{"aftertouch", {-1, -1, 60, 90, kFlags, 0, 4}}}, false},
      {HostEvent(0xB0, 7, 0xFF, 9), {{"controller", {-1, -1, 7, 127, kFlags, 0, 9}}}, false},
      {HostEvent(0xC1, 5, 0, 2), {{"program", {-1, -1, 5, kFlags, 0, 2}}}, false},
      {HostEvent(0xD4, 33, 0, 1), {{"pressure", {-1, -1, 33, kFlags, 0, 1}}}, false},
      {HostEvent(0xE0, 0x01, 0x40, 6), {{"pitch-bend", {-1, -1, 1, 64, kFlags, 0, 6}}}, false},
      // System messages and data bytes in the status place.
      {HostEvent(0xF8, 0, 0, 0), {}, false},
      {HostEvent(0xF0, 1, 2, 0), {}, false},
      {HostEvent(0x45, 60, 100, 0), {}, false},
  };
  for (const TCase& test : cases) {
    // Names the failing row by its status and first data byte, since the checks below are the same
    // lines for every case.
    SCOPED_TRACE(testing::Message() << "status " << int(test.mEvent.mMessage[0]) << " data "
                                    << int(test.mEvent.mMessage[1]));
    bool lit = false;
    EXPECT_EQ(Route(test.mEvent, &lit), test.mPosted);
    EXPECT_EQ(lit, test.mLit);
  }
}

// Host controllers, pitch bend, pressure and aftertouch go all the way to the playing song:
// the selected instrument's controller values and the sounding key's note column.
TEST_F(LumboPluginEngineTest, HostChannelMessagesReachTheSongThroughTheLiveInput) {
  // With passing on enabled, the live input acts on the song instead of only recording the calls,
  // which the checks on song state below depend on.
  LiveInput().mPassOn = true;
  TPlayerEngine& engine = *Engine().PlayerEngine();
  ProcessBlock(256);
  Route(HostEvent(0x90, 60, 100, 0));
  // Both 7-bit halves are at their maximum: 127 * 128 + 127 = 16383, the top of the 14-bit range,
  // which must arrive as a normalized 1.0. The pressure, controller and aftertouch values below
  // are at 127 for the same reason.
  Route(HostEvent(0xE0, 0x7F, 0x7F, 10));
  Route(HostEvent(0xD0, 0x7F, 0, 20));
  Route(HostEvent(0xB0, 1, 0x7F, 30));
  Route(HostEvent(0xA0, 60, 0x7F, 40));
  // The block gives the player a chance to act on the routed messages before the song is inspected
  // under the Audio role.
  ProcessBlock(256);
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerSong& song = engine.PlayerSong();
  const TPlayerInstrumentGlobalProperties& properties = song.SelectedInstrument()->GlobalProperties();
  EXPECT_FLOAT_EQ(properties.MacroAt(-1)->NormalizedValue(), 1.0f);
  EXPECT_FLOAT_EQ(properties.MacroAt(-3)->NormalizedValue(), 1.0f);
  EXPECT_FLOAT_EQ(properties.MacroAt(-2)->NormalizedValue(), 1.0f);
  // The live note's record tells which track and column the key was given, so the test need not
  // assume a place. The column is checked to be non-negative before it is used as an index.
  const std::vector<TNoteOnOffInputHandler::TActiveLiveNote>& records = LiveInput().ActiveNotes(60);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_GE(records.front().mColumn, 0);
  EXPECT_FLOAT_EQ(
      song.Track(records.front().mTrack)->ColumnPlayer(records.front().mColumn)->MainVoiceSet().NoteVolume(), 1.0f);
}

// A host program change reaches the selected instrument's documents (on the GUI thread).
TEST_F(LumboPluginEngineTest, AHostProgramChangeSwitchesTheSelectedInstrumentsPhrases) {
  LiveInput().mPassOn = true;
  TKorvaneSong& song = mpDocument->Song();
  TInstrumentPhraseGenerator& phrases =
      song.Instruments().At(song.mSelectedInstrumentIndex.Value())->PhraseGenerator();
  // The instrument gets a phrase before the program changes are sent, and the pump lets the player
  // catch up with the edited song.
  phrases.InsertPhrase(0);
  PumpUntilIdle();
  ProcessBlock(256);
  Route(HostEvent(0xC0, 127, 0, 0));
  // The change crosses threads: the block handles the audio side, then the pump runs what was
  // posted for the GUI thread. Reading the phrase program before both steps could still show the
  // old value.
  ProcessBlock(256);
  PumpUntilIdle();
  EXPECT_EQ(phrases.ActivePhraseProgramValue(), TInstrumentPhraseGenerator::kKeymapProgram);
  // The data byte 0x80 has only its high bit set, so its low 7 bits give program 0, which selects
  // no phrase. The channel differs from the first message, yet the same instrument must react.
  Route(HostEvent(0xC3, 0x80, 0, 0));
  ProcessBlock(256);
  PumpUntilIdle();
  EXPECT_EQ(phrases.ActivePhraseProgramValue(), TInstrumentPhraseGenerator::kNoPhraseProgram);
}

TEST_F(LumboPluginEngineTest, TheRouterTakesOnlyHostSourcesWhileTheEngineCanPlay) {
  TLumboMidiInputRouter& router = *Engine().MidiInputRouter();
  TMidiMessage note;
  note.mStatus = 0x90;
  note.mData1 = 60;
  note.mData2 = 100;
  const TString port(u"Plugin: Input");
  // These source bits must be turned away although the message itself is a valid note-on and
  // processing is enabled. The same note with bits 30 is accepted just below, so the bits alone
  // decide.
  for (const int bits : {1, 0x80, 0x81}) {
    router.ReceiveMessage(port, bits, note, 0, true);
    EXPECT_TRUE(LiveInput().TakePosted().empty()) << bits;
  }
  router.ReceiveMessage(port, 30, note, 0, true);
  EXPECT_EQ(LiveInput().TakePosted().size(), 1u);

  // Processing disabled, as the manager passes it.
  router.ReceiveMessage(port, 30, note, 0, false);
  EXPECT_TRUE(LiveInput().TakePosted().empty());
  // Here processing is switched off in the MIDI layer rather than by the argument, and the event
  // takes the full way through the engine. It is switched on again because the last check expects
  // a post.
  TMidiIO::Instance()->DisableProcessing();
  EXPECT_TRUE(Route(HostEvent(0x90, 60, 100, 0)).empty());
  TMidiIO::Instance()->EnableProcessing();

  TPlayerEngine& engine = *Engine().PlayerEngine();
  // Each flag is raised alone and lowered before the next, so either one by itself must stop the
  // router.
  for (bool* blocking : {&engine.mRendering, &engine.mOfflineProcessing}) {
    *blocking = true;
    EXPECT_FALSE(router.IsActive());
    EXPECT_TRUE(Route(HostEvent(0x90, 60, 100, 0)).empty());
    *blocking = false;
  }
  // An empty engine slot must also make the router inactive. The local reference stays usable
  // because the engine is still held by the plug-in engine, and the slot is filled again to show
  // that routing resumes.
  TPlayerEngine::SetInstance(nullptr);
  EXPECT_FALSE(router.IsActive());
  EXPECT_TRUE(Route(HostEvent(0x90, 60, 100, 0)).empty());
  TPlayerEngine::SetInstance(&engine);
  EXPECT_TRUE(router.IsActive());
  EXPECT_EQ(Route(HostEvent(0x90, 60, 100, 0)).size(), 1u);
}

TEST_F(LumboPluginEngineTest, TheMonitorSeesEveryHostEventUnderTheInputsName) {
  struct TSeen {
    std::vector<std::string> mPorts;
    std::vector<int> mStatuses;
  } seen;
  TMidiIO::TMessageHandler handler;
  handler.mContext = &seen;
  // The handler is a plain function pointer, so the lambda captures nothing and reaches the result
  // through the context pointer.
  handler.mFunction = [](void* context, const TString& port, const TMidiMessage& message) {
    auto* into = static_cast<TSeen*>(context);
    into->mPorts.push_back(Utf8(port));
    into->mStatuses.push_back(message.mStatus);
  };
  TMidiIO::Instance()->SetMessageReceivedHandler(handler);
  Route(HostEvent(0x90, 60, 100, 0));
  // A clock message makes the router post no live input, but the monitor must still see it.
  Route(HostEvent(0xF8, 0, 0, 0));
  // The handler holds a pointer to a local variable, so it is removed, matched by that context,
  // before the variable goes out of scope.
  TMidiIO::Instance()->ClearMessageReceivedHandler(&seen, nullptr);
  EXPECT_EQ(seen.mPorts, (std::vector<std::string>{"Plugin: Input", "Plugin: Input"}));
  EXPECT_EQ(seen.mStatuses, (std::vector<int>{0x90, 0xF8}));
}

TEST_F(LumboPluginEngineTest, QueuedOffsetsRoundTheRatesMillisecondsHalvesAwayFromZero) {
  Engine().ApplySampleRate(48000);
  struct TCase {
    float mMilliseconds;
    int32_t mOffset;
  };
  // At 48000 Hz a millisecond is 48 frames: 10.4 * 48 = 499.2 gives 499, and 10.41 * 48 = 499.68
  // gives 500. Truncation would give 499 for both.
  for (const TCase test : {TCase{0.0f, 0}, TCase{10.4f, 499}, TCase{10.41f, 500}}) {
    QueueInAudioRole(0x90, 60, test.mMilliseconds);
    const TScopedThreadRole audio(kThreadRoleAudio);
    ASSERT_EQ(Engine().PendingMidiOut().size(), 1u);
    EXPECT_EQ(Engine().PendingMidiOut()[0].mFrameOffset, test.mOffset) << test.mMilliseconds;
    // Empties the queue, as the predicate accepts every record; the next case expects to find
    // exactly one.
    Engine().RemoveMidiOutIf([](THostMidiEvent&) { return true; });
  }
}

TEST_F(LumboPluginEngineTest, QueuedMidiLeavesInTheBlockItFallsIntoInArrivalOrder) {
  // With 48 frames to the millisecond, 12.5 ms is frame 600, and two blocks take away 512 of them,
  // leaving 88.
  Engine().ApplySampleRate(48000);
  // 600 frames ahead in 256-frame blocks: the third block, at 88.
  QueueInAudioRole(0x90, 1, 12.5f);
  ProcessBlock(256);
  ProcessBlock(256);
  // Blocks without events add no entry to the shell's list, so the single entry after the third
  // block is the one that carried the note.
  EXPECT_TRUE(Shell().mBlocks.empty());
  ProcessBlock(256);
  ASSERT_EQ(Shell().mBlocks.size(), 1u);
  EXPECT_EQ(EngineTestOffsets(Shell().mBlocks[0]), (std::vector<int32_t>{88}));
  Shell().mBlocks.clear();

  // Offsets 10, 300, 300: [10], then both others at 44, in arrival order.
  QueueInAudioRole(0x90, 2, 300.0f / 48.0f);
  // Queued second but due first, so note 3 must overtake note 2. Notes 2 and 4 share frame 300,
  // which is 300 - 256 = 44 in the second block, and keep their queueing order.
  QueueInAudioRole(0x90, 3, 10.0f / 48.0f);
  QueueInAudioRole(0x90, 4, 300.0f / 48.0f);
  ProcessBlock(256);
  ProcessBlock(256);
  ASSERT_EQ(Shell().mBlocks.size(), 2u);
  EXPECT_EQ(EngineTestOffsets(Shell().mBlocks[0]), (std::vector<int32_t>{10}));
  EXPECT_EQ(EngineTestNotes(Shell().mBlocks[0]), (std::vector<int>{3}));
  EXPECT_EQ(EngineTestOffsets(Shell().mBlocks[1]), (std::vector<int32_t>{44, 44}));
  EXPECT_EQ(EngineTestNotes(Shell().mBlocks[1]), (std::vector<int>{2, 4}));
}

TEST_F(LumboPluginEngineTest, MidiQueuedFromTheGuiThreadWaitsForTheAudioRoleAndLeavesAtZero) {
  Engine().ApplySampleRate(48000);
  // 20 ms would be frame 960, far beyond the first block. Queued from the GUI thread, the delay is
  // not applied and the note leaves at frame 0 of the next block.
  QueueMidiOut(0x90, 60, 20.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The note is still a command waiting for the Audio role, so the engine's own queue stays
    // empty until a block runs it.
    EXPECT_TRUE(Engine().PendingMidiOut().empty());
  }
  ProcessBlock(256);
  ASSERT_EQ(Shell().mBlocks.size(), 1u);
  EXPECT_EQ(EngineTestOffsets(Shell().mBlocks[0]), (std::vector<int32_t>{0}));
}

TEST_F(LumboPluginEngineTest, ThePortToTheHostPassesNotesAndDropsSystemExclusive) {
  TMidiIO& midi = *TMidiIO::Instance();
  midi.AcquireOutputDevice(TString(u"Plugin: Output"));
  PumpUntilIdle();
  const int port = midi.FindOutputDevice(TString(u"Plugin: Output"));
  ASSERT_GE(port, 0);
  EXPECT_TRUE(midi.OutputHasEventQueue(port));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // A complete system exclusive message from its 0xF0 start to its 0xF7 end, so it is refused
    // for its kind and not for being cut short.
    const uint8_t bytes[] = {0xF0, 0x7E, 0x01, 0xF7};
    TMidiSysexMessage sysex;
    sysex.mData = bytes;
    sysex.mLength = sizeof(bytes);
    sysex.mChunkClass = kMidiSysexComplete;
    midi.SendSysex(port, sysex, nullptr, 0, 0.0f, false);
    TMidiMessage note;
    note.mStatus = 0x90;
    note.mData1 = 64;
    note.mData2 = 90;
    midi.SendMessage(port, note, this, 0, 0.0f, false);
    // One pending event after two sends: the note was queued and the system exclusive message was
    // not.
    EXPECT_EQ(midi.OutputPendingEvents(port).mCount, 1);
  }
  ProcessBlock(256);
  ASSERT_EQ(Shell().mBlocks.size(), 1u);
  ASSERT_EQ(Shell().mBlocks[0].size(), 1u);
  const THostMidiEvent& sent = Shell().mBlocks[0][0];
  EXPECT_EQ(sent.mMessage[0], 0x90);
  EXPECT_EQ(sent.mMessage[1], 64);
  EXPECT_EQ(sent.mMessage[2], 90);
  EXPECT_EQ(sent.mKind, 1);
  const void* sender = nullptr;
  // The sender's address is stored as raw bytes in the record, so it is copied out rather than
  // read through a cast pointer.
  std::memcpy(&sender, sent.mSenderData, sizeof(sender));
  EXPECT_EQ(sender, this);
  midi.ReleaseOutputDevice(TString(u"Plugin: Output"));
  PumpUntilIdle();
}

TEST_F(LumboPluginEngineTest, TheDeviceHookTakesANotesQueuedEventsBackFromThePortToTheHost) {
  Engine().ApplySampleRate(48000);
  TMidiIO& midi = *TMidiIO::Instance();
  midi.AcquireOutputDevice(TString(u"Plugin: Output"));
  PumpUntilIdle();
  TAudioAndMidiDevicesHook& devices = *TAudioAndMidiDevicesHook::Instance();
  const int port = devices.MidiOutputDeviceIndex(TString(u"Plugin: Output"));
  ASSERT_GE(port, 0);
  EXPECT_TRUE(devices.MidiOutputQueuesTimedEvents(port));
  // An index with no device behind it must answer false.
  EXPECT_FALSE(devices.MidiOutputQueuesTimedEvents(port + 100));
  // The three tags share a sender, and the phrase tag differs from column 3 only in its last
  // field, so a take that compared sender and column alone would remove too much.
  const TMidiSourceTag column3{this, 3, -1};
  const TMidiSourceTag column5{this, 5, -1};
  const TMidiSourceTag phrase{this, 3, 2};
  const uint8_t noteOn[3] = {0x90, 60, 100};
  const uint8_t noteOff[3] = {0x80, 60, 0};
  TQueuedMidiEvent taken[4];
  int count = 0;
  // The sends and the take run in a lambda called on the spot, so the realtime scope ends before
  // the test's own checks, which may allocate.
  const int64_t allocations = [&] {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    // 10 ms: frame 480; 1 ms: frame 48.
    devices.SendTaggedMidiMessage(port, noteOn, 3, column3, 0, 10.0f, false);
    devices.SendTaggedMidiMessage(port, noteOff, 3, column3, 0, 1.0f, false);
    devices.SendTaggedMidiMessage(port, noteOn, 3, column5, 0, 10.0f, false);
    devices.SendTaggedMidiMessage(port, noteOn, 3, phrase, 0, 10.0f, false);
    // Column 3's events after frame 100: its note-on only.
    count = devices.TakeQueuedMidiEvents(port, column3, 100, taken, 4);
    return AllocationTrap::ThreadAllocationCount() - before;
  }();
  EXPECT_EQ(allocations, 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(taken[0].mBytes[0], 0x90);
  EXPECT_EQ(taken[0].mBytes[1], 60);
  EXPECT_EQ(taken[0].mTag, column3);
  EXPECT_EQ(taken[0].mFrameOffset, 480);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The note-off before the frame, the other column's and the phrase column's note-ons stay.
    ASSERT_EQ(Engine().PendingMidiOut().size(), 3u);
    // The note-off at frame 48 lies before frame 100, so the take for column 3 left it in place at
    // the front of the queue.
    EXPECT_EQ(Engine().PendingMidiOut()[0].mMessage[0], 0x80);
    // What a take has no room for stays queued for the next one.
    EXPECT_EQ(devices.TakeQueuedMidiEvents(port, phrase, -1, taken, 0), 0);
    EXPECT_EQ(Engine().PendingMidiOut().size(), 3u);
    // Frame -1 comes before any offset, so nothing is held back by time and the phrase's note-on
    // at 480 is taken.
    EXPECT_EQ(devices.TakeQueuedMidiEvents(port, phrase, -1, taken, 4), 1);
    EXPECT_EQ(taken[0].mTag, phrase);
    EXPECT_EQ(Engine().PendingMidiOut().size(), 2u);
  }
  // The host still gets the tag's sender first in the record.
  ProcessBlock(256);
  // Two records were left: the note-off at 48 falls into this 256-frame block, and column 5's
  // note-on at 480 has to wait.
  ASSERT_EQ(Shell().mBlocks.size(), 1u);
  ASSERT_EQ(Shell().mBlocks[0].size(), 1u);
  const void* sender = nullptr;
  std::memcpy(&sender, Shell().mBlocks[0][0].mSenderData, sizeof(sender));
  EXPECT_EQ(sender, this);
  midi.ReleaseOutputDevice(TString(u"Plugin: Output"));
  PumpUntilIdle();
}

TEST_F(LumboPluginEngineTest, ProcessRunsThePlayerWithoutDenormalsAndRestoresTheCallersWord) {
  EXPECT_FALSE(Engine().IsSuspended());
  TAudioIO& audio = *TAudioIO::Instance();
  audio.StopDevices();
  EXPECT_TRUE(Engine().IsSuspended());
  const TPtr<TMxcsrSpyPlayer> spy(new TMxcsrSpyPlayer());
  audio.SetPlayer(spy.Get());
  // The test thread's own word is kept and put back before the checks, so the test leaves no
  // changed mode behind.
  const uint32_t callers = _mm_getcsr();
  // 0x1F80 is the processor's default word: exceptions masked, denormals handled in full. Starting
  // from it makes the engine's change visible inside the player and its undoing visible
  // afterwards.
  _mm_setcsr(0x1F80);
  ProcessBlock(64);
  const uint32_t after = _mm_getcsr();
  _mm_setcsr(callers);
  // The mode bits only: the six exception flags are sticky status that any inexact operation of
  // the block (the recorder's meters, for one) raises.
  constexpr uint32_t kModeBits = ~0x3Fu;
  // 0x9FC0 is 0x1F80 plus 0x8000, which flushes denormal results to zero, and 0x0040, which reads
  // denormal operands as zero.
  EXPECT_EQ(spy->mWordInside & kModeBits, 0x9FC0u);
  EXPECT_EQ(after & kModeBits, 0x1F80u);
  // Gives the engine's player back before the spy's pointer goes out of scope.
  audio.SetPlayer(Engine().PlayerEngine());
}

TEST_F(LumboPluginEngineTest, ASuspendedEngineKeepsItsQueuedRecords) {
  QueueInAudioRole(0x90, 60, 0.0f);
  TAudioIO::Instance()->StopDevices();
  ASSERT_TRUE(Engine().IsSuspended());
  Engine().OnSuspend();
  // Runs whatever waits for the Audio role, so a clearing of the queue that was merely postponed
  // would show up in the count.
  PumpRole(kThreadRoleAudio);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(Engine().PendingMidiOut().size(), 1u);
}

TEST_F(LumboPluginEngineTest, ConfiguresTheHostDriverAndNamesItsChannels) {
  const TPluginHostSlaveDriver& driver = *TAudioIO::Instance()->HostDriver();
  EXPECT_EQ(TAudioIO::Instance()->CurrentArchitecture(), &driver);
  EXPECT_EQ(driver.NumInputChannelPairs(), 1);
  EXPECT_EQ(driver.NumOutputChannelPairs(), 12);
  EXPECT_EQ(driver.mBlockSize, 256);
  EXPECT_EQ(driver.mSampleRate, 44100);
  EXPECT_EQ(TAudioIO::Instance()->Player(), Engine().PlayerEngine());
  EXPECT_EQ(TPlayerEngine::Instance(), Engine().PlayerEngine());
  EXPECT_EQ(TPlayerPrefs::Instance()->mNumberOfConcurrentAudioThreads.Value(), 1);

  EXPECT_EQ(Engine().InputPairCount(), 1);
  EXPECT_EQ(Engine().OutputPairCount(), 12);
  EXPECT_EQ(Utf8(Engine().InputChannelName(0)), "In 01");
  // Names go by pair while the index counts single channels: 0 and 1 are both pair 1, and output
  // 23 is the second channel of pair 12.
  EXPECT_EQ(Utf8(Engine().InputChannelName(1)), "In 01");
  EXPECT_EQ(Utf8(Engine().OutputChannelName(0)), "Out 01");
  EXPECT_EQ(Utf8(Engine().OutputChannelName(23)), "Out 12");
  EXPECT_TRUE(Engine().SendsMidi());
  EXPECT_TRUE(Engine().ReceivesMidi());
  EXPECT_EQ(Engine().LatencyInSamples(), Engine().PlayerEngine()->Latency(true));
}

TEST_F(LumboPluginEngineTest, SettingsReachTheDriverAndThePlayerEngine) {
  TPlayerEngine& player = *Engine().PlayerEngine();
  const TPluginHostSlaveDriver& driver = *TAudioIO::Instance()->HostDriver();
  Engine().ApplySampleRate(48000);
  Engine().mBlockSize = 512;
  Engine().SetBlockSize(512);
  // The number counts stereo pairs, as the driver's pair count of 4 below shows.
  Engine().mNumOutputs = 4;
  Engine().SetNumOutputs(4);
  EXPECT_EQ(driver.mSampleRate, 48000);
  EXPECT_EQ(player.mSampleRate, 48000);
  EXPECT_EQ(driver.mBlockSize, 512);
  EXPECT_EQ(player.mBlockSize, 512);
  EXPECT_EQ(driver.NumOutputChannelPairs(), 4);
  EXPECT_EQ(player.mNumOutputs, 4);
}

TEST_F(LumboPluginEngineTest, DestructionShutsTheSubsystemsDownInOrderAndEmptiesTheEngineSlot) {
  // The shell is released before the engine. Nothing after this may go through the fixture's
  // engine, so the rest of the test reads the singletons and the log.
  mpShell = nullptr;
  mpEngine = nullptr;
  const std::string log = LogText();
  const std::size_t midi = log.find("Lumbo: Shutting down MIDI subsystems...");
  const std::size_t audio = log.find("Lumbo: Shutting down audio subsystems...");
  const std::size_t release = log.find("Lumbo: Releasing player engine...");
  // A search that fails returns the largest possible position, which would satisfy a less-than
  // check as the later line; each position is therefore checked before the order is.
  ASSERT_NE(midi, std::string::npos) << log;
  ASSERT_NE(audio, std::string::npos);
  ASSERT_NE(release, std::string::npos);
  EXPECT_LT(midi, audio);
  EXPECT_LT(audio, release);
  EXPECT_EQ(TPlayerEngine::Instance(), nullptr);
  EXPECT_TRUE(TAudioIO::Instance()->HostDriver()->IsRunning() == false);
  EXPECT_FALSE(TMidiIO::Instance()->IsProcessingEnabled());
}

TEST_F(LumboPluginEngineTest, ABlockWithAFullQueueAndManyHostEventsAllocatesNothing) {
  // Recording in the live input and keeping events in the shell are switched off, so the count
  // reflects the engine's work and not the test's bookkeeping.
  LiveInput().mRecording = false;
  Shell().mKeepEvents = false;
  std::vector<THostMidiEvent> hostEvents;
  for (int index = 0; index < 256; ++index) {
    // Alternates note-ons and note-offs, one for each frame of the block. The list is built before
    // the measurement, so its growth is not counted.
    hostEvents.push_back(HostEvent(index % 2 ? 0x80 : 0x90, static_cast<uint8_t>(index % 120), 100, index));
  }
  // One block runs ahead of the measurement, which keeps first-block work out of the count.
  ProcessBlock(256);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // At 44100 Hz, 1 ms is frame 44 and falls inside the block, while 9 ms is frame 397 and lies
  // beyond its 256 frames. The Audio role is held here, so the delays count.
  for (int index = 0; index < 512; ++index) {
    // Half of them fall into the block, half wait.
    QueueMidiOut(0x90, static_cast<uint8_t>(index % 128), static_cast<float>(index % 2 ? 1 : 9));
  }
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  Engine().ProcessMidiInput(hostEvents);
  Engine().Process(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(), 256, nullptr);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  // The 256 records with odd indexes leave; the other 256 stay queued. This also proves that the
  // allocation-free block really delivered events.
  EXPECT_EQ(Shell().mEventCount, 256);
}
