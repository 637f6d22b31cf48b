// One and 64 sample voices per 256 frames at 44.1 kHz: 64-tap sinc reading, an AHDSR on volume,
// a third-generation filter and the sum into a sample effect chain's input, against the bare
// TResampler::Render of the same sample at the same steps. The ratio is the voices' overhead;
// the frames per second over 44100 times the voices the voices one core carries.

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/vector/VectorDispatch.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/FilterBank3.h"
#include "dsp/filters/va/VAMoogLadderFilter.h"
#include "dsp/resampler/Resampler.h"
#include "model/GlobalSongData.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSampleChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kVoiceBenchFrames = 256;
constexpr unsigned kVoiceBenchSampleFrames = 441000;

// Every queue of every role, drained on this thread.
void VoiceBenchPump() {
  for (int pass = 0; pass < 8; ++pass) {
    for (EThreadRole role : kThreadRoles) {
      const TScopedThreadRole as(role);
      TThreadCommunicator::Instance()->ProcessCommands();
    }
  }
}

// A stereo ten-second sample with a set (AHDSR on volume, "LP Moog" of the third generation)
// and one effect chain, in an instrument of the bench engine's song.
struct TVoiceBenchInstrument {
  TVoiceBenchInstrument() : mpEngine(&EngineBenchEngine()) {
    // As the process start-up does: the vector layer takes the processor's best path.
    InitialiseVectorDispatch();
    TKorvaneSong& song = mpEngine->PlayerSong().SongDocument();
    TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    TSample& sample = *generator.InsertSample(0);
    sample.CreateSampleBuffer(kVoiceBenchSampleFrames, 2, 16, 44100);
    for (int channel = 0; channel < 2; ++channel) {
      float* data = sample.ChannelData(channel);
      for (unsigned frame = 0; frame < kVoiceBenchSampleFrames; ++frame) {
        data[frame] = 16000.0f * std::sin(0.0625f * static_cast<float>(frame) + static_cast<float>(channel));
      }
    }
    sample.mInterpolationMode.SetEnumValue(TAudioTypes::kSampleInterpolationSinc);
    sample.mModulationSetIndex = 0;
    generator.InsertDeviceChain(0);
    sample.mDeviceChainIndex = 0;
    TSampleModulationSet& set = *generator.InsertModulationSet(0);
    set.mFilterType = 3;
    auto* ahdsr = new TSampleAhdsrModulationDevice();
    ahdsr->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
    set.Devices().AppendNode(ahdsr);
    song.Instruments().AppendNode(instrument.Get());
    mInstrument = song.Instruments().Count() - 1;
    // A new song draws its tempo, which sets the modulation ticks' chunks: a host's usual one,
    // so that runs compare.
    song.GlobalSongData().mBeatsPerMin = 120.0f;
    VoiceBenchPump();
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerInstrumentSampleGenerator& player = mpEngine->PlayerSong().Instrument(mInstrument)->SampleGenerator();
    player.DeviceChain(0)->SetMaxBlockSize(kVoiceBenchFrames);
    auto& audioAhdsr = static_cast<TPlayerSampleAhdsrModulationDevice&>(*player.ModulationSet(0)->Device(1));
    audioAhdsr.mAttack = 10.0f;
    audioAhdsr.mDecay = 300.0f;
    audioAhdsr.mSustain = 0.7f;
  }

  TPlayerEngine* mpEngine;
  int mInstrument = -1;
};

TVoiceBenchInstrument& VoiceBenchInstrument() {
  static TVoiceBenchInstrument instrument;
  return instrument;
}

// Voice v plays its own note, so that the voices read at several steps as a chord does.
TPlayerSampleChannel::TTrigger VoiceBenchNote(int v) {
  TPlayerSampleChannel::TTrigger trigger;
  trigger.mNote = 55 + v % 12;
  trigger.mBaseNote = 48;
  return trigger;
}

// Blocks of voiceCount voices through the voice path into the chain: as a note column renders
// its voices, up to maxSideBySide in a row that pair together side by side
// (TPlayerSampleChannel::RenderSideBySide), else one by one; each block ends with the chain's,
// which takes the input.
class TVoicePathBlocks {
public:
  TVoicePathBlocks(std::size_t voiceCount, int maxSideBySide)
      : mBench(VoiceBenchInstrument()), mSong(mBench.mpEngine->PlayerSong()), mMaxSideBySide(maxSideBySide),
        mOutLeft(kVoiceBenchFrames), mOutRight(kVoiceBenchFrames), mVoiceLeft(4 * kVoiceBenchFrames),
        mVoiceRight(4 * kVoiceBenchFrames),
        mChain(*mSong.Instrument(mBench.mInstrument)->SampleGenerator().DeviceChain(0)) {
    for (std::size_t v = 0; v < voiceCount; ++v) {
      mVoices.push_back(std::make_unique<TPlayerSampleChannel>(&mSong, nullptr));
    }
  }
  TVoicePathBlocks(const TVoicePathBlocks&) = delete;
  TVoicePathBlocks& operator=(const TVoicePathBlocks&) = delete;
  ~TVoicePathBlocks() {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (auto& voice : mVoices) {
      voice->SetState(TPlayerSampleChannel::kStopped);
    }
  }

  // One block, in the audio role.
  void Run() {
    const std::size_t count = mVoices.size();
    for (std::size_t v = 0; v < count; ++v) {
      TPlayerSampleChannel& voice = *mVoices[v];
      if (voice.State() == TPlayerSampleChannel::kStopped ||
          (voice.ReadState().mPosition >> 32) > kVoiceBenchSampleFrames - 4 * kVoiceBenchFrames) {
        voice.Reset();
        voice.AssignSample(mBench.mInstrument, 0);
        voice.Trigger(nullptr, VoiceBenchNote(static_cast<int>(v)));
      }
    }
    for (std::size_t v = 0; v < count;) {
      TPlayerSampleChannel* group[TPlayerSampleChannel::kMaxSideBySide];
      int grouped = 0;
      while (grouped < mMaxSideBySide && v + static_cast<std::size_t>(grouped) < count &&
             mVoices[v + static_cast<std::size_t>(grouped)]->RendersInPairs()) {
        group[grouped] = mVoices[v + static_cast<std::size_t>(grouped)].get();
        ++grouped;
      }
      if (grouped > 1) {
        TPlayerSampleChannel::RenderSideBySide(group, grouped, mResampler, mOutLeft.data(), mOutRight.data(),
                                               kVoiceBenchFrames, 0, mVoiceLeft.data(), mVoiceRight.data());
        v += static_cast<std::size_t>(grouped);
        continue;
      }
      mVoices[v]->Render(mResampler, mOutLeft.data(), mOutRight.data(), kVoiceBenchFrames, 0, mVoiceLeft.data(),
                         mVoiceRight.data());
      ++v;
    }
    // The chain's input must not grow without bound: its block takes it.
    mChain.Process(mOutLeft.data(), mOutRight.data(), kVoiceBenchFrames);
    benchmark::DoNotOptimize(mVoiceLeft[kVoiceBenchFrames - 1]);
  }

private:
  TVoiceBenchInstrument& mBench;
  TPlayerSong& mSong;
  int mMaxSideBySide;
  TResampler mResampler;
  std::vector<float> mOutLeft, mOutRight, mVoiceLeft, mVoiceRight;
  std::vector<std::unique_ptr<TPlayerSampleChannel>> mVoices;
  TPlayerSampleDspDeviceChain& mChain;
};

// Blocks of the bare TResampler::Render of the same notes at the same steps, and the chain's
// block, so that the ratio holds the voices' own work only.
class TBareKernelBlocks {
public:
  explicit TBareKernelBlocks(std::size_t voiceCount)
      : mBench(VoiceBenchInstrument()), mLeft(4 * kVoiceBenchFrames), mRight(4 * kVoiceBenchFrames),
        mOutLeft(kVoiceBenchFrames), mOutRight(kVoiceBenchFrames),
        mChain(*mBench.mpEngine->PlayerSong().Instrument(mBench.mInstrument)->SampleGenerator().DeviceChain(0)) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (std::size_t v = 0; v < voiceCount; ++v) {
      TPlayerSampleChannel voice(&mBench.mpEngine->PlayerSong(), nullptr);
      voice.AssignSample(mBench.mInstrument, 0);
      voice.Trigger(nullptr, VoiceBenchNote(static_cast<int>(v)));
      mReadStates.push_back(voice.ReadState());
      mStarts.push_back(voice.ReadState().mPosition);
      voice.SetState(TPlayerSampleChannel::kStopped);
    }
  }

  void Run() {
    for (std::size_t v = 0; v < mReadStates.size(); ++v) {
      TResamplerState& readState = mReadStates[v];
      if ((readState.mPosition >> 32) > kVoiceBenchSampleFrames - 4 * kVoiceBenchFrames) {
        readState.mPosition = mStarts[v];
      }
      mResampler.Render(readState, mLeft.data(), mRight.data(), kVoiceBenchFrames);
    }
    mChain.Process(mOutLeft.data(), mOutRight.data(), kVoiceBenchFrames);
    benchmark::DoNotOptimize(mLeft[kVoiceBenchFrames - 1]);
  }

private:
  TVoiceBenchInstrument& mBench;
  TResampler mResampler;
  std::vector<float> mLeft, mRight, mOutLeft, mOutRight;
  std::vector<TResamplerState> mReadStates;
  std::vector<uint64_t> mStarts;
  TPlayerSampleDspDeviceChain& mChain;
};

void BM_SampleVoiceRenderIntoChain(benchmark::State& state) {
  TVoicePathBlocks blocks(static_cast<std::size_t>(state.range(0)), TPlayerSampleChannel::kMaxSideBySide);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    blocks.Run();
  }
  state.SetItemsProcessed(state.iterations() * kVoiceBenchFrames * state.range(0));
  state.SetLabel(VectorImplementationName());
}
BENCHMARK(BM_SampleVoiceRenderIntoChain)->Arg(1)->Arg(64);

void BM_SampleVoiceBareResamplerBaseline(benchmark::State& state) {
  TBareKernelBlocks blocks(static_cast<std::size_t>(state.range(0)));
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    blocks.Run();
  }
  state.SetItemsProcessed(state.iterations() * kVoiceBenchFrames * state.range(0));
  state.SetLabel(VectorImplementationName());
}
BENCHMARK(BM_SampleVoiceBareResamplerBaseline)->Arg(1)->Arg(64);

// The voice path's block and the bare kernels' block of the same voices one after the other in
// every iteration, each timed on its own, so that a machine whose load drifts slows both
// alike: the counter voice_over_bare is the ratio of their summed times (range 1: the voice
// path as a note column groups its voices, up to four side by side; 2: up to two; 0 one by
// one). Measures only; nothing is judged.
void BM_SampleVoicePathOverBareKernels(benchmark::State& state) {
  const auto voiceCount = static_cast<std::size_t>(state.range(0));
  const int sideBySide[] = {1, TPlayerSampleChannel::kMaxSideBySide, 2};
  TVoicePathBlocks voicePath(voiceCount, sideBySide[state.range(1)]);
  TBareKernelBlocks bare(voiceCount);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  std::chrono::steady_clock::duration voiceTime{};
  std::chrono::steady_clock::duration bareTime{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    voicePath.Run();
    const auto middle = std::chrono::steady_clock::now();
    bare.Run();
    const auto end = std::chrono::steady_clock::now();
    voiceTime += middle - start;
    bareTime += end - middle;
  }
  state.counters["voice_over_bare"] =
      bareTime.count() > 0 ? static_cast<double>(voiceTime.count()) / static_cast<double>(bareTime.count()) : 0.0;
  state.SetItemsProcessed(state.iterations() * kVoiceBenchFrames * state.range(0));
  state.SetLabel(VectorImplementationName());
}
BENCHMARK(BM_SampleVoicePathOverBareKernels)->Args({1, 1})->Args({64, 1})->Args({64, 2})->Args({64, 0});

// The voice's "LP Moog" stage alone on one voice block, for the share of the ladder's chain in
// the voice path; LUMBO_VECTOR_IMPLEMENTATION=sse2 gives the plain steps' time, the default the
// fused ones'.
void BM_SampleVoiceLadderBlock(benchmark::State& state) {
  InitialiseVectorDispatch();
  TFilterBank3 bank;
  bank.SetSampleRate(44100.0);
  bank.SetFilterType(3);
  std::vector<float> input(kVoiceBenchFrames);
  for (int i = 0; i < kVoiceBenchFrames; ++i) {
    input[static_cast<std::size_t>(i)] = 16000.0f * std::sin(0.0625f * static_cast<float>(i));
  }
  std::vector<float> left(kVoiceBenchFrames), right(kVoiceBenchFrames);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), left.begin());
    std::copy(input.rbegin(), input.rend(), right.begin());
    bank.ProcessStereoBlock(63.5f, 50.0f, 0.0f, left.data(), right.data(), kVoiceBenchFrames);
    benchmark::DoNotOptimize(left[kVoiceBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kVoiceBenchFrames);
  state.SetLabel(VectorImplementationName());
}
BENCHMARK(BM_SampleVoiceLadderBlock);

// The "LP Moog" stages of 64 voices on one voice block each, at cutoffs of their own, in runs of
// range(1) frames (each run set up as a voice's chunk sets up its ladder): one by one (range 0
// 1), two side by side (2, TVAMoogLadderFilter::ProcessPair) or four (4,
// TVAMoogLadderFilter::ProcessQuad), in the same run, for the gain of the ladders' lanes across
// voices and the cost of a short run.
void BM_SampleVoiceLadderBlocksOf64Voices(benchmark::State& state) {
  InitialiseVectorDispatch();
  constexpr int kVoices = 64;
  const auto together = static_cast<int>(state.range(0));
  const auto runFrames = static_cast<int>(state.range(1));
  std::vector<TFilterBank3> banks(kVoices);
  std::vector<float> input(kVoiceBenchFrames);
  for (int i = 0; i < kVoiceBenchFrames; ++i) {
    input[static_cast<std::size_t>(i)] = 16000.0f * std::sin(0.0625f * static_cast<float>(i));
  }
  std::vector<std::vector<float>> lefts(kVoices, input);
  std::vector<std::vector<float>> rights(kVoices, input);
  for (TFilterBank3& bank : banks) {
    bank.SetSampleRate(44100.0);
    bank.SetFilterType(3);
  }
  auto cutoffOf = [](int voice) { return 40.0f + static_cast<float>(voice); };
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    for (std::size_t v = 0; v < kVoices; ++v) {
      std::copy(input.begin(), input.end(), lefts[v].begin());
      std::copy(input.rbegin(), input.rend(), rights[v].begin());
    }
    for (int v = 0; v < kVoices; v += together) {
      for (int start = 0; start < kVoiceBenchFrames; start += runFrames) {
        const int n = std::min(runFrames, kVoiceBenchFrames - start);
        TVAMoogLadderFilter* models[TVAMoogLadderFilter::kQuadModels];
        float* l[TVAMoogLadderFilter::kQuadModels];
        float* r[TVAMoogLadderFilter::kQuadModels];
        for (int j = 0; j < together; ++j) {
          const auto a = static_cast<std::size_t>(v + j);
          models[j] = banks[a].PrepareMoogLadderStereoBlock(cutoffOf(v + j), 50.0f, 0.0f);
          l[j] = lefts[a].data() + start;
          r[j] = rights[a].data() + start;
        }
        bool ran = true;
        if (together == 1) {
          models[0]->ProcessStereo(l[0], r[0], n);
        } else if (together == 2) {
          ran = TVAMoogLadderFilter::ProcessPair(*models[0], *models[1], l[0], r[0], l[1], r[1], n);
        } else {
          ran = TVAMoogLadderFilter::ProcessQuad(models, l, r, n);
        }
        if (!ran) {
          state.SkipWithError("no fused ladder steps on this processor");
          return;
        }
      }
    }
    benchmark::DoNotOptimize(lefts[kVoices - 1][kVoiceBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kVoiceBenchFrames * kVoices);
  state.SetLabel(VectorImplementationName());
}
BENCHMARK(BM_SampleVoiceLadderBlocksOf64Voices)->ArgsProduct({{1, 2, 4}, {256, 85, 16, 4, 1}});

// The same stage with its cutoff and resonance gliding, so that the model is set up and run
// every 4 frames, as a voice's filter with moving parameters runs.
void BM_SampleVoiceLadderBlockGliding(benchmark::State& state) {
  InitialiseVectorDispatch();
  TFilterBank3 bank;
  bank.SetSampleRate(44100.0);
  bank.SetFilterType(3);
  TRampable<float> cutoff;
  TRampable<float> resonance;
  TRampable<float> drive;
  cutoff.mCoefficient = 1.0f / 128.0f;
  resonance.mCoefficient = 1.0f / 64.0f;
  std::vector<float> input(kVoiceBenchFrames);
  for (int i = 0; i < kVoiceBenchFrames; ++i) {
    input[static_cast<std::size_t>(i)] = 16000.0f * std::sin(0.0625f * static_cast<float>(i));
  }
  std::vector<float> left(kVoiceBenchFrames), right(kVoiceBenchFrames);
  const TScopedFlushToZero flushToZero;
  bool up = true;
  for (auto _ : state) {
    cutoff.mTarget = up ? 120.0f : 10.0f;
    resonance.mTarget = up ? 100.0f : 20.0f;
    up = !up;
    std::copy(input.begin(), input.end(), left.begin());
    std::copy(input.rbegin(), input.rend(), right.begin());
    bank.ProcessStereoBlockRamped(cutoff, resonance, drive, left.data(), right.data(), kVoiceBenchFrames);
    benchmark::DoNotOptimize(left[kVoiceBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kVoiceBenchFrames);
  state.SetLabel(VectorImplementationName());
}
BENCHMARK(BM_SampleVoiceLadderBlockGliding);

}  // namespace
