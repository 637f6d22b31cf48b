/*
 * Turns the convolver's settings into a prepared pair of engines and runs audio through them.
 * Notifications store new values and mark the impulse dirty; OnTick later packs those values into
 * a command, and PrepareImpulse does the slow work before InstallEngines swaps the pair in. Both
 * threads reach the engine pointers, guarded by mEngineLock, while the ramps, filters and delay
 * lines belong to the audio role. Colour, pre-delay, dry, wet and stereo changes need no
 * preparation and act directly in ProcessChunk.
 */
#include "devices/delay_reverb/ConvolverDspDevice.h"

#include "base/core/LogEntry.h"
#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadEvent.h"
#include "dsp/CurveLookups.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/fir/ImpulseResponseResampler.h"
#include "dsp/fir/PartitionedConvolver.h"
#include "model/devices/FilterDeviceParameter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr float kConvolverSmoothing = 1.0f / 256.0f;
constexpr int kConvolverMaxPartition = 2048;
// The tail trim stops at this many frames even when all of them are silent; an impulse that is
// already this short is not trimmed.
constexpr int kConvolverUntrimmed = 65;
constexpr float kConvolverSignalSum = 2.5f;
constexpr float kConvolverSumScale = 32767.0f;
constexpr float kConvolverSmallestRatio = 1.0f / 256.0f;
constexpr float kConvolverLargestRatio = 256.0f;
constexpr float kConvolverShutdownMilliseconds = 1000.0f;

std::atomic<bool> gConvolverEventsFail{false};
// Set by the first clamped ratio in the process, so that later preparations do not repeat the log
// entry.
std::atomic<bool> gConvolverRatioLogged{false};
// Raised before a thread starts and lowered just before its mRunning falls, so a thread that
// outlives a timed-out shutdown still counts.
std::atomic<int> gConvolverLiveThreads{0};

// Rounded half away from zero.
int ConvolverRound(float value, int lowest, int highest) {
  const float rounded = std::trunc(value + (value < 0.0f ? -0.5f : 0.5f));
  // The negated comparison also sends NaN to the lowest value. Both bounds are tested before the
  // cast, because converting a float that int cannot hold is undefined.
  if (!(rounded >= static_cast<float>(lowest))) {
    return lowest;
  }
  return rounded >= static_cast<float>(highest) ? highest : static_cast<int>(rounded);
}

// Drops the fraction where ConvolverRound rounds, so 249.5 gives 249; NaN ends at the lowest value
// here too.
int ConvolverTruncate(double value, int lowest, int highest) {
  if (!(value >= lowest)) {
    return lowest;
  }
  return value >= highest ? highest : static_cast<int>(value);
}

// Low-pass and high-pass positions of a colour: low-pass below 0.5, high-pass above.
void ConvolverColorPositions(float color, double& lowPass, double& highPass) {
  // A colour of 0.25 gives positions 0.5 and 0, and 0.75 gives 1 and 0.5. At exactly 0.5 they are
  // 1 and 0, so the two halves meet without a jump.
  lowPass = color < 0.5f ? 2.0 * color : 1.0;
  highPass = color > 0.5f ? 2.0 * (color - 0.5f) : 0.0;
}

void ConvolverSetColor(TRbjBiquad& lowPass, TRbjBiquad& highPass, float color, int rate) {
  double lp = 0.0;
  double hp = 0.0;
  ConvolverColorPositions(color, lp, hp);
  lowPass.SetParameters(0, LookupExponentialCurve(lp) * 22050.0, rate, 1.0, 0.0);
  highPass.SetParameters(1, LookupExponentialCurve(hp) * 22050.0, rate, 1.0, 0.0);
}

// False once the next step is too small to change the float. Callers then use the target itself,
// which closes the remaining gap.
bool ConvolverStepMoves(const TRampable<float>& ramp, float factor) {
  return ramp.NextValueWithFactor(factor) != ramp.mCurrent;
}

}  // namespace

// ---- the background thread

class TConvolverDspDevice::TProcessingThread : public TReferenceCountable {
public:
  TProcessingThread();
  ~TProcessingThread() override;

  bool HasThread() const { return mThreadId != 0; }
  // Queues the job and wakes the thread.
  void Post(TCommand* command);

private:
  // What the thread and its owner share; the thread keeps it alive past a timed-out shutdown.
  struct TShared {
    // Null when the event could not be created. No thread is started then, so Post may be called
    // only when HasThread is true.
    std::unique_ptr<TThreadEvent> mWakeUp;
    TPendingCommandList mCommands;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mKeepRunning{true};
  };
  static uint32_t Run(void* argument);

  std::shared_ptr<TShared> mpShared;
  uint32_t mThreadId = 0;
};

TConvolverDspDevice::TProcessingThread::TProcessingThread() : mpShared(std::make_shared<TShared>()) {
  if (!gConvolverEventsFail.load()) {
    mpShared->mWakeUp = TThreadEvent::TryCreate();
  }
  if (!mpShared->mWakeUp) {
    // A plug-in must not end its host: the jobs run on the audio thread instead.
    WriteLogEntry(TString(u"System"), TString(u"FATAL error while creating a thread event. Terminating...."));
    return;
  }
  // Set before the start: if it came afterwards, it could overwrite the false of a thread that had
  // already ended, and the destructor would wait for its full timeout.
  mpShared->mRunning.store(true);
  gConvolverLiveThreads.fetch_add(1);
  // The thread gets its own heap-allocated reference, which Run copies and deletes. When the start
  // fails Run never executes, so the failure branch below has to delete it.
  auto* argument = new std::shared_ptr<TShared>(mpShared);
  mThreadId = StartThread(&TProcessingThread::Run, argument, kThreadRoleNone, kThreadPriorityAboveNormal,
                          TString(u"Convolver Prelo"));
  if (mThreadId == 0) {
    delete argument;
    mpShared->mRunning.store(false);
    gConvolverLiveThreads.fetch_sub(1);
    WriteLogEntry(TString(u"Convolver"), TString(u"FAILED to create a background thread for a convolver DSP"));
  }
}

TConvolverDspDevice::TProcessingThread::~TProcessingThread() {
  if (mThreadId == 0) {
    return;
  }
  mpShared->mKeepRunning.store(false);
  const TStopwatch stopwatch;
  // Signals again every 5 ms until the loop has ended, since a thread in the middle of a job sees
  // the flag only afterwards. After a second the wait is given up, and the thread's own reference
  // keeps the shared state valid.
  while (mpShared->mRunning.load()) {
    if (stopwatch.ElapsedMilliseconds() > kConvolverShutdownMilliseconds) {
      WriteLogEntry(TString(u"Convolver"),
                    TString(u"Timeout while waiting for the Convolver background thread to shut down!!"));
      break;
    }
    mpShared->mWakeUp->Signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TConvolverDspDevice::TProcessingThread::Post(TCommand* command) {
  // Pushed before the signal, so that the woken thread finds the command in the list.
  mpShared->mCommands.Push(command);
  mpShared->mWakeUp->Signal();
}

uint32_t TConvolverDspDevice::TProcessingThread::Run(void* argument) {
  const std::shared_ptr<TShared> shared = *static_cast<std::shared_ptr<TShared>*>(argument);
  delete static_cast<std::shared_ptr<TShared>*>(argument);
  while (shared->mKeepRunning.load()) {
    try {
      shared->mCommands.RunAll();
    } catch (...) {
      // A failed job has ended (its release lowers the pending count); the others run on.
    }
    // Checked again because a command or the stop flag may have arrived while the jobs ran;
    // waiting without this look could leave it unseen until the next signal.
    if (shared->mKeepRunning.load() && shared->mCommands.IsEmpty()) {
      shared->mWakeUp->Wait(-1);
    }
  }
  // Jobs still queued end unrun.
  shared->mCommands.ReleaseAll();
  gConvolverLiveThreads.fetch_sub(1);
  // The last write to the shared state: once it is visible, the owner's destructor stops waiting.
  shared->mRunning.store(false);
  return 0;
}

// ---- one preparation job

class TConvolverDspDevice::TUpdateImpulseDataCommand : public TCommand {
public:
  TUpdateImpulseDataCommand(TConvolverDspDevice* device, TPtr<TConvolverDevice::TImpulseBuffer> buffer, float start,
                            float length, float gain, float invertedResample, int sampleRate)
      : mpDevice(device),
        mpBuffer(std::move(buffer)),
        mStart(start),
        mLength(length),
        mGain(gain),
        mInvertedResample(invertedResample),
        mSampleRate(sampleRate) {}
  // However the job ends (run, skipped, failed or dropped), it is no longer pending.
  ~TUpdateImpulseDataCommand() override {
    // Runs before the members are released, so mpDevice is still valid here. It balances the
    // increment that OnTick makes before it builds the job.
    static_cast<TConvolverDevice*>(mpDevice->Document())->PendingUpdates().fetch_sub(1);
  }
  void Execute() override {
    // A job whose device has left its chain, or that has no buffer, does no work and leaves the
    // installed engines as they are.
    if (mpDevice->mHeldByChain.load(std::memory_order_acquire) && mpBuffer) {
      mpDevice->PrepareImpulse(*mpBuffer, mStart, mLength, mGain, mInvertedResample, mSampleRate);
    }
  }

private:
  // Owning references: the device and the buffer stay alive until the job ends, even if the device
  // switches to another impulse meanwhile.
  TPtr<TConvolverDspDevice> mpDevice;
  TPtr<TConvolverDevice::TImpulseBuffer> mpBuffer;
  float mStart;
  float mLength;
  float mGain;
  float mInvertedResample;
  int mSampleRate;
};

// ---- the device

void TConvolverDspDevice::SetEventCreationFailsForTesting(bool fails) { gConvolverEventsFail.store(fails); }

int TConvolverDspDevice::LiveBackgroundThreads() { return gConvolverLiveThreads.load(); }

TConvolverDspDevice::TConvolverDspDevice(TConvolverDevice* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpConvolver(document) {
  for (TRampable<float>* ramp : {&mColor, &mDryGain, &mWetGain}) {
    ramp->mCoefficient = kConvolverSmoothing;
    RegisterRampable(ramp, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  for (TFilterDeviceParameter* parameter :
       {&document->Gain(), &document->Start(), &document->Length(), &document->Resample(), &document->Color(),
        &document->PreDelay(), &document->Dry(), &document->Wet()}) {
    AddParameterNotifier<&TConvolverDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  AddParameterNotifier<&TConvolverDspDevice::OnParameterChanged>(document->mStereo);
  document->ImpulseBufferChangedObservable().AddNotifier(this, &TConvolverDspDevice::OnImpulseBufferChanged);
  // Comes after the notifiers because their attach calls only store the pre-delay; the line length
  // and the delay in samples are worked out here.
  SetSampleRate(SampleRate());
  mWetBuffer.SetNumFrames(MaxBlockSize());
  mpThread = new TProcessingThread();
  MarkImpulseDirty();
}

// The observer part detaches the notifiers; the thread stops before the engines go.
TConvolverDspDevice::~TConvolverDspDevice() { mpThread = nullptr; }

bool TConvolverDspDevice::HasBackgroundThread() const { return mpThread && mpThread->HasThread(); }

bool TConvolverDspDevice::HasEngines() const { return mPreparedLength.load(std::memory_order_acquire) > 0; }

void TConvolverDspDevice::MarkImpulseDirty() {
  mImpulseDirty = true;
  mChangeStopwatch.Restart();
}

void TConvolverDspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  TConvolverDevice& document = *mpConvolver;
  // Senders are told apart by address: the observable that reports is the audio value inside the
  // parameter.
  const auto is = [sender](TFilterDeviceParameter& parameter) { return sender == &parameter.AudioValue(); };
  const auto value = [](TFilterDeviceParameter& parameter) { return parameter.AudioValue().Value(); };
  const bool changed = !attached;
  if (is(document.Gain())) {
    mGain = value(document.Gain());
  } else if (is(document.Start())) {
    mStart = value(document.Start());
  } else if (is(document.Length())) {
    mLength = value(document.Length());
  } else if (is(document.Resample())) {
    mInvertedResample = 1.0f - value(document.Resample());
  } else if (is(document.Color())) {
    mColor.SetTarget(value(document.Color()));
    // Colour, pre-delay, dry, wet and stereo return early, since the engines do not depend on
    // them. Only gain, start, length and resample reach the dirty mark at the end.
    return;
  } else if (is(document.PreDelay())) {
    mPreDelay = value(document.PreDelay());
    if (changed) {
      UpdatePreDelaySamples();
    }
    return;
  } else if (is(document.Dry())) {
    mDryGain.SetTarget(value(document.Dry()));
    return;
  } else if (is(document.Wet())) {
    mWetGain.SetTarget(value(document.Wet()));
    return;
  } else if (sender == &document.mStereo) {
    mStereo = document.mStereo.Value();
    return;
  } else {
    return;
  }
  // The attach call only copies the value; the constructor marks the impulse dirty once for all of
  // them.
  if (changed) {
    MarkImpulseDirty();
  }
}

void TConvolverDspDevice::OnImpulseBufferChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierAttached) {
    mpImpulseBuffer = mpConvolver->CurrentImpulseBuffer();
  } else if (code == TObservable::kDidChange) {
    mpImpulseBuffer = static_cast<TConvolverDevice::TImpulseBufferChangedObservable*>(sender)->Buffer();
    MarkImpulseDirty();
  }
}

void TConvolverDspDevice::SetSampleRate(int rate) {
  // Room for 500 ms plus one sample: 22051 at 44100 Hz.
  mLineLength = ConvolverRound(static_cast<float>(rate) / 1000.0f * 500.0f, 0, 1 << 28) + 1;
  mLeftLine.SetMaxDelay(mLineLength);
  mRightLine.SetMaxDelay(mLineLength);
  UpdatePreDelaySamples();
  MarkImpulseDirty();
}

void TConvolverDspDevice::UpdatePreDelaySamples() {
  // The delay stays between one sample and one less than the line length. At 48000 Hz, 10 ms gives
  // 480 samples, and 0 ms still gives 1.
  const int highest = std::max(1, mLineLength - 1);
  mPreDelaySamples = ConvolverRound(static_cast<float>(SampleRate()) * mPreDelay / 1000.0f, 1, highest);
}

void TConvolverDspDevice::SetMaxBlockSize(int frames) { mWetBuffer.SetNumFrames(frames); }

void TConvolverDspDevice::Reset() {
  mLeftLine.Clear();
  mRightLine.Clear();
  mLowPass.Reset();
  mHighPass.Reset();
  // Waits for the lock, unlike ProcessChunk. The wait is short because InstallEngines holds it
  // only for the swap and two counters.
  const std::lock_guard<std::mutex> lock(mEngineLock);
  for (TPartitionedConvolver* engine : {mpLeftEngine.get(), mpRightEngine.get()}) {
    if (engine) {
      engine->Reset();
    }
  }
}

void TConvolverDspDevice::OnTick() {
  // Each change restarts the stopwatch, so a series of changes ends in one job: with changes at 0,
  // 100 and 150 ms, the first tick after 350 ms posts it.
  if (!mImpulseDirty || !(mChangeStopwatch.ElapsedMilliseconds() > kPreparationDelayMilliseconds)) {
    return;
  }
  mImpulseDirty = false;
  // Raised before the job exists, because the job's destructor lowers it and may run on the other
  // thread soon after Post.
  mpConvolver->PendingUpdates().fetch_add(1);
  const TPtr<TUpdateImpulseDataCommand> job(new TUpdateImpulseDataCommand(
      this, mpImpulseBuffer, mStart, mLength, mGain, mInvertedResample, SampleRate()));
  // A job that was never built has no destructor to lower the count, so it is taken back by hand.
  if (!job) {
    // No pool block: nothing was posted.
    mpConvolver->PendingUpdates().fetch_sub(1);
    return;
  }
  if (HasBackgroundThread()) {
    mpThread->Post(job.Get());
  } else {
    job->Execute();
  }
}

// ---- preparation

float TConvolverDspDevice::ResampleRatio(int sampleRate, int impulseRate, float invertedResample) {
  // The exponent is chosen so that an inverted resample of 0.5 gives q = 1/3 and a factor of 0.5 +
  // 1.5/3 = 1, the plain rate conversion. The ends 0 and 1 give 0.5 and 2.
  const double e = std::log(0.5) / std::log(1.0 / 3.0);
  const double q = invertedResample > 0.0f ? std::exp(std::log(static_cast<double>(invertedResample)) / e)
                                           : static_cast<double>(invertedResample);
  const float ratio = static_cast<float>(static_cast<double>(sampleRate) / impulseRate * (0.5 + 1.5 * q));
  if (ratio > 0.0f && (ratio < kConvolverSmallestRatio || ratio > kConvolverLargestRatio)) {
    if (!gConvolverRatioLogged.exchange(true)) {
      WriteLogEntry(TString(u"Convolver"),
                    TString(u"The impulse's resampling ratio lies beyond the resampler's limits and was clamped."));
    }
    return std::clamp(ratio, kConvolverSmallestRatio, kConvolverLargestRatio);
  }
  return ratio;
}

int TConvolverDspDevice::StartOffset(int count, float start) {
  // Start reaches just under half of the impulse at most: 1000 frames at 0.5 give 499 x 0.5 =
  // 249.5, so 249. With a single frame the half is -1, and the lower bound keeps the offset at 0.
  const double half = static_cast<double>(count / 2 - 1);
  return ConvolverTruncate(half * start, 0, std::max(0, count - 1));
}

int TConvolverDspDevice::KeptFrames(int count, int offset, float length) {
  // Length is a share of what Start leaves: 1000 frames from offset 249 leave 751, and 0.5 keeps
  // 375. A length of 0 keeps none.
  const int remaining = count - offset;
  return std::min(remaining, ConvolverTruncate(static_cast<float>(remaining) * length, 0, remaining));
}

void TConvolverDspDevice::InstallEngines(std::unique_ptr<TPartitionedConvolver> left,
                                         std::unique_ptr<TPartitionedConvolver> right, int length) {
  const std::lock_guard<std::mutex> lock(mEngineLock);
  mpLeftEngine.swap(left);
  mpRightEngine.swap(right);
  // Zero unless both engines exist, which is what HasEngines tests. The preparation count follows
  // it, so a reader that sees the new count sees this length or a later one.
  mPreparedLength.store(mpLeftEngine && mpRightEngine ? length : 0, std::memory_order_release);
  mPreparations.fetch_add(1, std::memory_order_acq_rel);
  // The old engines go when the locals do, after the lock.
}

void TConvolverDspDevice::PrepareImpulse(const TConvolverDevice::TImpulseBuffer& buffer, float start, float length,
                                         float gain, float invertedResample, int sampleRate) {
  const int count = buffer.FrameCount();
  // The rates are checked before ResampleRatio and the gain divide by them. Installing no engines
  // makes the wet signal silent and still counts as a preparation.
  if (count == 0 || buffer.SampleRate() <= 0 || sampleRate <= 0) {
    InstallEngines(nullptr, nullptr, 0);
    return;
  }
  const int offset = StartOffset(count, start);
  int n = KeptFrames(count, offset, length);
  const float* left = buffer.Left().data() + offset;
  const float* right = buffer.ChannelCount() > 1 ? buffer.Right().data() + offset : nullptr;
  const float ratio = ResampleRatio(sampleRate, buffer.SampleRate(), invertedResample);
  // Declared outside the block because left and right may point into their output until both
  // engines are loaded.
  std::unique_ptr<TImpulseResponseResampler> leftResampled;
  std::unique_ptr<TImpulseResponseResampler> rightResampled;
  if (ratio > 0.0f && n > 1) {
    leftResampled = std::make_unique<TImpulseResponseResampler>(ratio);
    leftResampled->Resample(left, n);
    left = leftResampled->Output().data();
    int resampled = static_cast<int>(leftResampled->Output().size());
    if (right) {
      rightResampled = std::make_unique<TImpulseResponseResampler>(ratio);
      rightResampled->Resample(right, n);
      right = rightResampled->Output().data();
      // Both channels are read up to n below, so the shorter result sets the length.
      resampled = std::min(resampled, static_cast<int>(rightResampled->Output().size()));
    }
    n = resampled;
  }
  // The gain falls as the rate rises, since a resampled impulse then has more samples to sum: a
  // gain of 0.5 becomes 0.25 at 88200 Hz.
  const float g = gain * 44100.0f / static_cast<float>(sampleRate);
  // -96 dB measured after the gain, so a quieter impulse is trimmed further. With g = 0.5 the
  // threshold is about 0.0000317; with a gain of 0 it is 0 and nothing is trimmed.
  const float threshold = g > 0.0f ? std::pow(10.0f, -96.0f / 20.0f) / g : 0.0f;
  // A frame goes only if both channels are below the threshold, which keeps the two engines at
  // equal length.
  while (n - 1 >= kConvolverUntrimmed && std::fabs(left[n - 1]) < threshold &&
         (!right || std::fabs(right[n - 1]) < threshold)) {
    --n;
  }
  if (n <= 0) {
    InstallEngines(nullptr, nullptr, 0);
    return;
  }
  auto leftEngine = std::make_unique<TPartitionedConvolver>();
  auto rightEngine = std::make_unique<TPartitionedConvolver>();
  leftEngine->Load(left, n, kConvolverMaxPartition, 0, g);
  // A mono impulse serves both sides. The engines are built before InstallEngines takes the lock,
  // so the audio thread never waits for this work.
  rightEngine->Load(right ? right : left, n, kConvolverMaxPartition, 1, g);
  InstallEngines(std::move(leftEngine), std::move(rightEngine), n);
}

// ---- processing

void TConvolverDspDevice::Process(float* left, float* right, int frames) {
  const int chunk = mWetBuffer.NumFrames();
  // A chunk of 0 would never advance the loop below; the input then passes unchanged.
  if (chunk <= 0) {
    return;
  }
  // Blocks longer than the wet buffer are split: 1000 frames with a buffer of 512 run as 512 and
  // 488.
  for (int done = 0; done < frames; done += chunk) {
    ProcessChunk(left + done, right + done, std::min(chunk, frames - done));
  }
}

void TConvolverDspDevice::ProcessChunk(float* left, float* right, int frames) {
  float* wetLeft = mWetBuffer.Left();
  float* wetRight = mWetBuffer.Right();
  bool convolved = false;
  // Never blocks the audio thread. The guard adopts the lock already taken, so it is released at
  // the end of this scope, before the filters run.
  if (mEngineLock.try_lock()) {
    const std::lock_guard<std::mutex> lock(mEngineLock, std::adopt_lock);
    if (mpLeftEngine && mpRightEngine) {
      mpLeftEngine->Process(left, wetLeft, frames);
      if (mStereo) {
        mpRightEngine->Process(right, wetRight, frames);
      } else {
        // Without stereo the right engine is not run, and both sides carry the left channel's wet
        // signal.
        std::memcpy(wetRight, wetLeft, sizeof(float) * static_cast<std::size_t>(frames));
      }
      convolved = true;
    }
  }
  if (!convolved) {
    std::fill(wetLeft, wetLeft + frames, 0.0f);
    std::fill(wetRight, wetRight + frames, 0.0f);
  }

  const int rate = SampleRate();
  const float factor = RampRateFactor();
  if (!ConvolverStepMoves(mColor, factor)) {
    ConvolverSetColor(mLowPass, mHighPass, mColor.mTarget, rate);
    mLowPass.ProcessStereo(wetLeft, wetRight, frames);
    mHighPass.ProcessStereo(wetLeft, wetRight, frames);
  } else {
    // While the colour moves, both filters get new coefficients for every frame; each channel
    // index keeps its own filter history.
    for (int i = 0; i < frames; ++i) {
      mColor.AdvanceWithFactor(factor);
      ConvolverSetColor(mLowPass, mHighPass, mColor.mCurrent, rate);
      wetLeft[i] = static_cast<float>(
          mHighPass.ProcessChannelSample(0, static_cast<float>(mLowPass.ProcessChannelSample(0, wetLeft[i]))));
      wetRight[i] = static_cast<float>(
          mHighPass.ProcessChannelSample(1, static_cast<float>(mLowPass.ProcessChannelSample(1, wetRight[i]))));
    }
  }

  mLeftLine.Process(wetLeft, wetLeft, frames, mPreDelaySamples);
  mRightLine.Process(wetRight, wetRight, frames, mPreDelaySamples);

  // Tested separately, so a settled gain uses its exact target while the other still moves.
  const bool dryMoves = ConvolverStepMoves(mDryGain, factor);
  const bool wetMoves = ConvolverStepMoves(mWetGain, factor);
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  if (!dryMoves && !wetMoves) {
    const float dry = mDryGain.mTarget;
    const float wet = mWetGain.mTarget;
    for (int i = 0; i < frames; ++i) {
      left[i] = dry * left[i] + wet * wetLeft[i];
      right[i] = dry * right[i] + wet * wetRight[i];
    }
  } else {
    for (int i = 0; i < frames; ++i) {
      if (dryMoves) {
        mDryGain.AdvanceWithFactor(factor);
      }
      if (wetMoves) {
        mWetGain.AdvanceWithFactor(factor);
      }
      const float dry = dryMoves ? mDryGain.mCurrent : mDryGain.mTarget;
      const float wet = wetMoves ? mWetGain.mCurrent : mWetGain.mTarget;
      left[i] = dry * left[i] + wet * wetLeft[i];
      right[i] = dry * right[i] + wet * wetRight[i];
    }
  }
  // Sums the wet signal before its gain, so a tail counts as ringing even while Wet is 0. After
  // scaling, the limit of 2.5 equals a sum of about 0.000076.
  for (int i = 0; i < frames; ++i) {
    sumLeft += wetLeft[i] * kConvolverSumScale;
    sumRight += wetRight[i] * kConvolverSumScale;
  }
  const auto rings = [](float sum) { return sum > kConvolverSignalSum || sum < -kConvolverSignalSum; };
  if (rings(sumLeft) || rings(sumRight)) {
    SetTailRinging();
  }
}
