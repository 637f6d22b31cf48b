#include "formats/audio/AudioStream.h"

#include "base/threads/ThreadManager.h"

#include "tests/base/ThreadSystemFixture.h"
#include "tests/formats/MemoryAudioStream.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 4096;

// 16-bit stereo frames that tell who read them: the left sample is the frame number, the
// right one the reading thread's role.
class TRoleStampingStream : public TMemoryAudioStream {
public:
  TRoleStampingStream() : TMemoryAudioStream(2, kSampleFormatInt16) {}
  void ReadRaw(void* buffer, int frames) override {
    int16_t* samples = static_cast<int16_t*>(buffer);
    const int16_t role = static_cast<int16_t>(CurrentThreadRole());
    for (int i = 0; i < frames; ++i) {
      samples[2 * i] = static_cast<int16_t>(i);
      samples[2 * i + 1] = role;
    }
  }
};

using SampleConversionConcurrencyTest = ThreadSystemTest;

// Each role converts through its own scratch memory, so threads in different roles can read
// one stream at once, each with its own block size, and never see the other's samples.
TEST_F(SampleConversionConcurrencyTest, ThreadsInDifferentRolesConvertOnOneStreamAtOnce) {
  TPtr<TRoleStampingStream> stream(new TRoleStampingStream());
  std::atomic<int> mismatches{0};
  auto reader = [&](EThreadRole role, int frames, bool realtime) {
    TScopedThreadRole scopedRole(role);
    std::vector<float> left(kFrames);
    std::vector<float> right(kFrames);
    float* pointers[2] = {left.data(), right.data()};
    // The first call grows this role's scratch; after it nothing is allocated.
    stream->ReadFloatFrames(TChannelBufferSet{pointers, 2}, frames);
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int round = 0; round < 300; ++round) {
      const int count = frames - round % 7;
      stream->ReadFloatFrames(TChannelBufferSet{pointers, 2}, count);
      for (int i = 0; i < count; ++i) {
        if (left[i] != static_cast<float>(i) || right[i] != static_cast<float>(role)) {
          ++mismatches;
          break;
        }
      }
    }
    if (realtime && AllocationTrap::ThreadAllocationCount() != before) {
      ++mismatches;
    }
  };
  std::thread file(reader, kThreadRoleFile, kFrames, false);
  std::thread preload(reader, kThreadRoleFilePreload, 1000, false);
  std::thread audio(reader, kThreadRoleAudio, 512, true);
  file.join();
  preload.join();
  audio.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
