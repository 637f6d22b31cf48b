/*
 * Connects the host's block calls to the player engine and carries MIDI both ways around them. The
 * constructor builds the player first, then configures and starts the audio driver, then the MIDI
 * manager with the router and output port. After that ProcessMidiInput hands a block's events to
 * the router, Process renders the block, and SendDueMidiOut takes the block's share from the front
 * of mMidiOutQueue. Offsets in that queue count from the start of the current block, so the
 * remainder is shifted after each rendered block. A block that returns early with silence leaves
 * the queue and its offsets as they are.
 */
#include "shell/engine/LumboPluginEngine.h"

#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "audio_io/midi/MidiIO.h"
#include "app/application/Application.h"
#include "base/crash/CrashHandling.h"
#include "base/crash/StackTrace.h"
#include "base/desktop/StatusMessages.h"
#include "base/log/Log.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/LumboSong.h"
#include "player/engine/PlayerEngine.h"
#include "shell/engine/LumboMidiInputRouter.h"
#include "shell/engine/LumboMidiOutDevice.h"
#include "shell/instance/LumboPluginDocument.h"

#include <algorithm>

namespace {

void EngineStatus(const char16_t* text) { ShowStatusMessage(ExpandProductPlaceholders(TString(text)), 0); }

void EngineLog(const char* text) {
  // With no log the text is dropped, so the destructor can report its steps whether or not one
  // still exists.
  if (const TPtr<TLog> log = TLog::Instance()) {
    log->PrintText("Lumbo", text);
  }
}

// "<prefix>" and the pair of a mono channel index, from 01.
TString EngineChannelName(const char16_t* prefix, int channel) {
  // The integer division gives both channels of a pair one number: channels 4 and 5 both yield 4 /
  // 2 + 1 = 3, written as 03.
  return TString(prefix) + IntToString(channel / 2 + 1, TString(u"%02d"));
}

// Works on the buffers in place and allocates nothing. A negative frame count clears nothing, and
// null channel pointers are skipped.
void EngineSilence(TBufferList left, TBufferList right, int frames) {
  const int n = std::max(frames, 0);
  for (const TBufferList& list : {left, right}) {
    for (int channel = 0; channel < list.mCount; ++channel) {
      if (list.mChannels[channel]) {
        std::fill_n(list.mChannels[channel], n, 0.0f);
      }
    }
  }
}

}  // namespace

TLumboPluginEngine::TLumboPluginEngine(TLumboPluginDocument* document)
    : TEngine(kInitialSampleRate, kInitialBlockSize, document), mMidiInputDeviceName(u"Plugin: Input") {
  EngineStatus(u"Building player engine...");
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    // The plug-in mixes on the host's audio thread only.
    prefs->mNumberOfConcurrentAudioThreads.SetValue(1);
  }
  TAudioIO* audio = TAudioIO::Instance();
  // The audio manager is left without a player while the engine for this song is created.
  audio->SetPlayer(nullptr);
  mpPlayerEngine = TPlayerEngine::CreateInstance(&document->Song());

  EngineStatus(u"Configuring audio subsystems...");
  // The driver receives its pair counts, block size and rate before StartDevices, so that it
  // starts with the figures this engine was constructed with.
  TPluginHostSlaveDriver* driver = HostDriver();
  driver->SwitchDevices(0, 0);
  driver->SetNumInputChannelPairs(kInputPairCount);
  driver->SetNumOutputChannelPairs(kOutputPairCount);
  driver->SetBlockSize(mBlockSize);
  driver->SetSampleRate(mSampleRate);

  EngineStatus(u"Starting audio subsystems...");
  audio->StartDevices();

  EngineStatus(u"Starting MIDI subsystems...");
  // QueueMidiOut inserts on the audio thread, so the memory is taken here. Erasing sent records
  // keeps a vector's capacity, which makes this one reserve last for the engine's life.
  if (mMidiOutQueue.capacity() < kReservedMidiOutEvents) {
    mMidiOutQueue.reserve(kReservedMidiOutEvents);
  }
  mpMidiInputRouter = new TLumboMidiInputRouter();
  TMidiIO* midi = TMidiIO::Instance();
  midi->Start(mpMidiInputRouter.Get());
  midi->EnableProcessing();
  // The port stores a plain pointer to this engine and does not keep it alive, so the destructor
  // has to clear that pointer through DetachEngine.
  mpMidiOutDevice = new TLumboMidiOutDevice(this);
  midi->SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(mpMidiOutDevice.Get())});
}

TLumboPluginEngine::~TLumboPluginEngine() {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Without a communicator a flush does nothing and the rest of the shutdown still runs.
  const auto flush = [communicator](EThreadRole role) {
    if (communicator) {
      communicator->FlushCommands(role);
    }
  };
  // The panic comes before everything else, and the flush after it lets whatever it posted to the
  // Audio role run while the player, router and port still exist.
  if (mpPlayerEngine) {
    mpPlayerEngine->Panic(false, false);
  }
  flush(kThreadRoleAudio);

  EngineLog("Shutting down MIDI subsystems...");
  flush(kThreadRoleMidi);
  if (TMidiIO* midi = TMidiIO::Instance()) {
    midi->Shutdown();
  }
  if (mpMidiOutDevice) {
    mpMidiOutDevice->DetachEngine();
  }
  // A second pass over the Audio role picks up what was posted to it during the MIDI shutdown,
  // before the audio devices stop.
  flush(kThreadRoleAudio);

  EngineLog("Shutting down audio subsystems...");
  if (TAudioIO* audio = TAudioIO::Instance()) {
    audio->StopDevices();
  }

  EngineLog("Releasing player engine...");
  // The global player is destroyed only if it is still the one this engine created; a different
  // one in its place is left alone.
  if (mpPlayerEngine && TPlayerEngine::Instance() == mpPlayerEngine.Get()) {
    TPlayerEngine::DestroyInstance();
  }
  if (communicator) {
    communicator->ProcessCommands();
  }

  // The release order is set by hand: player, router, port. Left to reverse declaration order, the
  // port would go before the router.
  mpPlayerEngine = nullptr;
  mpMidiInputRouter = nullptr;
  mpMidiOutDevice = nullptr;
}

TPluginHostSlaveDriver* TLumboPluginEngine::HostDriver() { return TAudioIO::Instance()->HostDriver(); }

bool TLumboPluginEngine::IsOutputActive(int pairIndex) { return mpPlayerEngine->IsOutputActive(pairIndex); }

// The count is in stereo pairs, so 1 means two channels. The driver is told on each call, the
// player engine only when the number differs from the one it holds.
void TLumboPluginEngine::SetNumInputs(int count) {
  HostDriver()->SetNumInputChannelPairs(count);
  if (mpPlayerEngine->mNumInputs != count) {
    mpPlayerEngine->mNumInputs = count;
    mpPlayerEngine->SetNumInputs(count);
  }
}

void TLumboPluginEngine::SetNumOutputs(int count) {
  HostDriver()->SetNumOutputChannelPairs(count);
  if (mpPlayerEngine->mNumOutputs != count) {
    mpPlayerEngine->mNumOutputs = count;
    mpPlayerEngine->SetNumOutputs(count);
  }
}

// Unlike the pair counts and the block size, the rate goes on to the player engine even when it
// has not changed.
void TLumboPluginEngine::SetSampleRate(int rate) {
  HostDriver()->SetSampleRate(rate);
  mpPlayerEngine->ApplySampleRate(rate);
}

void TLumboPluginEngine::SetBlockSize(int frames) {
  HostDriver()->SetBlockSize(frames);
  if (mpPlayerEngine->mBlockSize != frames) {
    mpPlayerEngine->mBlockSize = frames;
    mpPlayerEngine->SetBlockSize(frames);
  }
}

void TLumboPluginEngine::Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                                 TBufferList outputsRight, int frames, const THostTimeInfo* transport) {
  const THostCall call(*this);
  if (!call.Admitted()) {
    // Not a word of the engine's own state is touched: the render on the GUI thread owns it.
    EngineSilence(outputsLeft, outputsRight, frames);
    return;
  }
  // Cleared ahead of the returns below, so that IsOutputPairSilent does not answer for this block
  // with the player's report on an earlier one.
  mPlayerEngineRan = false;
  // Once a fatal error disabled the instance, nothing of what the crash may have left half
  // done runs again: every block is silent and the instance only answers the host.
  const TApplication* application = GetApplication();
  // Read afresh for each admitted block; with no application the block is rendered normally.
  mSilencedByFatalError = application && application->IsDisabledByFatalError();
  if (mSilencedByFatalError) {
    EngineSilence(outputsLeft, outputsRight, frames);
    return;
  }
  TAudioPlayer* player = TAudioIO::Instance()->Player();
  if (player) {
    // A fault's way back skips the inner scope's end: this one restores the host's
    // floating-point mode all the same.
    const TScopedFlushToZero flushToZero;
    const bool completed = RunCrashGuardedAs(kCrashThreadName, [&] {
      player->ProcessWithoutDenormals(inputsLeft, inputsRight, outputsLeft, outputsRight, frames, transport);
    });
    if (!completed) {
      // The fault's own block is silent too: what the player wrote before it is not kept.
      mSilencedByFatalError = true;
      EngineSilence(outputsLeft, outputsRight, frames);
      return;
    }
    mPlayerEngineRan = player == mpPlayerEngine.Get();
  }
  // Follows the player call so that messages queued during the render, at offsets inside this
  // block, still leave with it.
  SendDueMidiOut(frames);
}

// When neither case applies the answer is false, which makes no promise of silence for output the
// player engine did not render.
bool TLumboPluginEngine::IsOutputPairSilent(int pair) const {
  return mSilencedByFatalError ||
         (mPlayerEngineRan && mpPlayerEngine && mpPlayerEngine->IsOutputPairSilent(pair));
}

// Relies on the queue being sorted, since partition_point searches by halves. With 256 frames and
// offsets 0, 100, 256 and 700, the first two leave; 256 is not below 256, so it stays and becomes
// 0 for the next block, and 700 becomes 444.
void TLumboPluginEngine::SendDueMidiOut(int frames) {
  const auto due = std::partition_point(mMidiOutQueue.begin(), mMidiOutQueue.end(),
                                        [frames](const THostMidiEvent& event) { return event.mFrameOffset < frames; });
  if (due != mMidiOutQueue.begin()) {
    // The shell gets a view straight into the queue, valid only until the erase below. Without a
    // shell the due records are erased unsent, so they cannot pile up.
    if (TAudioPluginShell* shell = Shell()) {
      shell->SendMidiEvents({mMidiOutQueue.data(), static_cast<std::size_t>(due - mMidiOutQueue.begin())});
    }
    mMidiOutQueue.erase(mMidiOutQueue.begin(), due);
  }
  for (THostMidiEvent& event : mMidiOutQueue) {
    event.mFrameOffset -= frames;
  }
}

void TLumboPluginEngine::PostCommand(TCommand* command, int sampleOffset) {
  mpPlayerEngine->PostCommand(command, sampleOffset);
}

TString TLumboPluginEngine::InputChannelName(int channel) const { return EngineChannelName(u"In ", channel); }

TString TLumboPluginEngine::OutputChannelName(int channel) const { return EngineChannelName(u"Out ", channel); }

int TLumboPluginEngine::LatencyInSamples() const { return mpPlayerEngine->Latency(true); }

bool TLumboPluginEngine::IsSuspended() const {
  const TPluginHostSlaveDriver* driver = HostDriver();
  return !driver->IsRunning() || driver->AreHostCallsHeld();
}

bool TLumboPluginEngine::BeginHostCall() { return HostDriver()->EnterHostCall(); }

void TLumboPluginEngine::EndHostCall() { HostDriver()->LeaveHostCall(); }

void TLumboPluginEngine::OnSuspend() {
  if (CurrentThreadRole() == kThreadRoleGui) {
    mpPlayerEngine->Panic(false, false);
  } else {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpPlayerEngine->StopAllInstrumentsAndEffects();
  }
}

void TLumboPluginEngine::OnResume() {
  if (TThreadManager* manager = TThreadManager::Instance()) {
    manager->PrepareRoleRecords();
  }
  // Once per process: the symbols the crash log names a fault's stack with, so that a fault in
  // a block opens no file on the audio thread.
  LoadModuleSymbols();
}

void TLumboPluginEngine::ProcessMidiInput(std::span<const THostMidiEvent> events) {
  const THostCall call(*this);
  if (!call.Admitted()) {
    return;
  }
  // The monitor and the processing flag are read once, so all events of this call are treated
  // alike. With no MIDI manager there is no monitor and the router is told that processing is off.
  TMidiIO* midi = TMidiIO::Instance();
  const TMidiIO::TMessageHandler monitor = midi ? midi->MessageReceivedHandler() : TMidiIO::TMessageHandler();
  const bool enabled = midi && midi->IsProcessingEnabled();
  for (const THostMidiEvent& event : events) {
    TMidiMessage message;
    message.mStatus = event.mMessage[0];
    message.mData1 = event.mMessage[1];
    message.mData2 = event.mMessage[2];
    // The monitor is called before the router and whatever the value of enabled, which is passed
    // on to the router only.
    if (monitor.mFunction) {
      monitor.mFunction(monitor.mContext, mMidiInputDeviceName, message);
    }
    if (mpMidiInputRouter) {
      mpMidiInputRouter->ReceiveMessage(mMidiInputDeviceName, TLumboMidiInputRouter::kHostInputRoutingBits, message,
                                        event.mFrameOffset, enabled);
    }
  }
}

void TLumboPluginEngine::QueueMidiOut(const TMidiMessage& message, const uint8_t (&senderData)[16],
                                      float milliseconds) {
  if (CurrentThreadRole() != kThreadRoleAudio) {
    // The captured pointer holds a reference, so the engine lives until the posted command has
    // run. The sender bytes travel in a record because the array reference is good only for this
    // call.
    const TPtr<TLumboPluginEngine> engine(this);
    THostMidiEvent copy;
    std::copy(std::begin(senderData), std::end(senderData), copy.mSenderData);
    TThreadCommunicator::Instance()->PostFunction(kThreadRoleAudio, [engine, message, copy] {
      engine->QueueMidiOut(message, copy.mSenderData, 0.0f);
    });
    return;
  }
  THostMidiEvent event;
  event.mMessage[0] = message.mStatus;
  event.mMessage[1] = message.mData1;
  event.mMessage[2] = message.mData2;
  std::copy(std::begin(senderData), std::end(senderData), event.mSenderData);
  // At 44100 Hz, 10 ms gives 44.1 * 10 = 441 frames. With blocks of 256 that lies beyond the
  // current one, so the record waits and goes out at offset 441 - 256 = 185 of the next.
  const float frames = static_cast<float>(mSampleRate) / 1000.0f * milliseconds;
  event.mFrameOffset = RoundToInt(frames);
  // Searching for the upper bound puts a new record behind those with the same offset, so two
  // messages for one frame leave in the order they were sent. It also keeps the sorting that
  // SendDueMidiOut depends on.
  const auto after = std::upper_bound(
      mMidiOutQueue.begin(), mMidiOutQueue.end(), event.mFrameOffset,
      [](int32_t offset, const THostMidiEvent& queued) { return offset < queued.mFrameOffset; });
  mMidiOutQueue.insert(after, event);
}

void TLumboPluginEngine::RemoveMidiOutIf(const std::function<bool(THostMidiEvent& event)>& predicate) {
  std::erase_if(mMidiOutQueue, [&predicate](const THostMidiEvent& event) {
    // The predicate may write to its argument, so it gets a copy; a changed offset then cannot
    // reach the queue and break its order.
    THostMidiEvent copy = event;
    return predicate(copy);
  });
}
