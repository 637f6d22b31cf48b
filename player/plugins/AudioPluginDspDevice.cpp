/*
 * Carries a chain's stereo signal through a hosted plug-in and back, in place in the caller's left
 * and right buffers. Process hands its frames to ProcessPluginBlock directly, or collects them in
 * a ring until a static block is full; that step fills the bus buffers, calls the plug-in through
 * the pointer tables and copies the output back. The tables hold raw addresses into the bus
 * buffers and the zero and discard vectors, so they are rebuilt after the storage changes.
 * ProcessBypassed shares the ring and its fill count, which keeps the delay when the device is
 * switched.
 */
#include "player/plugins/AudioPluginDspDevice.h"

#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/BufferStatistics.h"
#include "model/devices/AudioPlugin.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Frames of a buffer; 0 without storage.
int PluginBusFrames(const TStereoBuffer& buffer) { return std::max(0, buffer.NumFrames()); }

// Stops at the first NaN or infinity; an empty range counts as finite.
bool PluginBusAllFinite(const float* samples, int frames) {
  for (int index = 0; index < frames; ++index) {
    if (!std::isfinite(samples[index])) {
      return false;
    }
  }
  return true;
}

void PluginZeroFloats(float* samples, int frames) {
  if (samples && frames > 0) {
    std::memset(samples, 0, sizeof(float) * static_cast<std::size_t>(frames));
  }
}

}  // namespace

// A released buffer is accepted too: only its content flag is reset.
void TPluginBusBuffer::Clear() {
  if (mBuffer.NumFrames() > 0) {
    mBuffer.Clear();
  }
  mHasContent = false;
}

// mInUse stays as it is; UpdateBusBuffers decides that separately.
void TPluginBusBuffer::Release() {
  mBuffer.SetNumFrames(0);
  mHasContent = false;
}

TAudioPluginDspDevice::TAudioPluginDspDevice(TAudioPluginDevice* document)
    : TDspDevice(document, document->PluginInstance() && document->PluginInstance()->NoSoundInStop()
                               ? kSleepAtOnce
                               : kSleepAfterTwoSeconds),
      mpPluginDocument(document),
      mpPlugin(document->PluginInstance()) {
  // The steps below build on each other: vectors before pointers, in-use flags before sizes, sizes
  // before addresses. During construction the virtual calls run this class's versions, even when a
  // derived device is being built.
  TAudioPlugin& plugin = *mpPlugin;
  mStaticBuffering = plugin.UsesStaticBuffers() || plugin.IsBridged();
  SetAutoSuspend(document->AutoSuspendSetting());
  GrowVectors();
  UpdateBusBuffers();
  ResizeBusBuffers();
  RebuildChannelPointers();
  SetBypassDelays();
  const bool inactive = !IsEffectivelyActive();
  // Any reported state other than the wanted 0 or 1 leads to a call; a plug-in already in the
  // right state is left alone.
  if (plugin.BypassedState() != (inactive ? 1 : 0)) {
    plugin.SetBypassed(inactive);
  }
  plugin.LatencyChangedObservable().AddDidChangeNotifier<&TAudioPluginDspDevice::FollowPluginLatency>(this);
  plugin.BusLayoutChangedObservable().AddDidChangeNotifier<&TAudioPluginDspDevice::RebuildBusBuffers>(this);
  document->mActiveProgram.AddNotifier(this, &TAudioPluginDspDevice::OnActiveProgramChanged);
  // Registered last, when the buffers and tables the document's commands work on exist.
  document->SetPlayerDevice(this);
}

TAudioPluginDspDevice::~TAudioPluginDspDevice() {
  mpPlugin->LatencyChangedObservable().RemoveDidChangeNotifier<&TAudioPluginDspDevice::FollowPluginLatency>(
      this);
  mpPlugin->BusLayoutChangedObservable().RemoveDidChangeNotifier<&TAudioPluginDspDevice::RebuildBusBuffers>(
      this);
  mpPluginDocument->mActiveProgram.RemoveNotifier(this, &TAudioPluginDspDevice::OnActiveProgramChanged);
  // Another device may have registered with the document since; its entry must survive this
  // destructor.
  if (mpPluginDocument->PlayerDevice() == this) {
    mpPluginDocument->SetPlayerDevice(nullptr);
  }
}

// ---- notifications

void TAudioPluginDspDevice::SetBypassDelays() {
  const int latency = mpPlugin->Latency();
  if (latency > 0) {
    mBypassDelayLeft.SetDelay(latency + 1, true);
    mBypassDelayRight.SetDelay(latency + 1, true);
  } else {
    mBypassDelayLeft.Release();
    mBypassDelayRight.Release();
  }
}

void TAudioPluginDspDevice::FollowPluginLatency() {
  // The delay lines follow first, so listeners of the notification meet a device whose bypass path
  // already fits the new latency.
  SetBypassDelays();
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TAudioPluginDspDevice::RebuildBusBuffers() {
  // Same order as in the constructor: the flags decide which buffers get storage, and the storage
  // decides the addresses.
  UpdateBusBuffers();
  ResizeBusBuffers();
  RebuildChannelPointers();
}

void TAudioPluginDspDevice::OnActiveProgramChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && IsActive()) {
    WakeUp();
  }
}

// ---- buffers and pointers

void TAudioPluginDspDevice::GrowVectors() {
  // The floor of 1 gives both vectors real storage even when both block sizes are 0. They only
  // grow, and growing can move them, so RebuildChannelPointers has to follow.
  const std::size_t size =
      static_cast<std::size_t>(std::max({MaxBlockSize(), mpPlugin->StaticBlockSize(), 1}));
  if (mZeroVector.size() < size) {
    mZeroVector.assign(size, 0.0f);
  }
  if (mDiscardVector.size() < size) {
    mDiscardVector.assign(size, 0.0f);
  }
}

void TAudioPluginDspDevice::UpdateBusBuffers() {
  const TAudioPlugin& plugin = *mpPlugin;
  int mainChannels = 0;
  int sideChannels = 0;
  // Every bus that is not a main bus counts towards the side chain. A stereo main bus with a mono
  // auxiliary bus gives mainChannels 2 and sideChannels 1.
  for (int bus = 0; bus < plugin.InputBusCount(); ++bus) {
    const int channels = std::max(0, plugin.InputBusChannelCount(bus));
    (plugin.InputBusType(bus) == TAudioPlugin::kMainBus ? mainChannels : sideChannels) += channels;
  }
  const int outputChannels = plugin.OutputChannelCount();
  // A buffer going out of use loses its storage here; one coming into use has none until
  // ResizeBusBuffers runs.
  const auto use = [](TPluginBusBuffer& buffer, bool inUse) {
    buffer.mInUse = inUse;
    if (!inUse) {
      buffer.Release();
    }
  };
  use(mMainInput, mainChannels > 0);
  use(mSideChainBuffer, sideChannels > 0);
  use(mMainOutput, outputChannels > 0);
}

void TAudioPluginDspDevice::ResizeBusBuffers() {
  const int frames = mStaticBuffering ? mpPlugin->StaticBlockSize() : MaxBlockSize();
  for (TPluginBusBuffer* buffer : {&mMainInput, &mSideChainBuffer, &mMainOutput}) {
    if (buffer->mInUse) {
      buffer->mBuffer.SetNumFrames(frames);
      buffer->Clear();
    }
  }
  // The rings exist only for a static plug-in that has outputs. Without them Process and
  // ProcessBypassed skip the ring, and a static device's Process leaves the signal as it came.
  if (mMainOutput.mInUse && mStaticBuffering) {
    for (TPluginBusBuffer* ring : {&mStaticMain, &mStaticSideChain}) {
      ring->mBuffer.SetNumFrames(mpPlugin->StaticBlockSize());
      ring->Clear();
    }
  } else {
    mStaticMain.Release();
    mStaticSideChain.Release();
  }
}

void TAudioPluginDspDevice::RebuildChannelPointers() {
  const TAudioPlugin& plugin = *mpPlugin;
  float* const zero = mZeroVector.data();
  float* const discard = mDiscardVector.data();
  mInputPointers.clear();
  // Pointers are listed bus after bus. A stereo main bus followed by a mono auxiliary bus gives
  // main left, main right, side-chain left; a third channel of a bus reads zeros. Several buses of
  // one type share the same buffer.
  for (int bus = 0; bus < plugin.InputBusCount(); ++bus) {
    const int channels = std::max(0, plugin.InputBusChannelCount(bus));
    const TPluginBusBuffer& source = plugin.InputBusType(bus) == TAudioPlugin::kMainBus ? mMainInput : mSideChainBuffer;
    for (int channel = 0; channel < channels; ++channel) {
      float* pointer = zero;
      if (source.mInUse && channel == 0) {
        pointer = source.mBuffer.Left();
      } else if (source.mInUse && channel == 1) {
        pointer = source.mBuffer.Right();
      }
      mInputPointers.push_back(pointer);
    }
  }
  // All channels start on the discard vector, then the first two are redirected to the main
  // output. Unheard channels share that one vector, as nobody reads it back.
  mOutputPointers.assign(static_cast<std::size_t>(plugin.OutputChannelCount()), discard);
  if (mMainOutput.mInUse) {
    if (!mOutputPointers.empty()) {
      mOutputPointers[0] = mMainOutput.mBuffer.Left();
    }
    if (mOutputPointers.size() >= 2) {
      mOutputPointers[1] = mMainOutput.mBuffer.Right();
    }
  }
  // Gives the working tables their length now, so that the copies in ProcessPluginBlock fit
  // without allocating.
  mInputWorking = mInputPointers;
  mOutputWorking = mOutputPointers;
}

// ---- block hooks and queries

void TAudioPluginDspDevice::BeginBlock() { mCallOffset = 0; }

// -1 marks the time outside a host block; the processing calls read it as offset 0.
void TAudioPluginDspDevice::EndBlock() { mCallOffset = -1; }

bool TAudioPluginDspDevice::HasSideChainInput() const {
  return mpPlugin && !mpPlugin->IsSynth() && mpPlugin->FindInputBusOfType(TAudioPlugin::kAuxiliaryBus) >= 0;
}

int TAudioPluginDspDevice::LatencyInSamples() const {
  // A plug-in latency of 64 with static blocks of 512 reports 64 + 511 = 575.
  return mpPlugin->Latency() + (mStaticBuffering ? mpPlugin->StaticBlockSize() - 1 : 0);
}

bool TAudioPluginDspDevice::SupportsMultiProcessing() const { return mpPlugin->SupportsMultiProcessing(); }

// A device that never suspends by itself, or sleeps at once, has no use for the measurement and is
// spared its cost.
bool TAudioPluginDspDevice::Measures() const { return AutoSuspend() && SleepMode() == kSleepAfterTwoSeconds; }

bool TAudioPluginDspDevice::IsAudible(const float* left, const float* right, int frames, float scale) {
  if (frames <= 0) {
    return false;
  }
  float meanLeft = 0.0f;
  float meanRight = 0.0f;
  MeanValueStereo(left, right, frames, &meanLeft, &meanRight);
  // The scale brings plug-in samples to the engine's range: with 32767, a mean of 0.0001 becomes
  // about 3.28 and is audible, 0.00005 becomes about 1.64 and is not.
  meanLeft *= scale;
  meanRight *= scale;
  return meanLeft > kAudibleMean || meanLeft < -kAudibleMean || meanRight > kAudibleMean ||
         meanRight < -kAudibleMean;
}

void TAudioPluginDspDevice::SanitizeBus(float* left, float* right, int frames, bool mono) {
  if (mono) {
    // Only the left channel is checked, because a mono plug-in's right buffer is not among its
    // output pointers and is overwritten by the copy.
    if (!PluginBusAllFinite(left, frames)) {
      PluginZeroFloats(left, frames);
    }
    std::memcpy(right, left, sizeof(float) * static_cast<std::size_t>(std::max(0, frames)));
    return;
  }
  // One bad sample in either channel silences both, which keeps NaN and infinity out of the
  // devices further down the chain.
  if (!PluginBusAllFinite(left, frames) || !PluginBusAllFinite(right, frames)) {
    PluginZeroFloats(left, frames);
    PluginZeroFloats(right, frames);
  }
}

void TAudioPluginDspDevice::FillTimeInfo() {
  TPlayerSongEngine* engine = Engine();
  if (!engine) {
    return;
  }
  // Copied afresh for each plug-in block, so the advances below never add up from block to block.
  // Without an engine the previous record stays.
  mTimeInfo = engine->mTimeInfo;
  if (engine->mOfflineProcessing) {
    if (mPluginBlockStart != 0) {
      engine->AdvanceTimeInfo(mTimeInfo, mPluginBlockStart);
    }
    return;
  }
  if (mTimeInfo.Has(THostTimeInfo::kPlayingValid) && mTimeInfo.mPlaying) {
    // A block starting at 128 with a latency offset of 100 is moved on by 28; the result may also
    // be negative. While stopped, the engine's position is passed on unmoved.
    const int advance = mPluginBlockStart - LatencyOffset();
    if (advance != 0) {
      engine->AdvanceTimeInfo(mTimeInfo, advance);
    }
  }
}

// ---- processing an effect

void TAudioPluginDspDevice::FeedBus(TPluginBusBuffer& bus, int channels, const float* left, const float* right,
                                    int frames) {
  // Any count other than 1 fills both channels; channels past the second have no place in the
  // buffer.
  if (channels == 1) {
    MixToMonoBuffer(left, right, bus.mBuffer.Left(), frames, kToPluginScale);
  } else {
    CopyStereoBuffersWithGain(left, right, bus.mBuffer.Left(), bus.mBuffer.Right(), frames, kToPluginScale);
  }
}

void TAudioPluginDspDevice::ProcessPluginBlock(float* left, float* right, const float* sideLeft,
                                               const float* sideRight, int frames, bool measure,
                                               bool sideChainUse) {
  TAudioPlugin& plugin = *mpPlugin;
  const int mainBus = plugin.FindInputBusOfType(TAudioPlugin::kMainBus);
  const int mainInputChannels = mainBus >= 0 ? plugin.InputBusChannelCount(mainBus) : 0;
  const int outputChannels = plugin.OutputChannelCount();
  // Unused channels point into the zero and discard vectors, so a block must not be longer than
  // these.
  frames = std::min(frames, std::max(0, static_cast<int>(mZeroVector.size())));

  if (mMainInput.mInUse && frames <= PluginBusFrames(mMainInput.mBuffer)) {
    FeedBus(mMainInput, mainInputChannels, left, right, frames);
  }
  if (mSideChainBuffer.mInUse && frames <= PluginBusFrames(mSideChainBuffer.mBuffer)) {
    const int sideBus = plugin.FindInputBusOfType(TAudioPlugin::kAuxiliaryBus);
    const int sideChannels = sideBus >= 0 ? plugin.InputBusChannelCount(sideBus) : 0;
    if (sideChainUse) {
      // The bus is switched only when the use changes, not on every block; mSideChainBusOn
      // remembers the last switch.
      if (!mSideChainBusOn && sideBus >= 0) {
        plugin.SetInputBusActive(sideBus, true);
        mSideChainBusOn = true;
      }
      FeedBus(mSideChainBuffer, sideChannels, sideLeft, sideRight, frames);
    } else {
      if (mSideChainBusOn && sideBus >= 0) {
        plugin.SetInputBusActive(sideBus, false);
        mSideChainBusOn = false;
      }
      // The pointer table still leads here when no sender is seen, so without zeroing the plug-in
      // would go on reading the last sender's samples.
      PluginZeroFloats(mSideChainBuffer.mBuffer.Left(), frames);
      if (sideChannels != 1) {
        PluginZeroFloats(mSideChainBuffer.mBuffer.Right(), frames);
      }
    }
  }

  // The plug-in gets copies of the tables, so whatever it does to the arrays, the next block
  // starts from the intact ones.
  std::copy(mInputPointers.begin(), mInputPointers.end(), mInputWorking.begin());
  std::copy(mOutputPointers.begin(), mOutputPointers.end(), mOutputWorking.begin());
  const bool mono = outputChannels == 1;
  const bool outputUsable = mMainOutput.mInUse && frames <= PluginBusFrames(mMainOutput.mBuffer);
  // A plug-in that does not replace its outputs would otherwise mix into what the previous block
  // left there.
  if (outputUsable && !plugin.ReplacesOutputs()) {
    PluginZeroFloats(mMainOutput.mBuffer.Left(), frames);
    if (!mono) {
      PluginZeroFloats(mMainOutput.mBuffer.Right(), frames);
    }
  }

  FillTimeInfo();
  plugin.ProcessBlock(mInputWorking.data(), mOutputWorking.data(), &mTimeInfo, frames);
  // Moved on after the call, so that a second static block within the same Process call gets its
  // own, later start time.
  mPluginBlockStart += frames;

  if (outputUsable) {
    float* outLeft = mMainOutput.mBuffer.Left();
    float* outRight = mMainOutput.mBuffer.Right();
    // Sanitizing comes first: a NaN would otherwise reach both the audibility test and the chain.
    SanitizeBus(outLeft, outRight, frames, mono);
    if (measure && IsAudible(outLeft, outRight, frames, kFromPluginScale)) {
      CountAudible();
    }
    CopyStereoBuffersWithGain(outLeft, outRight, left, right, frames, kFromPluginScale);
  }
}

void TAudioPluginDspDevice::Process(float* left, float* right, int frames) {
  const bool measure = Measures();
  const bool seen = SideChainInputSeen();
  const float* sideLeft = mZeroVector.data();
  const float* sideRight = mZeroVector.data();
  if (seen) {
    // Calls split within a host block must read the sender's frames from the matching place, not
    // from its start.
    const int position = mBaseOffset + std::max(0, mCallOffset);
    if (!ReceivedSideChainFrames(position, frames, sideLeft, sideRight)) {
      // The sender delivered nothing for these frames. The bus is still treated as used and hears
      // silence, so it isn't switched off and on for a gap.
      if (const TStereoBuffer* silent = SharedSilentBuffer(); silent && silent->NumFrames() >= frames) {
        sideLeft = silent->Left();
        sideRight = silent->Right();
      }
    }
  }
  const int callOffset = std::max(0, mCallOffset);
  if (!mStaticBuffering) {
    mFillCount = 0;
    mPluginBlockStart = mBaseOffset + callOffset;
    ProcessPluginBlock(left, right, sideLeft, sideRight, frames, measure, seen);
  } else if (mStaticMain.mBuffer.NumFrames() > 0) {
    const int blockSize = mpPlugin->StaticBlockSize();
    // The plug-in's block began with the frames already waiting in the ring. With blocks of 64, a
    // call of 200 frames at offset 0 runs blocks at 0, 64 and 128 and leaves 8 waiting; the next
    // call at offset 200 starts from 192. At the start of a host block the value can be negative.
    mPluginBlockStart = mBaseOffset + callOffset - mFillCount;
    float* ringLeft = mStaticMain.mBuffer.Left();
    float* ringRight = mStaticMain.mBuffer.Right();
    float* sideRingLeft = mStaticSideChain.mBuffer.Left();
    float* sideRingRight = mStaticSideChain.mBuffer.Right();
    float sumLeft = 0.0f;
    float sumRight = 0.0f;
    for (int frame = 0; frame < frames; ++frame) {
      ringLeft[mFillCount] = left[frame];
      ringRight[mFillCount] = right[frame];
      if (seen) {
        sideRingLeft[mFillCount] = sideLeft[frame];
        sideRingRight[mFillCount] = sideRight[frame];
      }
      // The slot is written before the next one is read, which delays by the block size - 1. With
      // blocks of 4, frames 0 to 2 return slots 1 to 3 from the previous block; frame 3 fills the
      // ring, the plug-in processes it in place, and slot 0 returns the processed sample 0.
      if (++mFillCount >= blockSize) {
        // Not measured here: the sums below judge the frames that leave the ring in this call, not
        // those just processed.
        ProcessPluginBlock(ringLeft, ringRight, seen ? sideRingLeft : mZeroVector.data(),
                           seen ? sideRingRight : mZeroVector.data(), blockSize, false, seen);
        mFillCount = 0;
      }
      left[frame] = ringLeft[mFillCount];
      right[frame] = ringRight[mFillCount];
      sumLeft += left[frame];
      sumRight += right[frame];
    }
    if (measure && (sumLeft > kAudibleMean || sumLeft < -kAudibleMean || sumRight > kAudibleMean ||
                    sumRight < -kAudibleMean)) {
      CountAudible();
    }
  }
  // The next call of a split host block continues where this one ended.
  mCallOffset = callOffset + frames;
}

void TAudioPluginDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  // The ring turns as in Process, only without the plug-in, and keeps using the same fill count.
  // The signal so stays delayed by the block size - 1 across a switch.
  if (mStaticBuffering && mStaticMain.mBuffer.NumFrames() > 0) {
    const int blockSize = mpPlugin->StaticBlockSize();
    float* ringLeft = mStaticMain.mBuffer.Left();
    float* ringRight = mStaticMain.mBuffer.Right();
    for (int frame = 0; frame < frames; ++frame) {
      ringLeft[mFillCount] = left[frame];
      ringRight[mFillCount] = right[frame];
      mFillCount = (mFillCount + 1) % blockSize;
      left[frame] = ringLeft[mFillCount];
      right[frame] = ringRight[mFillCount];
    }
  }
  if (mBypassDelayLeft.Delay() > 0) {
    mBypassDelayLeft.Process(left, left, frames);
    mBypassDelayRight.Process(right, right, frames);
  }
  mCallOffset = std::max(0, mCallOffset) + frames;
}

// ---- sizes, rate and states

void TAudioPluginDspDevice::SetMaxBlockSize(int frames) {
  // The plug-in goes first because the steps after it ask it for its static block size. They read
  // MaxBlockSize() and not the argument, so that has to be up to date by then.
  mpPlugin->ChangeBlockSize(frames);
  GrowVectors();
  ResizeBusBuffers();
  RebuildChannelPointers();
}

// An active plug-in is switched off around the change and on again, keeping whether its
// processing was stopped.
void TAudioPluginDspDevice::SetSampleRate(int rate) { mpPlugin->ChangeSampleRate(rate); }

void TAudioPluginDspDevice::Reset() {
  // The zero vector is refilled as well, since the plug-in holds writable pointers to it. The fill
  // count stays, so the ring keeps its phase.
  std::fill(mZeroVector.begin(), mZeroVector.end(), 0.0f);
  std::fill(mDiscardVector.begin(), mDiscardVector.end(), 0.0f);
  for (TPluginBusBuffer* buffer : {&mMainInput, &mSideChainBuffer, &mMainOutput, &mStaticMain, &mStaticSideChain}) {
    buffer->Clear();
  }
}

void TAudioPluginDspDevice::OnSuspended() {
  if (mpPlugin->ProcessingState() == TAudioPlugin::TProcessingState::kStarted) {
    // The state leaves kStarted before the plug-in stops, and OnResumed sets it only after the
    // start, so kStarted is never shown for a plug-in not yet running.
    mpPlugin->SetProcessingState(TAudioPlugin::TProcessingState::kStopped);
    mpPlugin->StopProcess();
  }
  // The fill count and the rings are reset together; otherwise the device would wake up playing
  // the remains of its last block.
  mFillCount = 0;
  mCallOffset = -1;
  mPluginBlockStart = 0;
  mStaticMain.Clear();
  mStaticSideChain.Clear();
}

void TAudioPluginDspDevice::OnResumed() {
  // A bypassed device is resumed without starting its plug-in.
  if (IsEffectivelyActive() && mpPlugin->ProcessingState() != TAudioPlugin::TProcessingState::kStarted) {
    mpPlugin->StartProcess();
    mpPlugin->SetProcessingState(TAudioPlugin::TProcessingState::kStarted);
  }
}

// Sent without comparing first, unlike in the constructor, as the plug-in may have lost the state.
void TAudioPluginDspDevice::ResendAllOutputs() { mpPlugin->SetBypassed(!IsEffectivelyActive()); }

void TAudioPluginDspDevice::OnPlaybackStarted(double position) {
  // The next static block begins with the first frame after the start.
  mFillCount = 0;
  mPluginBlockStart = 0;
  mpPlugin->UpdateLatency();
}

// ---- the document's commands

void TAudioPluginDspDevice::WakeUpFromDocument() {
  if (IsActive() && !IsAwake()) {
    WakeUp();
  }
}

void TAudioPluginDspDevice::ChangeAutoSuspend(bool autoSuspend) {
  // The plug-in hears only of a real change, while the device's own setting is written every time.
  if (mpPlugin->CanAutoSuspend() != autoSuspend) {
    mpPlugin->SetCanAutoSuspend(autoSuspend);
    mpPlugin->OnAutoSuspendChanged();
  }
  SetAutoSuspend(autoSuspend);
}

void TAudioPluginDspDevice::ChangeStaticProcessing(bool staticProcessing) {
  // Set first, because ResizeBusBuffers picks the buffer length and the rings by it. The listeners
  // come last: with blocks of 256 the reported latency has just changed by 255.
  mStaticBuffering = staticProcessing;
  ResizeBusBuffers();
  RebuildChannelPointers();
  mFillCount = 0;
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TAudioPluginDspDevice::ChangeMultiProcessor(bool multiProcessing) {
  mpPlugin->SetSupportsMultiProcessing(multiProcessing);
  if (TPlayerSongEngine* engine = Engine()) {
    // Whether the plug-in may run beside others affects the mixer's plan, so a new one is
    // requested; without an engine there is none to renew.
    engine->RequestMixerReplan();
  }
}

void TAudioPluginDspDevice::ConnectInputBus(int bus, bool connected) {
  mpPlugin->SetInputBusActive(bus, connected);
  // Only the tables are renewed; the buffers keep their sizes and in-use flags.
  RebuildChannelPointers();
}
