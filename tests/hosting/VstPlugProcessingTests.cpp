// The hosted VST2 plug-in while it plays: MIDI in lists of 512, the process call under the
// crash guard, MIDI sent back, idle calls, the bus layout from the pins with the speaker
// arrangements proposed, the editor on an X11 window, and installed plug-ins making sound.

#include "tests/hosting/ShellTimerTestSupport.h"
#include "tests/hosting/VstPlugTestSupport.h"

#include "base/desktop/MessageBoxes.h"
#include "hosting/vst2/VstEffectRouting.h"
#include "hosting/vst2/VstHost.h"
#include "hosting/vst2/VstPlugEditor.h"
#include "model/devices/AudioPluginEditor.h"
#include "player/HostTimeInfo.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Each test drives one recorder plug-in from both sides: host calls go in through TVstPlug, and
// the state that Recorder() returns shows what arrived and sets how the plug-in answers next.
// Blocks are 64 frames, the size of the buffers below, so event offsets and outputs can be checked
// exactly.
class VstPlugProcessingTest : public VstPlugHostedTest {
protected:
  // The variable is set only around the open call, so the recorder has to pick its kind while it
  // loads. Tests that change the kind later edit effect.flags instead.
  TVstPlug* OpenRecorder(bool synth = false) {
    const TScopedVariable kind("LUMBO_TEST_RECORDER_SYNTH", synth ? "1" : "0");
    return OpenTestPlugin("recorder");
  }
  // One block of 64 frames through the base, into two output channels.
  void Play(TVstPlug& plug) {
    float* outputs[] = {mLeft, mRight};
    float* inputs[] = {mInLeft, mInRight};
    // The audio role is held for this one call only; the rest of each test goes on in the role the
    // thread had before.
    const TScopedThreadRole audio(kThreadRoleAudio);
    plug.ProcessBlock(inputs, outputs, nullptr, 64);
  }
  // Enters the host by the static callback with the plug-in's own effect record, the way a plug-in
  // would, so finding the right TVstPlug from that record is tested too. The float argument is
  // fixed at 0.
  static VstIntPtr Call(TVstPlug& plug, int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return TVstEffectRouting::StaticAudioMaster(plug.Effect(), opcode, index, value, ptr, 0.0f);
  }
  static std::vector<std::vector<int32_t>> Channels(const std::vector<TVstPlug::TBus>& buses) {
    std::vector<std::vector<int32_t>> channels;
    for (const TVstPlug::TBus& bus : buses) {
      channels.push_back(bus.mChannels);
    }
    return channels;
  }
  // Channels are numbered from 0 inside each bus, not by pin. Four pins in two pairs give {{0, 1},
  // {0, 1}}, so the result tells the shape of the layout and not which pins went where.
  static std::vector<std::vector<int32_t>> InputChannels(const TVstPlug& plug) {
    std::vector<std::vector<int32_t>> channels;
    for (int bus = 0; bus < plug.InputBusCount(); ++bus) {
      channels.emplace_back();
      for (int c = 0; c < plug.InputBusChannelCount(bus); ++c) {
        channels.back().push_back(c);
      }
    }
    return channels;
  }

  // The outputs keep their contents from one Play to the next, so a test that must prove a block
  // was written fills them with another value first. The inputs stay silent throughout.
  float mLeft[64] = {};
  float mRight[64] = {};
  float mInLeft[64] = {};
  float mInRight[64] = {};
};

TEST_F(VstPlugProcessingTest, QueuedEventsReachThePluginInListsOf512WithoutAllocating) {
  TVstPlug* plug = OpenRecorder(true);
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  // The list is built before the trap is set, so just the sending is measured. 1200 events need
  // three lists: 512 + 512 + 176.
  std::vector<TMidiEvent> events(1200);
  for (int i = 0; i < 1200; ++i) {
    // Note and offset both follow from the index, so an event that is lost or out of order shows.
    // The last one, 1199, has offset 1199 % 64 = 47 and note 1199 % 128 = 47.
    events[i] = TMidiEvent{0x90, static_cast<uint8_t>(i % 128), 100, i % 64};
    // Event 0 alone has marker 0 and must arrive with the realtime flag; the others must arrive
    // with flags 0.
    events[i].mMarker = i == 0 ? 0 : 1;
  }
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    plug->SendMidiEvents(events.data(), 1200);
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  }
  ASSERT_EQ(recorder.mProcessEventsCalls, 3);
  EXPECT_EQ(recorder.mBatchSizes[0], 512);
  EXPECT_EQ(recorder.mBatchSizes[1], 512);
  EXPECT_EQ(recorder.mBatchSizes[2], 176);
  ASSERT_EQ(recorder.mEventCount, 1200);
  EXPECT_EQ(recorder.mEvents[0].flags, kVstMidiEventIsRealtime) << "marker 0: played live";
  EXPECT_EQ(recorder.mEvents[1].flags, 0);
  const VstMidiEvent& last = recorder.mEvents[1199];
  EXPECT_EQ(last.type, kVstMidiType);
  // 32 is the full size of a VstMidiEvent: six 32-bit fields make 24 bytes, then come four MIDI
  // bytes and four single-byte fields.
  EXPECT_EQ(last.byteSize, 32);
  EXPECT_EQ(last.deltaFrames, 1199 % 64);
  // midiData holds plain chars. Where char is signed, 0x90 reads as -112 and would not equal the
  // int 0x90 without the cast.
  EXPECT_EQ(static_cast<uint8_t>(last.midiData[0]), 0x90);
  EXPECT_EQ(last.midiData[1], 1199 % 128);
  EXPECT_EQ(last.midiData[2], 100);
  EXPECT_EQ(last.midiData[3], 0);

  // Through the base's queue and one block, under the allocation trap.
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  // The recorder appends events over several calls. Setting both counters back makes mEvents[0]
  // and mEvents[1] the two events queued next.
  recorder.mProcessEventsCalls = 0;
  recorder.mEventCount = 0;
  plug->QueueMidiEvent(TMidiEvent{0x90, 60, 100, 3});
  // Offset 70 lies past the 64-frame block, so the event has to wait in the queue and arrive in
  // the second block at 70 - 64 = 6.
  plug->QueueMidiEvent(TMidiEvent{0x80, 60, 0, 70});
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    Play(*plug);
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  }
  EXPECT_EQ(recorder.mProcessEventsCalls, 1);
  EXPECT_EQ(recorder.mEventCount, 1) << "the second is due in the next block";
  // 0.25 is the level the recorder writes to its outputs, so this shows that the audio call ran in
  // the same block as the events.
  EXPECT_FLOAT_EQ(mLeft[10], 0.25f);
  Play(*plug);
  EXPECT_EQ(recorder.mEventCount, 2);
  EXPECT_EQ(recorder.mEvents[1].deltaFrames, 6);

  // A program change is read back after the process call that follows it.
  EXPECT_EQ(plug->KnownProgram(), 0);
  // 0xC3 is a program change on the fourth MIDI channel with program 2 as its data byte. The
  // host's KnownProgram has to follow even though no host call set the program.
  plug->QueueMidiEvent(TMidiEvent{0xC3, 2, 0, 0});
  Play(*plug);
  EXPECT_EQ(recorder.mProgram, 2);
  EXPECT_EQ(plug->KnownProgram(), 2);
  plug->SetProcessing(false);
}

TEST_F(VstPlugProcessingTest, TheHostProposesSpeakerArrangementsByKindAndPinCount) {
  TVstPlug* plug = OpenRecorder();
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  // A reference to the plug-in's live record: the test changes pin counts and flags in place, and
  // UpdateBuses has to pick them up.
  AEffect& effect = recorder.mEffect;
  EXPECT_EQ(recorder.mArrangementCalls, 1) << "proposed while the plug-in opened";
  // mInputNames is compared only as far as it goes, so an empty list checks no names. The channel
  // count is checked apart from the type because the two need not agree, as in stereo with 0
  // channels.
  struct TCase {
    bool mSynth;
    int mInputs;
    int mOutputs;
    int32_t mInputType;
    int32_t mInputChannels;
    std::vector<std::string> mInputNames;
    int32_t mOutputType;
    int32_t mOutputChannels;
  };
  // The rows hold the odd cases. One input beside two outputs is proposed as stereo with 0
  // channels, six inputs are cut to four, and inputs beside a single output are called In and Aux.
  // A synth with 16 or 32 outputs keeps the stereo type while the count grows.
  const TCase cases[] = {
      {false, 1, 2, kSpeakerArrStereo, 0, {}, kSpeakerArrStereo, 2},
      {false, 2, 2, kSpeakerArrStereo, 2, {"Left", "Right"}, kSpeakerArrStereo, 2},
      {false, 6, 2, kSpeakerArr40Music, 4, {"Left", "Right", "Aux Left", "Aux Right"}, kSpeakerArrStereo, 2},
      {false, 2, 1, kSpeakerArrStereo, 2, {"In", "Aux"}, kSpeakerArrMono, 1},
      {false, 1, 1, kSpeakerArrMono, 1, {"In"}, kSpeakerArrMono, 1},
      {true, 0, 1, kSpeakerArrEmpty, 0, {}, kSpeakerArrMono, 1},
      {true, 0, 16, kSpeakerArrEmpty, 0, {}, kSpeakerArrStereo, 16},
      {true, 0, 32, kSpeakerArrEmpty, 0, {}, kSpeakerArrStereo, 32},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.mInputs) + " in, " + std::to_string(test.mOutputs) + " out" +
                 (test.mSynth ? ", synth" : ""));
    // The flag is set or cleared in each row because all rows share one effect record, and a synth
    // row would otherwise colour the next.
    effect.flags = test.mSynth ? (effect.flags | effFlagsIsSynth) : (effect.flags & ~effFlagsIsSynth);
    effect.numInputs = test.mInputs;
    effect.numOutputs = test.mOutputs;
    // Names from the row before are wiped. Without this a stale "Left" or "Right" could satisfy
    // the check when nothing new was proposed.
    std::memset(recorder.mOutputSpeakers, 0, sizeof(recorder.mOutputSpeakers));
    std::memset(recorder.mInputSpeakers, 0, sizeof(recorder.mInputSpeakers));
    plug->UpdateBuses(true);
    EXPECT_EQ(recorder.mInputArrangement[0], test.mInputType);
    EXPECT_EQ(recorder.mInputArrangement[1], test.mInputChannels);
    for (std::size_t i = 0; i < test.mInputNames.size(); ++i) {
      EXPECT_EQ(std::string(recorder.mInputSpeakers[i]), test.mInputNames[i]) << i;
    }
    EXPECT_EQ(recorder.mOutputArrangement[0], test.mOutputType);
    EXPECT_EQ(recorder.mOutputArrangement[1], test.mOutputChannels);
    if (test.mOutputs == 1) {
      EXPECT_EQ(std::string(recorder.mOutputSpeakers[0]), "Out");
    } else {
      // The plug-in reads every speaker the count names (a shorter record trips ASan).
      for (int i = 0; i < test.mOutputChannels; ++i) {
        EXPECT_EQ(std::string(recorder.mOutputSpeakers[i]), i % 2 == 0 ? "Left" : "Right") << i;
        // The speaker types are compared in the synth rows only; for effects the names are enough
        // here.
        if (test.mSynth) {
          EXPECT_EQ(recorder.mOutputSpeakerTypes[i], i % 2 == 0 ? kSpeakerL : kSpeakerR);
        }
      }
    }
  }
  // Level 0 plug-ins get no arrangement.
  const int calls = recorder.mArrangementCalls;
  // The call count taken above must stay the same, although UpdateBuses runs again with a layout
  // that got a proposal a moment ago.
  plug->SetVstVersionLevel(0);
  plug->UpdateBuses(true);
  EXPECT_EQ(recorder.mArrangementCalls, calls);
  // The last row left a synth with no inputs and 32 outputs. The record goes back to a plain 2 in,
  // 2 out effect, since the test ends with the plug-in still open.
  effect.flags &= ~effFlagsIsSynth;
  effect.numInputs = 2;
  effect.numOutputs = 2;
}

TEST_F(VstPlugProcessingTest, PinsFormBusesByTheirPropertiesAndThePairingRules) {
  TVstPlug* plug = OpenRecorder();
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  AEffect& effect = recorder.mEffect;
  using TChannels = std::vector<std::vector<int32_t>>;
  // Without pin answers: unnamed stereo pairs, a last odd pin alone.
  EXPECT_EQ(plug->InputBusCount(), 1);
  EXPECT_EQ(plug->InputBusChannelCount(0), 2);
  EXPECT_TRUE(plug->InputBusName(0).IsEmpty());
  EXPECT_TRUE(plug->InputBusActive(0));
  // Three pins without answers become {0, 1} and {2}: two buses, the second with one channel.
  effect.numInputs = 3;
  plug->UpdateBuses(true);
  EXPECT_EQ(plug->InputBusCount(), 2);
  EXPECT_EQ(plug->InputBusChannelCount(1), 1);

  // All pins of a row get the same flags and type. mBuses lists pin numbers for the reader; the
  // checks use only the number of buses and the size of each.
  struct TCase {
    int mPins;
    int32_t mFlags;
    int32_t mType;
    TChannels mBuses;
  };
  // The pin count matters as well as the type. Two pins of type 6 stay single, while six of them
  // give one pair and four singles. Type 3 also pairs just the first two, and types 10 and 11 pair
  // all four. With no flags, type 0 still pairs two pins, but type 1 leaves three pins apart.
  const TCase cases[] = {
      {4, kVstPinUseSpeaker, 11, {{0, 1}, {2, 3}}},
      {4, kVstPinUseSpeaker, 10, {{0, 1}, {2, 3}}},
      {4, kVstPinUseSpeaker, 3, {{0, 1}, {2}, {3}}},
      {4, kVstPinIsStereo, 0, {{0, 1}, {2, 3}}},
      {2, kVstPinUseSpeaker, 1, {{0, 1}}},
      {2, kVstPinUseSpeaker, 6, {{0}, {1}}},
      {2, 0, 0, {{0, 1}}},
      {2, kVstPinIsActive, 0, {{0}, {1}}},
      {6, kVstPinUseSpeaker, 6, {{0, 1}, {2}, {3}, {4}, {5}}},
      {6, kVstPinUseSpeaker, 5, {{0, 1}, {2}, {3}, {4}, {5}}},
      {6, kVstPinUseSpeaker, 0, {{0}, {1}, {2}, {3}, {4}, {5}}},
      {3, 0, 1, {{0}, {1}, {2}}},
  };
  // From here the recorder answers the pin queries, so the flags, types and labels set below
  // decide the layout instead of the fallback pairing.
  recorder.mAnswerPins = true;
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.mPins) + " pins, flags " + std::to_string(test.mFlags) + ", type " +
                 std::to_string(test.mType));
    effect.numInputs = test.mPins;
    effect.numOutputs = test.mPins;
    // One set of pin answers serves inputs and outputs alike, which is why both sides are expected
    // to form the same buses.
    for (int i = 0; i < test.mPins; ++i) {
      recorder.mPinFlags[i] = test.mFlags;
      recorder.mPinTypes[i] = test.mType;
    }
    plug->UpdateBuses(true);
    // For the inputs the number of buses is compared; the channel sizes are compared on the
    // outputs below.
    EXPECT_EQ(InputChannels(*plug).size(), test.mBuses.size());
    std::vector<int> sizes;
    std::vector<int> expected;
    for (int bus = 0; bus < plug->OutputBusCount(); ++bus) {
      sizes.push_back(plug->OutputBusChannelCount(bus));
    }
    for (const auto& bus : test.mBuses) {
      expected.push_back(static_cast<int>(bus.size()));
    }
    EXPECT_EQ(sizes, expected) << "outputs walk the same way";
  }
  // Names: labels trimmed and joined; the active flag from the first pin.
  effect.numInputs = 2;
  effect.numOutputs = 2;
  // Only the second pin of the pair is marked active, so the bus must come out inactive: the first
  // pin speaks for both.
  recorder.mPinFlags[0] = kVstPinIsStereo;
  recorder.mPinFlags[1] = kVstPinIsActive;
  std::strcpy(recorder.mPinLabels[0], "  Main L ");
  std::strcpy(recorder.mPinLabels[1], "Main R");
  plug->UpdateBuses(true);
  ASSERT_EQ(plug->InputBusCount(), 1);
  EXPECT_EQ(plug->InputBusName(0), u"Main L/Main R");
  EXPECT_FALSE(plug->InputBusActive(0));
  std::strcpy(recorder.mPinLabels[1], "Main L");
  plug->UpdateBuses(true);
  EXPECT_EQ(plug->OutputBusName(0), u"Main L") << "the same label is not repeated";
  EXPECT_EQ(plug->InputBusType(0), TAudioPlugin::kMainBus);
  // The input side has one bus here, so index 1 names none. The type still answers by position: 0
  // is the main bus of an effect, and a higher index is auxiliary.
  EXPECT_EQ(plug->InputBusType(1), TAudioPlugin::kAuxiliaryBus);
  // A long label without a terminator is cut at 63 characters.
  std::memset(recorder.mPinLabels[0], 'x', 63);
  recorder.mPinLabels[0][63] = 0;
  plug->UpdateBuses(true);
  // 63 letters from the first pin, then "/" and the six characters of "Main L" from the second,
  // make 70.
  EXPECT_EQ(plug->InputBusName(0).Length(), 63 + 7);
  // Forced stereo buses: plain unnamed pairs whatever the pins answer.
  effect.numInputs = 4;
  effect.numOutputs = 4;
  for (int i = 0; i < 4; ++i) {
    recorder.mPinFlags[i] = kVstPinUseSpeaker;
    recorder.mPinTypes[i] = 6;
  }
  plug->SetForcesStereoBuses(true);
  plug->UpdateBuses(true);
  EXPECT_EQ(InputChannels(*plug), (TChannels{{0, 1}, {0, 1}})) << "two stereo pairs";
  // Pins 0 and 1 still carry labels from the checks above, so an empty name shows that forced
  // pairs ignore the labels as well as the flags and types.
  EXPECT_TRUE(plug->InputBusName(0).IsEmpty());
  plug->SetForcesStereoBuses(false);
  recorder.mAnswerPins = false;
}

// The host keeps its own active flag for a bus at any level tested here; the version level decides
// only whether the plug-in is told. At level 5 the flags change without a call, at level 4 a
// stereo bus costs two calls, one per channel.
TEST_F(VstPlugProcessingTest, BusSwitchesReachPluginsBelowLevelFiveOncePerChannel) {
  TVstPlug* plug = OpenRecorder();
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  ASSERT_EQ(plug->VstVersionLevel(), 5);
  plug->SetInputBusActive(0, false);
  plug->SetOutputBusActive(0, false);
  EXPECT_EQ(recorder.mConnectInputCalls + recorder.mConnectOutputCalls, 0);
  EXPECT_FALSE(plug->InputBusActive(0));
  EXPECT_FALSE(plug->OutputBusActive(0));
  plug->SetVstVersionLevel(4);
  plug->SetInputBusActive(0, true);
  plug->SetOutputBusActive(0, true);
  // There is no output bus 5. The request must be ignored, so the output count stays at the two
  // calls made for bus 0.
  plug->SetOutputBusActive(5, true);
  EXPECT_EQ(recorder.mConnectInputCalls, 2);
  EXPECT_EQ(recorder.mConnectOutputCalls, 2);
  EXPECT_TRUE(plug->InputBusActive(0));
}

TEST_F(VstPlugProcessingTest, ChangedPinsRebuildTheBusesAroundASwitchedOffPlugin) {
  TVstPlug* plug = OpenRecorder();
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  std::vector<int> codes;
  // Packs the notification code and the plug-in's state into one number: code * 10, plus 1 when
  // active. Code 2 sent while switched off is recorded as 20, and would be 21 if the plug-in were
  // still running.
  struct TBusObserver : TObserver {
    TBusObserver(std::vector<int>* codes, TVstPlug* plug) : TObserver(kThreadRoleGui), mCodes(codes), mPlug(plug) {}
    std::vector<int>* mCodes;
    TVstPlug* mPlug;
    void OnNotify(TObservable*, int code) { mCodes->push_back(code * 10 + (mPlug->IsActive() ? 1 : 0)); }
  } observer(&codes, plug);
  plug->BusLayoutChangedObservable().AddNotifier(&observer, &TBusObserver::OnNotify, TObservable::kDeliverDirect);
  // Drops whatever was recorded during registration, so the list holds only what the layout
  // changes send.
  codes.clear();
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  // Bus 0 is switched off by the host here, so that the rebuild further down can show that a bus
  // that stays keeps this choice.
  plug->SetOutputBusActive(0, false);
  Call(*plug, audioMasterIOChanged);
  EXPECT_TRUE(codes.empty()) << "nothing changed";
  EXPECT_EQ(LogLinesContaining("requested bus setup changes"), 0);

  // The plug-in grows from one stereo output to two. Pins 0 and 2 each start a pair and take in
  // pins 1 and 3, so only they need a label and flags.
  recorder.mEffect.numOutputs = 4;
  recorder.mAnswerPins = true;
  std::strcpy(recorder.mPinLabels[0], "Front");
  std::strcpy(recorder.mPinLabels[2], "Rear");
  recorder.mPinFlags[0] = kVstPinIsStereo;
  recorder.mPinFlags[2] = kVstPinIsStereo | kVstPinIsActive;
  // The rebuild is finished when the callback returns: the observer is called directly, so its
  // codes, the log line and the new buses can be checked at once.
  EXPECT_EQ(Call(*plug, audioMasterIOChanged), 1);
  EXPECT_EQ(codes, (std::vector<int>{20, 30})) << "announced while switched off";
  EXPECT_EQ(LogLinesContaining("Plugin 'Lumbo Test: LumboTest-recorder' requested bus setup changes..."), 1);
  ASSERT_EQ(plug->OutputBusCount(), 2);
  EXPECT_EQ(plug->OutputBusName(0), u"Front") << "the bus that stays takes the new name";
  EXPECT_FALSE(plug->OutputBusActive(0)) << "and keeps its flag";
  EXPECT_EQ(plug->OutputBusName(1), u"Rear");
  EXPECT_TRUE(plug->OutputBusActive(1));
  EXPECT_EQ(plug->OutputBusChannelCount(1), 2);
  EXPECT_TRUE(plug->IsActive()) << "switched on again";
  EXPECT_EQ(plug->ProcessingState(), TAudioPlugin::TProcessingState::kStarted);

  // Four single pins become two pairs: the buses that stay take the new channel lists, so the
  // channels handed to the plug-in still cover its four outputs.
  for (int pin = 0; pin < 4; ++pin) {
    // Active but not stereo, so each pin becomes a bus of its own and the count goes to four
    // before the pairs come back.
    recorder.mPinFlags[pin] = kVstPinIsActive;
  }
  Call(*plug, audioMasterIOChanged);
  ASSERT_EQ(plug->OutputBusCount(), 4);
  recorder.mPinFlags[0] = kVstPinIsStereo;
  recorder.mPinFlags[2] = kVstPinIsStereo;
  Call(*plug, audioMasterIOChanged);
  ASSERT_EQ(plug->OutputBusCount(), 2);
  // If the two buses that stay had kept their one-channel lists, this would be 2, and the plug-in
  // would get two output pointers for its four outputs.
  EXPECT_EQ(plug->OutputChannelCount(), 4);
  float extraLeft[64];
  float extraRight[64];
  // Play hands over two output buffers. This layout needs one for each of the four output
  // channels, so the block is run by hand with two more.
  float* outputs[] = {mLeft, mRight, extraLeft, extraRight};
  float* inputs[] = {mInLeft, mInRight};
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    plug->ProcessBlock(inputs, outputs, nullptr, 64);
  }
  // The last frame of the fourth channel proves that the whole list of outputs reached the
  // plug-in.
  EXPECT_FLOAT_EQ(extraRight[63], 0.25f);
  // The observer lives on this test's stack while the plug-in stays open, so it has to be taken
  // off before the test returns.
  plug->BusLayoutChangedObservable().RemoveNotifier(&observer, &TBusObserver::OnNotify);
  plug->SetProcessing(false);
  recorder.mEffect.numOutputs = 2;
  recorder.mAnswerPins = false;
}

TEST_F(VstPlugProcessingTest, ACrashInProcessSilencesTheBlockAndThePluginRestsUntilSwitchedOnAgain) {
  TVstPlug* plug = OpenRecorder(true);
  ASSERT_NE(plug, nullptr);
  // The message box handler below refers to this local, so the handler must be replaced before the
  // test ends.
  int boxes = 0;
  SetMessageBoxHandler([&boxes](TString& result, int, const TString&, const TString&, const std::vector<TString>&,
                                const TString&) {
    ++boxes;
    result = TString(u"OK");
  });
  TTestVst2RecorderState& recorder = Recorder(*plug);
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  Play(*plug);
  ASSERT_FLOAT_EQ(mLeft[0], 0.25f);
  // The recorder throws from this call number on, and calls are counted from 0. Setting it to the
  // number made so far makes the next call the first to throw, and later ones would throw too
  // until it is set to -1.
  recorder.mThrowFromProcessCall = recorder.mProcessCalls;
  const int calls = recorder.mProcessCalls;
  // The plug-in throws before it writes: the outputs still hold what the host had in them.
  for (int block = 0; block < 3; ++block) {
    // Values other than zero, different on each side, so silence can only come from the host
    // clearing the buffers.
    std::fill(std::begin(mLeft), std::end(mLeft), 7.0f);
    std::fill(std::begin(mRight), std::end(mRight), -7.0f);
    // A note is queued for each of the three blocks, yet just the first may reach the plug-in.
    // That is the single events call counted below, because the good block before the loop had
    // nothing queued.
    plug->QueueMidiEvent(TMidiEvent{0x90, 60, 100, 0});
    if (block == 0) {
      Play(*plug);  // the crash is logged and told (which allocates)
    } else {
      // Once the plug-in rests, a silent block takes the normal realtime path and may not
      // allocate.
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::RealtimeAllocationCount();
      Play(*plug);
      EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before) << block;
    }
    EXPECT_TRUE(std::all_of(std::begin(mLeft), std::end(mLeft), [](float v) { return v == 0.0f; })) << block;
    EXPECT_TRUE(std::all_of(std::begin(mRight), std::end(mRight), [](float v) { return v == 0.0f; }))
        << block;
  }
  EXPECT_TRUE(plug->IsProcessFaulted());
  EXPECT_EQ(recorder.mProcessCalls, calls + 1) << "called for the faulted block only";
  EXPECT_EQ(recorder.mProcessEventsCalls, 1) << "no events handed to a crashed plug-in";
  EXPECT_EQ(plug->ProcessCrashCount(), 1);
  // The user switches the device off and on: it is called again, and plays once it works.
  recorder.mThrowFromProcessCall = -1;
  // Switching the bypass on and off again is what clears the fault. The recorder was told to stop
  // throwing first, or the next block would fail again.
  plug->SetBypassed(true);
  plug->SetBypassed(false);
  EXPECT_FALSE(plug->IsProcessFaulted());
  Play(*plug);
  EXPECT_FLOAT_EQ(mLeft[0], 0.25f) << "it plays again";
  // One call for the block that crashed and one for the block just played; the two resting blocks
  // made none.
  EXPECT_EQ(recorder.mProcessCalls, calls + 2);
  // Pending GUI work is run while the counting handler is still in place, so a box that was queued
  // and not shown at once is counted too.
  PumpUntilIdle();
  SetMessageBoxHandler({});
  EXPECT_EQ(boxes, 1) << "the fatal message once per instance";
  plug->SetProcessing(false);
}

TEST_F(VstPlugProcessingTest, CrashesInProcessSilenceTheLogAfterThe67th) {
  TVstPlug* plug = OpenRecorder(true);
  ASSERT_NE(plug, nullptr);
  SetMessageBoxHandler([](TString& result, int, const TString&, const TString&, const std::vector<TString>&,
                          const TString&) { result = TString(u"OK"); });
  TTestVst2RecorderState& recorder = Recorder(*plug);
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  // Every process call throws from the first one on, so each Play below that reaches the plug-in
  // is one more crash.
  recorder.mThrowFromProcessCall = 0;
  const std::string crashed = "Plugin 'Lumbo Test: LumboTest-recorder' crashed in its audio process function!";
  const std::string stop = "Will stop logging errors from this plug now to prevent flooding the log...";
  for (int crash = 1; crash <= 68; ++crash) {
    const std::size_t before = VstPlugTestLog().size();
    Play(*plug);
    // The log is measured round by round: one line for each of crashes 1 to 66, two for the 67th
    // (the crash and the notice that logging stops), and none for the 68th.
    const std::size_t added = VstPlugTestLog().size() - before;
    if (crash < 67) {
      ASSERT_EQ(added, 1u) << crash;
      EXPECT_EQ(VstPlugTestLog().back(), crashed);
    } else if (crash == 67) {
      ASSERT_EQ(added, 2u);
      EXPECT_EQ(VstPlugTestLog().back(), stop);
    } else {
      EXPECT_EQ(added, 0u) << "nothing from the 68th on";
    }
    // Each crash waits for the user to switch the device on again.
    plug->SetBypassed(true);
    // Without this the plug-in would still be resting, the next Play would not call it, and no new
    // crash would be counted.
    plug->SetBypassed(false);
  }
  // There were 68 crashes, but the counter stops at 67 together with the log.
  EXPECT_EQ(plug->ProcessCrashCount(), 67);
  EXPECT_EQ(LogLinesContaining("crashed in its audio process function"), 67);
  PumpUntilIdle();
  SetMessageBoxHandler({});
  recorder.mThrowFromProcessCall = -1;
  plug->SetProcessing(false);
}

TEST_F(VstPlugProcessingTest, AccumulatingPluginsSumIntoClearedOutputs) {
  // The identifier has to be set before the recorder opens, because the compatibility rule that
  // turns off replacing is looked up by it.
  const TScopedVariable id("LUMBO_TEST_RECORDER_ID", "NMph");
  TVstPlug* plug = OpenRecorder(true);
  ASSERT_NE(plug, nullptr);
  EXPECT_FALSE(plug->ReplacesOutputs()) << "the compatibility rule forces the accumulating entry";
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  // An accumulating plug-in adds to what is in the buffers. If the host did not clear them first,
  // the results would be 7.25 and -2.75 instead of 0.25.
  std::fill(std::begin(mLeft), std::end(mLeft), 7.0f);
  std::fill(std::begin(mRight), std::end(mRight), -3.0f);
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    Play(*plug);
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  }
  EXPECT_EQ(Recorder(*plug).mAccumulatingCalls, 1);
  EXPECT_FLOAT_EQ(mLeft[0], 0.25f);
  EXPECT_FLOAT_EQ(mRight[63], 0.25f);
  plug->SetProcessing(false);
}

TEST_F(VstPlugProcessingTest, MidiFromThePluginReachesTheReceiverWhileActive) {
  TVstPlug* plug = OpenRecorder(true);
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  std::vector<std::array<int, 4>> received;
  // The callback captures nothing and gets its target back as the void pointer given beside it, so
  // the vector must outlive the registration.
  plug->SetMidiOutputReceiver(&received, [](void* receiver, int status, int data1, int data2, int offset) {
    static_cast<std::vector<std::array<int, 4>>*>(receiver)->push_back({status, data1, data2, offset});
  });
  recorder.mEchoStatus = 0x91;
  recorder.mEchoDelta = -5;
  float* outputs[] = {mLeft, mRight};
  // Opening switched it on.
  plug->SetProcessing(false);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Process is called directly and not through ProcessBlock, so the check does not depend on
    // what the base does with a plug-in that is switched off.
    plug->Process(nullptr, outputs, 64);
  }
  EXPECT_TRUE(received.empty()) << "not while switched off";
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  Play(*plug);
  // The first echo was sent with offset -5 and must arrive as 0. This one is inside the block and
  // must come through unchanged.
  recorder.mEchoDelta = 12;
  Play(*plug);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], (std::array<int, 4>{0x91, 60, 100, 0})) << "a negative offset becomes 0";
  EXPECT_EQ(received[1][3], 12);
  // A null event list has to be accepted without a crash while a receiver is still set.
  plug->ReceivePluginEvents(nullptr);
  // Taken off before the vector it points to goes out of scope.
  plug->SetMidiOutputReceiver(nullptr, nullptr);
  recorder.mEchoStatus = 0;
  plug->SetProcessing(false);
}

TEST_F(VstPlugProcessingTest, IdleCallsStopWhenThePluginAnswersZeroUntilItAsksAgain) {
  TVstPlug* plug = OpenRecorder();
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  EXPECT_FALSE(plug->NeedsIdle());
  plug->Idle();
  EXPECT_EQ(recorder.mIdleCalls, 0);
  EXPECT_EQ(Call(*plug, audioMasterNeedIdle), 1);
  EXPECT_TRUE(plug->NeedsIdle());
  plug->Idle();
  plug->Idle();
  EXPECT_EQ(recorder.mIdleCalls, 2);
  // The answer takes effect after the call that returns it: the next Idle still reaches the
  // plug-in, as the third call, and clears the request. The one after that makes no call.
  recorder.mIdleAnswer = 0;
  plug->Idle();
  EXPECT_FALSE(plug->NeedsIdle());
  plug->Idle();
  EXPECT_EQ(recorder.mIdleCalls, 3);
  // Asking again brings exactly one more call, the fourth, since the recorder still answers 0.
  Call(*plug, audioMasterNeedIdle);
  plug->Idle();
  EXPECT_EQ(recorder.mIdleCalls, 4);
}

TEST_F(VstPlugProcessingTest, TheTransportRecordIsRebuiltEveryBlockOnceThePluginAskedForIt) {
  TVstPlug* plug = OpenRecorder(true);
  ASSERT_NE(plug, nullptr);
  THostTimeInfo transport;
  // Only the tempo and the sample rate are marked valid. The tempo is then changed between blocks
  // to show which block a record was built from.
  transport.mFlags = THostTimeInfo::kTempoValid | THostTimeInfo::kSampleRateValid;
  transport.mTempo = 100.0f;
  transport.mSampleRate = 48000;
  transport.mSignatureDenominator = 4;
  transport.mSignatureNumerator = 4;
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  float* outputs[] = {mLeft, mRight};
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    plug->ProcessBlock(nullptr, outputs, &transport, 64);
  }
  // The prepared record still has its default tempo of 120, although the block just played carried
  // 100.
  EXPECT_DOUBLE_EQ(plug->mPreparedTimeInfo.tempo, 120.0) << "not prepared before the plug-in asks";
  // This request does two things: it hands out a record built from the last block's transport,
  // with tempo 100, and it makes later blocks prepare theirs in advance.
  ASSERT_NE(Call(*plug, audioMasterGetTime), 0);
  EXPECT_DOUBLE_EQ(plug->mHandedTimeInfo.tempo, 100.0);
  transport.mTempo = 140.0f;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The prepared record is rebuilt inside the audio call, so that work has to do without
    // allocation as well.
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    plug->ProcessBlock(nullptr, outputs, &transport, 64);
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  }
  EXPECT_DOUBLE_EQ(plug->mPreparedTimeInfo.tempo, 140.0) << "prepared for the block";
  plug->SetProcessing(false);
}

TEST_F(VstPlugProcessingTest, FlagsAndLatencyAnswerAsThePluginSays) {
  TVstPlug* plug = OpenRecorder();
  ASSERT_NE(plug, nullptr);
  AEffect& effect = Recorder(*plug).mEffect;
  EXPECT_TRUE(plug->PassesThroughWhenInactive());
  EXPECT_FALSE(plug->NoSoundInStop());
  effect.flags |= effFlagsNoSoundInStop;
  EXPECT_TRUE(plug->NoSoundInStop());
  // A negative delay counts as none, so LatencyInSamples gives 0 for -20 and passes 96 through as
  // it is.
  effect.initialDelay = -20;
  EXPECT_EQ(plug->LatencyInSamples(), 0);
  effect.initialDelay = 96;
  EXPECT_EQ(plug->LatencyInSamples(), 96);
  plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  EXPECT_EQ(plug->Latency(), 96);
  plug->SetBypass(true);
  EXPECT_FALSE(plug->IsActive());
  plug->SetBypass(false);
  EXPECT_TRUE(plug->IsActive());
  plug->SetProcessing(false);
  // With the host's own flag off, the effect no longer takes MIDI. That leaves the synth flag as
  // the only reason for the answer to change below.
  plug->mReceivesMidi.store(false);
  EXPECT_FALSE(plug->ReceivesMidi());
  EXPECT_FALSE(plug->HasMidiOutput());
  // One flag turns several answers around. The no-sound-in-stop flag is still set from above, yet
  // it no longer counts, and the first input bus becomes auxiliary where an effect has its main
  // bus.
  effect.flags |= effFlagsIsSynth;
  EXPECT_TRUE(plug->ReceivesMidi()) << "a synth always does";
  EXPECT_FALSE(plug->NoSoundInStop()) << "never for a synth";
  EXPECT_FALSE(plug->PassesThroughWhenInactive());
  EXPECT_EQ(plug->InputBusType(0), TAudioPlugin::kAuxiliaryBus);
  effect.flags &= ~(effFlagsIsSynth | effFlagsNoSoundInStop);
  effect.initialDelay = 0;
}

TEST_F(VstPlugProcessingTest, TheEditorOpensInTheHostsX11WindowAndGetsIdleCalls) {
  TXvfbServer server;
  if (!server.Start("640x480x24")) {
    GTEST_SKIP() << server.Failure();
  }
  Display* display = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  XMapWindow(display, host);
  // Xlib buffers requests in the client. Waiting here makes sure the window exists on the server
  // before its id goes to the plug-in.
  XSync(display, False);

  TVstPlug* plug = OpenRecorder(true);
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  ASSERT_TRUE(plug->HasEditor());
  auto* editor = dynamic_cast<TVstPlugEditor*>(plug->Editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->PluginRect(), TRectT<int>(0, 0, 300, 150));
  // Without a parent window the editor must stay closed and the plug-in must not be asked to open
  // one.
  editor->Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_FALSE(editor->IsOpen()) << "no window of its own";
  EXPECT_EQ(recorder.mEditOpenCalls, 0);

  TRecordingObserver observer(kThreadRoleGui);
  editor->OpenStateObservable().AddNotifier(&observer, &TRecordingObserver::OnNotify, TObservable::kDeliverDirect);
  observer.Clear();
  // An X11 window is a number, not an address, so it is widened to pointer size and passed as a
  // pointer. The recorder must see the same number as its parent.
  editor->Open(TPointT<int>(-1, -1), reinterpret_cast<void*>(static_cast<uintptr_t>(host)));
  EXPECT_TRUE(editor->IsOpen());
  EXPECT_EQ(recorder.mEditOpenCalls, 1);
  EXPECT_EQ(static_cast<Window>(recorder.mEditParent), host);
  {
    // Between the host's calls no thread serves the GUI role: the timer then takes it for the
    // editor's idle step.
    const TScopedThreadRole betweenHostCalls(kThreadRoleNone);
    // Waits for three idle calls instead of a fixed time, with five seconds as the limit, so a
    // slow machine does not fail the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (recorder.mEditIdleCalls < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_GE(recorder.mEditIdleCalls, 3) << "the shell idle timer serves the editor";
  {
    // While the GUI role is served, its thread alone calls the editor.
    TShellTimerTicks ticks;
    const int served = recorder.mEditIdleCalls;
    // Three more timer ticks go by while this thread serves the GUI role again, and the idle count
    // has to stand still.
    ASSERT_TRUE(ticks.WaitFor(3));
    EXPECT_EQ(recorder.mEditIdleCalls, served);
  }
  // The callback carries the width as its index and the height as its value. The test expects the
  // size to be kept as a request that the host can read from the editor.
  EXPECT_EQ(Call(*plug, audioMasterSizeWindow, 320, 200), 1);
  EXPECT_EQ(editor->RequestedWidth(), 320);
  EXPECT_EQ(editor->RequestedHeight(), 200);
  editor->Close();
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_EQ(recorder.mEditCloseCalls, 1);
  // Counted after Close, then compared 40 ms later, long enough for a timer that was still running
  // to show itself.
  const int idles = recorder.mEditIdleCalls;
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(recorder.mEditIdleCalls, idles) << "no idle calls once closed";
  // Opening and closing each send codes 2 and 3. The refused open adds nothing, as it came before
  // the observer was registered.
  EXPECT_EQ(observer.Codes(), (std::vector<int>{2, 3, 2, 3}));
  // Closing the plug-in below also removes its editor, so the observer has to leave while the
  // editor still exists.
  editor->OpenStateObservable().RemoveNotifier(&observer, &TRecordingObserver::OnNotify);

  // Releasing the instance closes an open editor first.
  editor->Open(TPointT<int>(-1, -1), reinterpret_cast<void*>(static_cast<uintptr_t>(host)));
  plug->Close();
  // The idle timer must go with the editor; one left registered would go on calling into a
  // released plug-in.
  EXPECT_EQ(RegisteredShellTimerCount(), 0);
  EXPECT_EQ(plug->Editor(), nullptr);
  // The parent window is destroyed after the plug-in has closed its editor, so the editor never
  // loses its parent while open.
  XDestroyWindow(display, host);
  XCloseDisplay(display);
}

// ---- installed plug-ins (Debian's dpf-plugins-vst and lsp-plugins-vst)

class VstPlugInstalledTest : public VstPlugProcessingTest {
protected:
  // Plays a note through the synth and answers the left output of `blocks` blocks of 256.
  std::vector<float> PlayNote(const std::string& file, int blocks) {
    TVstPlug* plug = OpenFile(file, 48000, 256);
    // An empty result tells the caller that the plug-in did not open; the size check in the test
    // then fails.
    if (!plug) {
      return {};
    }
    plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
    // The note starts 10 frames into the first block and is never released, so it is held to the
    // end of the result.
    plug->QueueMidiEvent(TMidiEvent{0x90, 57, 110, 10});
    // The string synth excites its strings with the C library's random numbers.
    std::srand(1);
    std::vector<float> result;
    std::vector<float> left(256);
    std::vector<float> right(256);
    for (int block = 0; block < blocks; ++block) {
      float* outputs[] = {left.data(), right.data()};
      const TScopedThreadRole audio(kThreadRoleAudio);
      plug->ProcessBlock(nullptr, outputs, nullptr, 256);
      // Collects 256 samples per block, so 16 blocks give 4096 samples, about 85 ms at 48 kHz.
      result.insert(result.end(), left.begin(), left.end());
    }
    plug->SetProcessing(false);
    // Closing ends the held note together with its instance, so a second run starts from a newly
    // opened plug-in.
    plug->Close();
    return result;
  }
};

TEST_F(VstPlugInstalledTest, SynthsPlayQueuedNotesTheSameWayTwice) {
  for (const std::string name : {"Nekobi-vst.so", "Kars-vst.so"}) {
    const std::string file = "/usr/lib/vst/" + name;
    if (!std::filesystem::exists(file)) {
      // The skip leaves the whole test, not just this round: if the first synth is not installed,
      // the second is not tried either.
      GTEST_SKIP() << "dpf-plugins-vst is not installed (scripts/install-deps installs it)";
    }
    SCOPED_TRACE(name);
    const std::vector<float> first = PlayNote(file, 16);
    ASSERT_EQ(first.size(), 16u * 256u);
    const float peak = std::abs(*std::max_element(first.begin(), first.end(),
                                                  [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 1e-3f) << "the note sounds";
    const std::vector<float> second = PlayNote(file, 16);
    ASSERT_EQ(second.size(), first.size());
    // Compares bytes, which is stricter than comparing values: 0.0 and -0.0 would count as
    // different.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0) << "bit-identical";
  }
}

TEST_F(VstPlugInstalledTest, AFlatEqualizerPassesItsInputAndLatencyIsReported) {
  if (!std::filesystem::exists("/usr/lib/vst/3BandEQ-vst.so")) {
    GTEST_SKIP() << "dpf-plugins-vst is not installed (scripts/install-deps installs it)";
  }
  TVstPlug* eq = OpenFile("/usr/lib/vst/3BandEQ-vst.so", 48000, 256);
  ASSERT_NE(eq, nullptr);
  EXPECT_EQ(eq->InputBusCount(), 1);
  EXPECT_EQ(eq->OutputBusCount(), 1);
  eq->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  std::vector<float> inLeft(256);
  std::vector<float> inRight(256);
  std::vector<float> outLeft(256);
  std::vector<float> outRight(256);
  double worst = 0.0;
  for (int block = 0; block < 8; ++block) {
    for (int i = 0; i < 256; ++i) {
      // Time runs on across the blocks, so the sine has no jump where one block ends and the next
      // begins.
      const double t = (block * 256 + i) / 48000.0;
      inLeft[i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * t));
      // The right side has another pitch and level than the left, so swapped or mixed channels
      // would show up as an error.
      inRight[i] = static_cast<float>(0.25 * std::sin(2.0 * 3.14159265358979 * 1000.0 * t));
    }
    float* inputs[] = {inLeft.data(), inRight.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      eq->ProcessBlock(inputs, outputs, nullptr, 256);
    }
    for (int i = 0; i < 256; ++i) {
      // Input and output are compared at the same index, so an added delay would fail the limit as
      // surely as a change in level.
      worst = std::max({worst, std::abs(double(outLeft[i]) - inLeft[i]), std::abs(double(outRight[i]) - inRight[i])});
    }
  }
  EXPECT_LT(worst, 1e-5);
  eq->SetProcessing(false);

  const std::string meter = "/usr/lib/vst/lsp-plugins/latency-meter.so";
  if (!std::filesystem::exists(meter)) {
    // The equalizer has already been checked by now; a missing meter skips only the latency part,
    // though the test is then reported as skipped.
    GTEST_SKIP() << "lsp-plugins-vst is not installed (scripts/install-deps installs it)";
  }
  // The meter and a look-ahead limiter: what they report as their delay reaches Latency().
  for (const std::string name : {"latency-meter.so", "limiter-stereo.so"}) {
    SCOPED_TRACE(name);
    TVstPlug* plug = OpenFile("/usr/lib/vst/lsp-plugins/" + name, 48000, 256);
    ASSERT_NE(plug, nullptr);
    plug->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
    std::vector<float> silence(256, 0.0f);
    float* inputs[] = {silence.data(), silence.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      plug->ProcessBlock(inputs, outputs, nullptr, 256);
    }
    // Read again after one block, so a delay that the plug-in sets once it is running is picked up
    // too.
    plug->UpdateLatency();
    EXPECT_EQ(plug->Latency(), std::max(0, plug->Effect()->initialDelay));
    // The meter may report zero, but a limiter that looks ahead has to report some delay.
    if (name == "limiter-stereo.so") {
      EXPECT_GT(plug->Latency(), 0) << "the look-ahead";
    }
    plug->SetProcessing(false);
  }
}

TEST_F(VstPlugInstalledTest, InstalledPluginsPinsFormBusesThatCoverEveryChannel) {
  struct TCase {
    const char* mFile;
    int mInputBuses;
    int mOutputBuses;
  };
  const TCase cases[] = {
      // Three stereo bands out; mono in and out; a stereo input and its side chain.
      {"/usr/lib/vst/3BandSplitter-vst.so", 1, 3},
      {"/usr/lib/vst/lsp-plugins/compressor-mono.so", 1, 1},
      {"/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so", 2, 1},
  };
  int opened = 0;
  for (const TCase& test : cases) {
    // A file that is not installed drops only its own row. The test counts as skipped when no row
    // could be opened.
    if (!std::filesystem::exists(test.mFile)) {
      continue;
    }
    SCOPED_TRACE(test.mFile);
    TVstPlug* plug = OpenFile(test.mFile, 48000, 256);
    ASSERT_NE(plug, nullptr);
    ++opened;
    const AEffect& effect = *plug->Effect();
    int inputs = 0;
    for (int bus = 0; bus < plug->InputBusCount(); ++bus) {
      // An input bus is one pin or one pair, so there are no empty buses and none wider than
      // stereo.
      EXPECT_GE(plug->InputBusChannelCount(bus), 1);
      EXPECT_LE(plug->InputBusChannelCount(bus), 2);
      inputs += plug->InputBusChannelCount(bus);
    }
    int outputs = 0;
    for (int bus = 0; bus < plug->OutputBusCount(); ++bus) {
      outputs += plug->OutputBusChannelCount(bus);
    }
    EXPECT_EQ(plug->InputBusCount(), test.mInputBuses);
    EXPECT_EQ(plug->OutputBusCount(), test.mOutputBuses);
    // The bus sizes must add up to the pin count. A lost pin would make the sum too small, and a
    // pin counted twice would make it too large.
    EXPECT_EQ(inputs, effect.numInputs);
    EXPECT_EQ(outputs, effect.numOutputs);
    plug->Close();
  }
  if (opened == 0) {
    GTEST_SKIP() << "dpf-plugins-vst and lsp-plugins-vst are not installed (scripts/install-deps installs them)";
  }
}

}  // namespace
