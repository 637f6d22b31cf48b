#include "player/voices/PlayerSampleChannel.h"

#include "base/threads/Command.h"
#include "dsp/filters/va/VAMoogLadderFilter.h"
#include "dsp/resampler/Resampler.h"
#include "model/instrument/SampleBuffers.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/modulation/PlayerSampleModulationProcessor.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerTimeStretcher.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

constexpr double kRenderUnitStep = 4294967296.0;

}  // namespace

// -----------------------------------------------------------------------------------------------
// Time stretching

void TPlayerSampleChannel::TakeStretcher() {
  if (mpStretcher) {
    // A new note must not play what the stretcher still holds of the old one, and must sound
    // as on a stretcher just taken: the used one goes back to be cleaned off the audio thread,
    // and the note takes a clean one.
    mpContext->ReturnTimeStretcher(mpStretcher);
  }
  mpStretcher = mpContext->TakeTimeStretcher(EngineRate());
  mStretchPrimed = mStretchDiscarded = mStretchAvailable = 0;
  const bool percussion = mBeatSyncMode == 1;
  RubberBand::RubberBandStretcher& stretcher = mpStretcher->Stretcher();
  stretcher.setDetectorOption(percussion ? kDetectorCompound : kDetectorSoft);
  stretcher.setPhaseOption(kPhaseIndependent);
  stretcher.setTransientsOption(percussion ? kTransientsCrisp : kTransientsSmooth);
  UpdateStretchRatios();
}

void TPlayerSampleChannel::ReturnStretcher() {
  if (mpStretcher) {
    // Straight back under the pool's lock, marked to be cleaned off the audio thread.
    mpContext->ReturnTimeStretcher(mpStretcher);
    mpStretcher = nullptr;
  }
  mStretchPrimed = mStretchDiscarded = mStretchAvailable = 0;
}

void TPlayerSampleChannel::UpdateStretchRatios() {
  const double own = 44100.0 / std::max(EngineRate(), 1) * mRateFactor;
  const double speed = StretchSpeed();
  double pitchScale = std::clamp(static_cast<double>(mReadState.mStep) / kRenderUnitStep / own, 1.0 / 32.0, 32.0);
  // The step's integer rounding alone must not switch the stretcher's pitch shifter on.
  if (std::fabs(pitchScale - 1.0) < 1e-9) {
    pitchScale = 1.0;
  }
  // Their product stays within 1/64 and 64, and the time ratio within 64 too (a pitch scale of
  // 1/32 let it reach 2048, for which the stretcher would allocate a buffer of a gigabyte a
  // channel on the audio thread).
  const double timeRatio =
      std::clamp(own / speed, (1.0 / 64.0) / pitchScale,
                 std::min(64.0 / pitchScale, TPlayerTimeStretcher::kGreatestTimeRatio));
  if (mpStretcher) {
    RubberBand::RubberBandStretcher& stretcher = mpStretcher->Stretcher();
    if (stretcher.getPitchScale() != pitchScale) {
      stretcher.setPitchScale(pitchScale);
    }
    if (stretcher.getTimeRatio() != timeRatio) {
      stretcher.setTimeRatio(timeRatio);
    }
    mpStretcher->StretchedState().mStep = static_cast<uint64_t>(speed * kRenderUnitStep);
  }
}

const TResamplerState* TPlayerSampleChannel::StretchedReadState() const {
  return mpStretcher ? &mpStretcher->StretchedState() : nullptr;
}

int TPlayerSampleChannel::RenderStretched(const TResampler& resampler, float* left, float* right, int frames,
                                          float* stretchLeft, float* stretchRight) {
  UpdateStretchRatios();
  RubberBand::RubberBandStretcher& stretcher = mpStretcher->Stretcher();
  TResamplerState& stretched = mpStretcher->StretchedState();
  // The sample at its own pitch, brought to the engine's rate, without the voice's ramps: they
  // apply to the stretched output below.
  TResamplerState work = mReadState;
  work.mFadeGain.SetImmediately(1.0f);
  work.mReleaseGain.SetImmediately(1.0f);
  work.mLinearGain.SetImmediately(1.0f);
  work.mPanGain.mLeftGain.SetImmediately(1.0f);
  work.mPanGain.mRightGain.SetImmediately(1.0f);
  work.mPanGain.mPanning = 0.5f;
  work.mLinearPanGain.mLeftGain.SetImmediately(1.0f);
  work.mLinearPanGain.mRightGain.SetImmediately(1.0f);
  work.mLinearPanGain.mPanning = 0.5f;
  work.mStep = static_cast<uint64_t>(kRenderUnitStep * (44100.0 / std::max(EngineRate(), 1) * mRateFactor));
  if (!stretched.mEndReached) {
    TResampler::Skip(stretched, frames);
  }
  const int half = static_cast<int>(stretcher.getSamplesRequired() / 2);
  bool inputEnded = mReadState.mEndReached;
  int produced = 0;
  while (produced < frames) {
    if (mStretchAvailable <= 0 && !inputEnded) {
      if (mStretchPrimed < half) {
        // The stretcher's start, once: silence in front of the sample.
        const int pad = std::min(half - mStretchPrimed, kStretchScratchFrames);
        std::fill(stretchLeft, stretchLeft + pad, 0.0f);
        std::fill(stretchRight, stretchRight + pad, 0.0f);
        const float* silence[2] = {stretchLeft, stretchRight};
        stretcher.process(silence, static_cast<std::size_t>(pad), false);
        mStretchPrimed += pad;
      }
      const int required = std::clamp(static_cast<int>(stretcher.getSamplesRequired()), 1, kStretchScratchFrames);
      int limit = required;
      if (mState != kFading && mpSample && (mpSample->mAutoFade || IsSliced())) {
        // The end test reads A: let it see the reading step for this once.
        const uint64_t step = mReadState.mStep;
        mReadState.mStep = work.mStep;
        limit = FramesUntilEnd(required);
        mReadState.mStep = step;
      }
      const int got = limit > 0 ? resampler.Render(work, stretchLeft, stretchRight, limit) : 0;
      inputEnded = work.mEndReached || got < required;
      for (int i = 0; i < got; ++i) {
        stretchLeft[i] *= 1.0f / 32767.0f;
        stretchRight[i] *= 1.0f / 32767.0f;
      }
      const float* input[2] = {stretchLeft, stretchRight};
      stretcher.process(input, static_cast<std::size_t>(got), inputEnded);
      mStretchAvailable = std::max(stretcher.available(), 0);
      mReadState.mPosition = work.mPosition;
      mReadState.mEndReached = inputEnded;
      mReadState.mBackwards = work.mBackwards;
      mReadState.mLoopEntered = work.mLoopEntered;
    }
    // The stretcher's delay is thrown away.
    while (mStretchDiscarded < half && mStretchAvailable > 0) {
      const int take = std::min({half - mStretchDiscarded, mStretchAvailable, kStretchScratchFrames});
      float* scratch[2] = {stretchLeft, stretchRight};
      const auto taken = static_cast<int>(stretcher.retrieve(scratch, static_cast<std::size_t>(take)));
      mStretchDiscarded += std::max(taken, 1);
      mStretchAvailable = std::max(stretcher.available(), 0);
    }
    if (mStretchAvailable > 0) {
      const int take = std::min(frames - produced, mStretchAvailable);
      float* output[2] = {left + produced, right + produced};
      const auto taken = static_cast<int>(stretcher.retrieve(output, static_cast<std::size_t>(take)));
      for (int i = produced; i < produced + taken; ++i) {
        left[i] *= 32767.0f;
        right[i] *= 32767.0f;
      }
      produced += taken;
      mStretchAvailable = std::max(stretcher.available(), 0);
      if (taken <= 0) {
        mStretchAvailable = 0;
      }
      continue;
    }
    if (!inputEnded) {
      continue;
    }
    mStretchAvailable = 0;
    mReadState.mEndReached = true;
    break;
  }
  // The voice's own ramps on the stretched frames, stepped once per frame as the kernels do.
  TResamplerState& a = mReadState;
  const float factor = RampRateFactor();
  for (int i = 0; i < produced; ++i) {
    a.mFadeGain.AdvanceWithFactor(factor);
    a.mReleaseGain.AdvanceWithFactor(factor);
    a.mPanGain.mLeftGain.AdvanceWithFactor(factor);
    a.mPanGain.mRightGain.AdvanceWithFactor(factor);
    a.mLinearGain.Advance();
    a.mLinearPanGain.mLeftGain.Advance();
    a.mLinearPanGain.mRightGain.Advance();
    const float common = a.mFadeGain.mCurrent * a.mReleaseGain.mCurrent * a.mLinearGain.mCurrent;
    left[i] *= common * a.mPanGain.mLeftGain.mCurrent * a.mLinearPanGain.mLeftGain.mCurrent;
    right[i] *= common * a.mPanGain.mRightGain.mCurrent * a.mLinearPanGain.mRightGain.mCurrent;
  }
  return produced;
}


// -----------------------------------------------------------------------------------------------
// Rendering

int TPlayerSampleChannel::AdvanceScheduler(int frames) {
  // The scheduler runs what is due now and ends the step at the next command, the tick that
  // rescheduled itself included: a chunk reaches from one tick to the next.
  const int advanced = mpScheduler->Advance(frames);
  return advanced > 0 ? advanced : frames;
}

int TPlayerSampleChannel::FramesUntilEnd(int frames) const {
  const bool endMode = IsSliced() && mSliceEnd != -1;
  const bool autoFade = mpSample && mpSample->mAutoFade;
  if (!endMode && !autoFade) {
    return frames;
  }
  const TResamplerState& a = mReadState;
  const auto step = static_cast<int64_t>(a.mStep);
  if (step <= 0) {
    return frames;
  }
  const int64_t fade = autoFade ? step * FadeLengths(EngineRate())[1] / static_cast<int64_t>(kRenderUnitStep) : 0;
  const auto position = static_cast<int64_t>(a.mPosition >> 32);
  const int64_t reach = static_cast<int64_t>(frames) * step / static_cast<int64_t>(kRenderUnitStep);
  const bool loops = a.HasLoop();
  int64_t result = frames;
  if (a.mBackwards) {
    if (!loops || position < a.mLoopStart) {
      const int64_t limit = std::min(position, fade + (endMode ? mSliceEnd : 0));
      if (position - reach < limit) {
        result = (position - limit) * static_cast<int64_t>(kRenderUnitStep) / step;
      }
    }
  } else if (!loops || position > static_cast<int64_t>(a.mLoopEnd)) {
    const int64_t end = endMode ? mSliceEnd : static_cast<int64_t>(a.mNumFrames);
    const int64_t limit = std::max(position, end - fade);
    if (position + reach > limit) {
      result = (limit - position) * static_cast<int64_t>(kRenderUnitStep) / step;
    }
  }
  return static_cast<int>(std::clamp<int64_t>(result, 0, frames));
}

TPlayerSampleChannel::TRenderPass TPlayerSampleChannel::BeginRender(int frames, float* voiceLeft,
                                                                    float* voiceRight) {
  TRenderPass pass;
  mModulation.BeginRenderPass();
  pass.mHadPending = !mpScheduler->IsEmpty();
  // The destination is decided by the sample the voice played, even when it stops meanwhile.
  pass.mpSample = mpSample;
  pass.mpPlayer = FindInstrument(mInstrument);
  pass.mRaw = mRaw;
  pass.mRemaining = frames;
  pass.mpVoiceLeft = voiceLeft;
  pass.mpVoiceRight = voiceRight;
  return pass;
}

TVAMoogLadderFilter* TPlayerSampleChannel::RenderChunk(const TResampler& resampler, TRenderPass& pass,
                                                       float* stretchLeft, float* stretchRight, bool mayDefer) {
  const int chunk = AdvanceScheduler(pass.mRemaining);
  pass.mChunk = chunk;
  pass.mGot = 0;
  pass.mStretched = false;
  if (mState == kStopped) {
    pass.mRemaining -= chunk;
    return nullptr;
  }
  float* left = pass.mpVoiceLeft + pass.mProduced;
  float* right = pass.mpVoiceRight + pass.mProduced;
  int got = 0;
  const bool stretched = IsTimeStretched() && mpStretcher && stretchLeft && stretchRight;
  if (stretched) {
    got = RenderStretched(resampler, left, right, chunk, stretchLeft, stretchRight);
  } else if (mState == kFading) {
    got = resampler.Render(mReadState, left, right, chunk);
  } else {
    const int limit = FramesUntilEnd(chunk);
    got = resampler.Render(mReadState, left, right, limit);
    if (limit < chunk) {
      if (mpSample->mAutoFade) {
        // Fades out over the rest instead of stopping hard at the end.
        mReadState.mFadeGain.SetImmediately(1.0f);
        mReadState.mFadeGain.SetTarget(0.0f);
        got += resampler.Render(mReadState, left + got, right + got, chunk - limit);
        SetState(kFading);
      } else {
        mReadState.mEndReached = true;
      }
    }
  }
  pass.mGot = got;
  pass.mStretched = stretched;
  pass.mMono = false;
  if (got > 0 && mModulation.AttachedSet() && mModulation.IsFilterActive()) {
    pass.mMono =
        mReadState.HasIdenticalOutputs() && mModulation.List(TInstrumentTypes::kModulationTargetPanning).Count() == 0;
    if (TVAMoogLadderFilter* ladder = mayDefer ? mModulation.PrepareLadderBlock() : nullptr) {
      return ladder;
    }
    if (pass.mMono) {
      mModulation.FilterMono(left, got);
      std::copy(left, left + got, right);
    } else {
      mModulation.FilterStereo(left, right, got);
    }
  }
  EndChunk(pass);
  return nullptr;
}

void TPlayerSampleChannel::EndLadderChunk(TRenderPass& pass) {
  float* left = pass.mpVoiceLeft + pass.mProduced;
  float* right = pass.mpVoiceRight + pass.mProduced;
  if (pass.mMono) {
    mModulation.FinishMonoLadderBlock(left, pass.mGot);
    std::copy(left, left + pass.mGot, right);
  } else {
    mModulation.FinishStereoLadderBlock(left, right, pass.mGot);
  }
  EndChunk(pass);
}

void TPlayerSampleChannel::EndChunk(TRenderPass& pass) {
  // A stretched voice ends once the stretcher gave out what it held of the sample.
  if (mReadState.mEndReached && !(pass.mStretched && mStretchAvailable > 0)) {
    SetState(kStopped);
  }
  pass.mProduced += pass.mGot;
  pass.mRemaining -= pass.mChunk;
}

bool TPlayerSampleChannel::EndRender(TRenderPass& pass, float* outputLeft, float* outputRight, int blockOffset) {
  const int produced = pass.mProduced;
  float* voiceLeft = pass.mpVoiceLeft;
  float* voiceRight = pass.mpVoiceRight;
  bool toOutput = false;
  if (produced > 0) {
    TPlayerVoiceInstrument* generator = pass.mpPlayer;
    const TPtr<TPlayerSample>& sample = pass.mpSample;
    if (pass.mRaw || !generator || generator->DeviceChainCount() == 0) {
      toOutput = true;
    } else if (sample && sample->mDeviceChainIndex != -1 &&
               generator->MixIntoChainInput(sample->mDeviceChainIndex, voiceLeft, voiceRight, produced, blockOffset)) {
      // Mixed into the input of the sample's effect chain.
    } else if (generator->DirectPathDelay() != 0) {
      generator->MixIntoDirectBuffer(voiceLeft, voiceRight, produced, blockOffset);
    } else {
      toOutput = true;
    }
    if (toOutput) {
      for (int i = 0; i < produced; ++i) {
        outputLeft[i] += voiceLeft[i];
        outputRight[i] += voiceRight[i];
      }
    }
  }
  if (pass.mHadPending && mpScheduler->IsEmpty()) {
    NotifyColumn();
  }
  // The sample's reference goes with the pass, on this thread as before.
  pass.mpSample = nullptr;
  mModulation.EndRenderPass();
  return toOutput;
}

bool TPlayerSampleChannel::Render(const TResampler& resampler, float* outputLeft, float* outputRight, int frames,
                                  int blockOffset, float* voiceLeft, float* voiceRight, float* stretchLeft,
                                  float* stretchRight) {
  TRenderPass pass = BeginRender(frames, voiceLeft, voiceRight);
  while (pass.mRemaining > 0) {
    RenderChunk(resampler, pass, stretchLeft, stretchRight, false);
  }
  return EndRender(pass, outputLeft, outputRight, blockOffset);
}

bool TPlayerSampleChannel::RendersInPairs() const { return !mReadState.mOversample && !IsTimeStretched(); }

bool TPlayerSampleChannel::RenderSideBySide(TPlayerSampleChannel* const* voices, int voiceCount,
                                            const TResampler& resampler, float* outputLeft, float* outputRight,
                                            int frames, int blockOffset, float* voiceLeft, float* voiceRight) {
  assert(voiceCount >= 1 && voiceCount <= kMaxSideBySide && "voices side by side");
  TRenderPass passes[kMaxSideBySide];
  for (int v = 0; v < voiceCount; ++v) {
    assert(voices[v]->RendersInPairs() && std::find(voices, voices + v, voices[v]) == voices + v &&
           "distinct voices that pair");
    passes[v] = voices[v]->BeginRender(frames, voiceLeft + v * frames, voiceRight + v * frames);
  }
  // Each voice's chunk whose ladder waits for the others', and the frames it ran.
  TVAMoogLadderFilter* ladders[kMaxSideBySide] = {};
  int filtered[kMaxSideBySide] = {};
  for (;;) {
    // Each voice goes on until its next chunk waits for its ladder or its frames are done.
    for (int v = 0; v < voiceCount; ++v) {
      while (!ladders[v] && passes[v].mRemaining > 0) {
        ladders[v] = voices[v]->RenderChunk(resampler, passes[v], nullptr, nullptr, true);
        filtered[v] = 0;
      }
    }
    // The waiting ladders side by side as far as the shortest of their chunks reaches (a
    // ladder alone to its chunk's end): a ladder's block split anywhere gives the bits of the
    // whole (its set-up stays).
    TVAMoogLadderFilter* waiting[kMaxSideBySide];
    float* lefts[kMaxSideBySide];
    float* rights[kMaxSideBySide];
    int waitingCount = 0;
    int n = frames;
    for (int v = 0; v < voiceCount; ++v) {
      if (!ladders[v]) {
        continue;
      }
      waiting[waitingCount] = ladders[v];
      // A mono chunk's ladder runs its left alone, as a mono block.
      lefts[waitingCount] = passes[v].mpVoiceLeft + passes[v].mProduced + filtered[v];
      rights[waitingCount] = passes[v].mMono ? nullptr : passes[v].mpVoiceRight + passes[v].mProduced + filtered[v];
      n = std::min(n, passes[v].mGot - filtered[v]);
      ++waitingCount;
    }
    if (waitingCount == 0) {
      break;
    }
    int run = 0;
    if (waitingCount == TVAMoogLadderFilter::kQuadModels &&
        TVAMoogLadderFilter::ProcessQuad(waiting, lefts, rights, n)) {
      run = waitingCount;
    }
    while (run + 1 < waitingCount &&
           TVAMoogLadderFilter::ProcessPair(*waiting[run], *waiting[run + 1], lefts[run], rights[run],
                                            lefts[run + 1], rights[run + 1], n)) {
      run += 2;
    }
    for (; run < waitingCount; ++run) {
      if (rights[run]) {
        waiting[run]->ProcessStereo(lefts[run], rights[run], n);
      } else {
        waiting[run]->Process(lefts[run], n);
      }
    }
    for (int v = 0; v < voiceCount; ++v) {
      if (!ladders[v]) {
        continue;
      }
      filtered[v] += n;
      if (filtered[v] == passes[v].mGot) {
        voices[v]->EndLadderChunk(passes[v]);
        ladders[v] = nullptr;
      }
    }
  }
  // The destinations in the voices' order, as a Render of each in turn mixes them.
  bool toOutput = false;
  for (int v = 0; v < voiceCount; ++v) {
    toOutput = voices[v]->EndRender(passes[v], outputLeft, outputRight, blockOffset) || toOutput;
  }
  return toOutput;
}

void TPlayerSampleChannel::AdvanceSilently(int frames) {
  if (!mAutoSeek) {
    return;
  }
  const bool hadPending = !mpScheduler->IsEmpty();
  mModulation.BeginRenderPass();
  if (mModulation.AttachedSet() && hadPending) {
    // The column restarts the ticks when it renders the voice again.
    mpScheduler->RemoveCommandsIf([this](TCommand& command) { return &command == mpTickCommand.Get(); });
    mTicksSuspended = true;
  }
  while (frames > 0) {
    const int chunk = AdvanceScheduler(frames);
    if (mState == kStopped) {
      break;
    }
    const double ticks = chunk * mModulation.ModulationTicksPerLine() / EngineSamplesPerLine();
    const bool sounding = mState == kPlaying || mState == kReleased || mState == kReleasedByNewNote;
    if (sounding && mModulation.AttachedSet()) {
      for (int target = 0; target < TPlayerSampleModulationState::kTargetCount; ++target) {
        if (target == TInstrumentTypes::kModulationTargetPitch && mModulation.IsPitchDisabled()) {
          continue;
        }
        TModulationProcessorList& list = mModulation.List(target);
        for (int index = 0; index < list.Count(); ++index) {
          TPlayerSampleModulationProcessor::TProcessor* processor = list.At(index);
          if (processor && processor->Device() && processor->Device()->IsActive()) {
            processor->Skip(mState, ticks);
          }
        }
      }
      mElapsedTicks += ticks;
      if (mState != kPlaying) {
        mReleasedTicks += ticks;
      }
    }
    const int limit = FramesUntilEnd(chunk);
    bool ended = false;
    if (IsTimeStretched()) {
      // A stretched voice moves through the sample at the stretched speed.
      const uint64_t step = mReadState.mStep;
      mReadState.mStep = static_cast<uint64_t>(StretchSpeed() * kRenderUnitStep);
      ended = TResampler::Skip(mReadState, limit);
      mReadState.mStep = step;
      if (mpStretcher) {
        TResampler::Skip(mpStretcher->StretchedState(), limit);
      }
    } else {
      ended = TResampler::Skip(mReadState, limit);
    }
    if (ended || limit < chunk) {
      SetState(kStopped);
    } else {
      CheckSilence(ticks);
    }
    frames -= std::max(limit, 1);
  }
  mModulation.EndRenderPass();
  if (hadPending && mpScheduler->IsEmpty()) {
    NotifyColumn();
  }
}
