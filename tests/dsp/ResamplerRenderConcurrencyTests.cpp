#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Voices of one engine render on the audio thread and the mixing threads at once, each with
// its own state, through the engine's one resampler: eight voices, one per interpolation kind
// and layout, half of them with moving gains and some oversampled. Each thread's output must
// be what the same voice gives when rendered alone.
TEST(ResamplerRenderConcurrencyTest, EightThreadsRenderTheirOwnVoicesThroughOneResampler) {
  constexpr int kRenderThreads = 8;
  constexpr int kBlocks = 40;
  constexpr int kBlockFrames = 64;
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(3000, 2);
  buffer.FillWithNoise(31, 32768.0f);

  const auto renderVoice = [&](int voice, std::vector<float>& output) {
    TResamplerState state;
    StartResamplerStateLikeAVoice(state, buffer, 0.125f * voice, kResamplerUnitStep + 12345678u * static_cast<unsigned>(voice));
    state.mNumChannels = voice < 4 ? 1 : 2;
    state.mInterpolationMode = static_cast<EResamplerInterpolation>(voice % 4);
    state.mOversample = voice % 3 == 0;
    state.mLoopMode = kResamplerLoopPingPong;
    state.mLoopStart = 500;
    state.mLoopEnd = 2500;
    if (voice % 2 == 1) {
      state.mReleaseGain.SetTarget(0.5f);
      state.mLinearPanGain.SetPanning(0.2f, 1000);
    }
    std::vector<float> left(4 * kBlockFrames), right(4 * kBlockFrames);
    for (int block = 0; block < kBlocks; ++block) {
      const int written = resampler->Render(state, left.data(), right.data(), kBlockFrames);
      output.insert(output.end(), left.begin(), left.begin() + written);
      output.insert(output.end(), right.begin(), right.begin() + written);
    }
  };

  std::vector<std::vector<float>> alone(kRenderThreads);
  for (int voice = 0; voice < kRenderThreads; ++voice) {
    renderVoice(voice, alone[static_cast<std::size_t>(voice)]);
  }
  std::vector<std::vector<float>> together(kRenderThreads);
  std::vector<std::thread> threads;
  for (int voice = 0; voice < kRenderThreads; ++voice) {
    threads.emplace_back([&, voice] { renderVoice(voice, together[static_cast<std::size_t>(voice)]); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int voice = 0; voice < kRenderThreads; ++voice) {
    SCOPED_TRACE(voice);
    EXPECT_EQ(together[static_cast<std::size_t>(voice)].size(), 2u * kBlocks * kBlockFrames);
    EXPECT_EQ(together[static_cast<std::size_t>(voice)], alone[static_cast<std::size_t>(voice)]);
  }
}

}  // namespace
