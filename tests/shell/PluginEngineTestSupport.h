#pragma once

// What the plug-in engine's tests share: one instance as far as the engine needs it (the
// audio and MIDI device managers in the plug-in's run modes, the player module's singletons
// with a live input handler that records what the MIDI input router posts), the document, the
// engine, and a host shell that records the MIDI the engine hands out; host buffers (the
// engine tests' channels), and the running of blocks in the Audio role.

#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioRunMode.h"
#include "audio_io/midi/MidiIO.h"
#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "audio_io/midi/MidiRunMode.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerModule.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/sync/JackTransport.h"
#include "player/sync/MidiSyncAgent.h"
#include "shell/engine/LumboPluginEngine.h"
#include "shell/instance/LumboPluginDocument.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/shell/ShellTestSupport.h"

#include <mutex>
#include <string>
#include <vector>

// One posted live-input operation: its name and arguments in order.
struct TPostedLiveInput {
  std::string mKind;
  std::vector<int> mArguments;
  bool operator==(const TPostedLiveInput&) const = default;
};

// A live input handler that records the posts, reserved ahead so that recording allocates
// nothing on the audio thread for a few hundred posts; with mPassOn the posts also take the
// real live input's road.
class TRecordingLiveInput : public TNoteOnOffInputHandler {
public:
  TRecordingLiveInput() { mPosted.reserve(1024); }

  void PostNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags, int source,
                  int sampleOffset) override {
    Record("note-on", {instrument, track, sample, note, velocity, static_cast<int>(flags), source, sampleOffset});
    if (mPassOn) {
      TNoteOnOffInputHandler::PostNoteOn(instrument, track, sample, note, velocity, flags, source, sampleOffset);
    }
  }
  void PostNoteOff(int instrument, int track, int note, uint32_t flags, int source, int sampleOffset) override {
    Record("note-off", {instrument, track, note, static_cast<int>(flags), source, sampleOffset});
    if (mPassOn) {
      TNoteOnOffInputHandler::PostNoteOff(instrument, track, note, flags, source, sampleOffset);
    }
  }
  void PostAftertouch(int instrument, int track, int note, int value, uint32_t flags, int source,
                      int sampleOffset) override {
    Record("aftertouch", {instrument, track, note, value, static_cast<int>(flags), source, sampleOffset});
    if (mPassOn) {
      TNoteOnOffInputHandler::PostAftertouch(instrument, track, note, value, flags, source, sampleOffset);
    }
  }
  void PostController(int instrument, int track, int controller, int value, uint32_t flags, int source,
                      int sampleOffset) override {
    Record("controller", {instrument, track, controller, value, static_cast<int>(flags), source, sampleOffset});
    if (mPassOn) {
      TNoteOnOffInputHandler::PostController(instrument, track, controller, value, flags, source, sampleOffset);
    }
  }
  void PostChannelPressure(int instrument, int track, int value, uint32_t flags, int source,
                           int sampleOffset) override {
    Record("pressure", {instrument, track, value, static_cast<int>(flags), source, sampleOffset});
    if (mPassOn) {
      TNoteOnOffInputHandler::PostChannelPressure(instrument, track, value, flags, source, sampleOffset);
    }
  }
  void PostProgramChange(int instrument, int track, int program, uint32_t flags, int source,
                         int sampleOffset) override {
    Record("program", {instrument, track, program, static_cast<int>(flags), source, sampleOffset});
    if (mPassOn) {
      TNoteOnOffInputHandler::PostProgramChange(instrument, track, program, flags, source, sampleOffset);
    }
  }
  void PostPitchBend(int instrument, int track, int leastSignificant, int mostSignificant, uint32_t flags,
                     int source, int sampleOffset) override {
    Record("pitch-bend",
           {instrument, track, leastSignificant, mostSignificant, static_cast<int>(flags), source, sampleOffset});
    if (mPassOn) {
      TNoteOnOffInputHandler::PostPitchBend(instrument, track, leastSignificant, mostSignificant, flags, source,
                                            sampleOffset);
    }
  }

  std::vector<TPostedLiveInput> TakePosted() {
    std::vector<TPostedLiveInput> posted;
    posted.swap(mPosted);
    mPosted.reserve(1024);
    return posted;
  }
  bool mRecording = true;
  bool mPassOn = false;

private:
  void Record(const char* kind, std::initializer_list<int> arguments) {
    if (mRecording) {
      mPosted.push_back({kind, arguments});
    }
  }
  std::vector<TPostedLiveInput> mPosted;
};

// A host shell that keeps the MIDI events the engine hands it, block by block (reserved ahead
// for the audio thread).
class TMidiRecordingShell : public TAudioPluginShell {
public:
  TMidiRecordingShell(TDocument* document, TEngine* engine) : TAudioPluginShell(document, engine, nullptr) {
    mBlocks.reserve(64);
  }
  void SendMidiEvents(std::span<const THostMidiEvent> events) override {
    if (mKeepEvents && mBlocks.size() < mBlocks.capacity()) {
      mBlocks.emplace_back(events.begin(), events.end());
    }
    mEventCount += static_cast<int>(events.size());
  }
  std::vector<std::vector<THostMidiEvent>> mBlocks;
  int mEventCount = 0;
  // Off: only counted (copying the events allocates).
  bool mKeepEvents = true;
};

class PluginEngineTest : public PluginInstanceTest {
protected:
  void SetUp() override {
    PluginInstanceTest::SetUp();
    SetAudioRunMode(2);
    SetMidiRunMode(kMidiRunModeInternalPorts);
    CreateAudioDeviceManager()->OnCreated();
    TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>()->OnCreated();
    CreatePlayerDspDeviceFactory();
    mpLiveInput = TSingleton<TNoteOnOffInputHandler>::CreateInstanceOf<TRecordingLiveInput>();
    CreateMidiSyncAgent();
    CreateJackTransport();
    mpDocument = new TLumboPluginDocument();
    mpEngine = new TLumboPluginEngine(mpDocument.Get());
    mpShell = new TMidiRecordingShell(mpDocument.Get(), mpEngine.Get());
  }
  void TearDown() override {
    mpShell = nullptr;
    mpEngine = nullptr;
    mpDocument = nullptr;
    PumpUntilIdle();
    TJackTransport::DestroyInstance();
    TMidiSyncAgent::DestroyInstance();
    TNoteOnOffInputHandler::DestroyInstance();
    TPlayerDspDeviceFactory::DestroyInstance();
    TMidiIO::DestroyInstance();
    PumpUntilIdle();
    TAudioIO::DestroyInstance();
    PumpUntilIdle();
    SetMidiRunMode(0);
    SetAudioRunMode(0);
    PluginInstanceTest::TearDown();
  }

  TLumboPluginEngine& Engine() const { return *mpEngine; }
  TMidiRecordingShell& Shell() const { return *mpShell; }
  TRecordingLiveInput& LiveInput() const { return *static_cast<TRecordingLiveInput*>(mpLiveInput); }

  // One block of the host, in the Audio role on this thread, its queued commands first.
  void ProcessBlock(int frames) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Communicator().ProcessCommands();
    Engine().Process(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(), frames, nullptr);
  }

  // A MIDI message as the MIDI device manager hands it to the port, in the Audio role.
  void QueueInAudioRole(uint8_t status, uint8_t data1, float milliseconds) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    QueueMidiOut(status, data1, milliseconds);
  }
  void QueueMidiOut(uint8_t status, uint8_t data1, float milliseconds) {
    TMidiMessage message;
    message.mStatus = status;
    message.mData1 = data1;
    message.mData2 = 100;
    const uint8_t sender[16] = {};
    Engine().QueueMidiOut(message, sender, milliseconds);
  }

  static THostMidiEvent HostEvent(uint8_t status, uint8_t data1, uint8_t data2, int32_t frameOffset) {
    THostMidiEvent event;
    event.mMessage[0] = status;
    event.mMessage[1] = data1;
    event.mMessage[2] = data2;
    event.mFrameOffset = frameOffset;
    return event;
  }

  TPtr<TLumboPluginDocument> mpDocument;
  TPtr<TLumboPluginEngine> mpEngine;
  TPtr<TMidiRecordingShell> mpShell;
  TEngineTestChannels mInputs{1, 4096};
  TEngineTestChannels mOutputs{12, 4096};

private:
  TNoteOnOffInputHandler* mpLiveInput = nullptr;
};
