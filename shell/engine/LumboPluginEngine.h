#pragma once

// TLumboPluginEngine: the audio side of one plug-in instance, the engine part that the host
// shells drive once per host block. It owns the instance's player engine, built for the
// document's song, and configures and starts the host-driven audio driver and the MIDI device
// manager, which stand where hardware would in a stand-alone program. Host MIDI goes through
// the product's MIDI input router into the live input; the MIDI the instrument sends to
// "Plugin: Output" waits in the engine's output queue with its frame offset and leaves in the
// block in which it falls.
//
//   const TPtr<TLumboPluginEngine> engine(new TLumboPluginEngine(document));   // GUI thread
//   engine->ProcessMidiInput(hostEvents);                                      // audio thread
//   engine->Process(inLeft, inRight, outLeft, outRight, frames, &timeInfo);
//
// Fixed configuration: one stereo input pair, twelve output pairs, 44100 Hz and 256 frames
// until the host says otherwise.
//
// Threads: construction, destruction, the settings and OnSuspend run on the host's GUI or
// control thread; Process, ProcessMidiInput and the Audio-role side of QueueMidiOut on the
// host's audio thread. The output queue is touched without a lock: every other thread reaches
// it only through a command posted to the Audio role.
//
// Real time: Process and ProcessMidiInput allocate nothing while a block's output stays
// within the 512 records reserved at construction.

#include "audio_io/midi/MidiMessage.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "shell/engine/LumboMidiOutQueue.h"
#include "shell/instance/HostMidiEvent.h"
#include "shell/instance/AudioPluginShell.h"

#include <functional>
#include <span>
#include <vector>

class TLumboMidiInputRouter;
class TLumboMidiOutDevice;
class TLumboPluginDocument;
class TPlayerEngine;
class TPluginHostSlaveDriver;

class TLumboPluginEngine : public TAudioPluginShell::TEngine, public TLumboMidiOutQueue {
public:
  static constexpr int kInputPairCount = 1;
  static constexpr int kOutputPairCount = 12;
  static constexpr int kInitialSampleRate = 44100;
  static constexpr int kInitialBlockSize = 256;
  // Records the output queue holds without growing: more than a block ever carries.
  static constexpr int kReservedMidiOutEvents = 512;
  // The thread name the fatal-error handler is given for a fault in a block.
  static constexpr const char* kCrashThreadName = "AUDIO";

  // Builds the player engine for the document's song and starts the host-driven devices.
  // A TReadableException of these steps passes on to the factory.
  explicit TLumboPluginEngine(TLumboPluginDocument* document);
  ~TLumboPluginEngine() override;

  // ---- the audio player
  bool IsOutputActive(int pairIndex) override;
  void SetNumInputs(int count) override;
  void SetNumOutputs(int count) override;
  void SetSampleRate(int rate) override;
  void SetBlockSize(int frames) override;
  // Audio thread: a block that starts while the host calls are held is silent and enters
  // nothing. Else the block goes to the audio device manager's current player (the player
  // engine while it is installed) with flush-to-zero and denormals-are-zero set; then the
  // queued MIDI that falls into the block leaves in one call to the shell. The player runs as
  // a guarded path (CrashHandling.h, thread name "AUDIO"): a fault in it silences its block and
  // reaches the application's fatal-error handler, which disables the instance; a disabled
  // instance's blocks are silent, without a call to the player or any MIDI out.
  void Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft, TBufferList outputsRight,
               int frames, const THostTimeInfo* transport) override;
  void PostCommand(TCommand* command, int sampleOffset) override;

  // ---- the engine part
  int InputPairCount() const override { return kInputPairCount; }
  // "In 01" for channels 0 and 1, and so on.
  TString InputChannelName(int channel) const override;
  int OutputPairCount() const override { return kOutputPairCount; }
  // "Out 01" to "Out 12".
  TString OutputChannelName(int channel) const override;
  // The player engine's delay compensation with the master output's share.
  int LatencyInSamples() const override;
  // True unless the host-driven driver is open and running and its host calls are not held.
  bool IsSuspended() const override;
  // The host driver's held host calls: while the sample editor renders through the player
  // engine on the GUI thread, every host call is silent and never enters the player.
  bool BeginHostCall() override;
  void EndHostCall() override;
  // Stops all sound: a panic request on the GUI thread, the immediate stop of every
  // instrument and effect in the Audio role on any other.
  void OnSuspend() override;
  // Role records made ahead for the host's audio thread, whose first block then allocates none,
  // and the crash log's symbols read ahead (once per process), whose first use then opens no
  // file on the audio thread.
  void OnResume() override;
  bool SendsMidi() const override { return true; }
  // What the player engine reports, when it was the player of the last block; every pair
  // after a block that a fatal error silenced.
  bool IsOutputPairSilent(int pair) const override;
  // Audio thread: each event to the MIDI monitor (when installed) and the input router;
  // dropped while the host calls are held.
  void ProcessMidiInput(std::span<const THostMidiEvent> events) override;

  // ---- the MIDI output queue (TLumboMidiOutQueue: also PendingMidiOut, RemoveMidiOutWhere)
  void QueueMidiOut(const TMidiMessage& message, const uint8_t (&senderData)[16], float milliseconds) override;
  void RemoveMidiOutIf(const std::function<bool(THostMidiEvent& event)>& predicate) override;

  TPlayerEngine* PlayerEngine() const { return mpPlayerEngine.Get(); }
  TLumboMidiInputRouter* MidiInputRouter() const { return mpMidiInputRouter.Get(); }

protected:
  std::vector<THostMidiEvent>& MidiOutRecords() override { return mMidiOutQueue; }

private:
  static TPluginHostSlaveDriver* HostDriver();
  void SendDueMidiOut(int frames);

  // Sorted by frame offset; equal offsets keep their arrival order.
  std::vector<THostMidiEvent> mMidiOutQueue;
  TPtr<TLumboMidiInputRouter> mpMidiInputRouter;
  TPtr<TLumboMidiOutDevice> mpMidiOutDevice;
  TString mMidiInputDeviceName;
  TPtr<TPlayerEngine> mpPlayerEngine;
  // True when the last block went to the player engine (not to a player installed instead).
  bool mPlayerEngineRan = false;
  // True when the last block was silenced by a fatal error.
  bool mSilencedByFatalError = false;
};
