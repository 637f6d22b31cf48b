/*
 * Runs the DirectSound driver against a fake platform whose play and capture cursors follow a
 * manually advanced clock, so a test decides when a block falls due. The fixture fills a fake
 * world, sets a driver on top of it and installs a recording player. A test then opens the
 * devices, advances the clock, waits for the polling thread to deliver, and compares the world's
 * records with the player's. Driver and test share the world, so it has to outlive the driver.
 * Ring offsets and block sizes are bytes, at 4 bytes per stereo frame, unless a name says frames.
 */
#include "audio_io/audio/DirectSound.h"

#include "audio_io/audio/AudioIO.h"
#include "tests/audio_io/AudioIOTestSupport.h"
#include "tests/audio_io/FakeDirectSoundPlatform.h"
#include "tests/base/ThreadSchedulingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// 44100 Hz at the default 35 ms: blocks of 1536 bytes (384 frames) in a ring of half a second,
// written 13584 bytes ahead of the play cursor.
constexpr int kRingBytes44k = 88200;
// 35 ms and a margin of 42 ms make 77 ms, or 3396 frames of 4 bytes. The lead covers eight blocks
// (12288 bytes) but not nine (13824), which bounds how far a test may move the cursor at once.
constexpr int kLeadBytes44k = 13584;
constexpr int kBlockBytes44k = 1536;
constexpr int kBlockFrames44k = 384;

// Holds one world, one driver and one player at a time. The device names are read in MakeDriver(),
// so a test that changes the world's device lists has to call it again.
class DirectSoundTest : public AudioIOTest {
protected:
  // The device lists must stand in the world before MakeDriver() enumerates them. An empty
  // identifier belongs to the primary device.
  void SetUp() override {
    AudioIOTest::SetUp();
    TManualAudioClock::Reset();
    World().mOutputs = {{TString(u"Primary Sound Driver"), TString()},
                       {TString(u"Speakers"), TString(u"{speakers}")},
                       {TString(u"Phones"), TString(u"{phones}")}};
    World().mCaptures = {{TString(u"Primary Sound Capture Driver"), TString()},
                        {TString(u"Line In"), TString(u"{line-in}")}};
    // With dithering on, the samples in the ring could differ from the player's value, and the
    // exact comparisons with 1000 and -1000 would fail.
    AudioIO().mMasterSignalDithering = false;
    MakeDriver();
  }
  // Closing comes first, while manager and player are still in place. Then the manager and the
  // fixture let go of the driver, before the base class takes down its own state.
  void TearDown() override {
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    AudioIOTest::TearDown();
  }

  // Sets up a new driver and a new player on the present world. The old driver is closed first, so
  // that two drivers do not work on one world at the same time.
  void MakeDriver() {
    if (mDriver) {
      mDriver->CloseDevices();
    }
    mDriver = new TDirectSound(std::make_unique<TFakeDirectSoundPlatform>(World()));
    mDriver->EnumerateDevices();
    AudioIO().SetCurrentArchitecture(mDriver.Get());
    mPlayer = new TRecordingAudioPlayer();
    // Arrives in the ring as 1000 on the left and -1000 on the right, which sets written frames
    // apart from the zeros of a cleared ring.
    mPlayer->mOutputValue = 1000.0f;
    AudioIO().InstallPlayer(mPlayer.Get());
    // Drains what the installation recorded, so that the next TakeSettings() returns just what the
    // test's own steps caused.
    mPlayer->TakeSettings();
  }

  // Moves the play cursor to exactly `frames` frames after the start (44100 Hz).
  void MoveCursorTo(int frames) {
    // The sum takes 1000.0 as the clock reading at which the cursor stands at frame 0. Working
    // from an absolute target keeps rounding errors from adding up over several moves; one block
    // of 384 frames is about 8.707 ms.
    const double target = 1000.0 + frames / 44.1;
    TManualAudioClock::Advance(target - TManualAudioClock::Now());
  }
  void WaitForBlocks(int count) {
    // The polling thread delivers at its own pace, hence the wait. The clock stands still
    // meanwhile, so the exact comparison afterwards also catches a block that came before the
    // cursor made room for it.
    ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->BlockCount() >= count; })) << count << " blocks";
    EXPECT_EQ(mPlayer->BlockCount(), count);
  }
  // Returns a copy of the lock records, which the test can search and trim without touching the
  // fake ring.
  std::vector<TFakeDirectSoundRing::TLockRecord> OutputLocks() {
    return World().Read([](TFakeDirectSoundWorld& world) { return world.mOutput->mLocks; });
  }

  TFakeDirectSoundWorld& World() { return *mWorld; }
  // A fresh world for the next driver (the current one goes first).
  void ReplaceWorld() {
    // The driver's platform was built on the old world, so the driver has to go before the world
    // does. Afterwards mDriver is null and MakeDriver() must follow before anything uses it.
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    mWorld = std::make_unique<TFakeDirectSoundWorld>();
  }

  // Declared before mDriver and therefore destroyed after it, since C++ destroys members in
  // reverse order.
  std::unique_ptr<TFakeDirectSoundWorld> mWorld = std::make_unique<TFakeDirectSoundWorld>();
  TPtr<TDirectSound> mDriver;
  TPtr<TRecordingAudioPlayer> mPlayer;
};

// The world calls its first entries "Driver", while the list shows the driver's own wording for
// them. The other names pass through unchanged.
TEST_F(DirectSoundTest, ListsTheDevicesWithTheirIdentifiersAndThePrimaryOnesFirst) {
  EXPECT_EQ(mDriver->mOutputDeviceNames, AudioIONames({u"Primary Sound Device", u"Speakers", u"Phones"}));
  EXPECT_EQ(mDriver->mInputDeviceNames, AudioIONames({u"Primary Capture Device", u"Line In"}));
  EXPECT_EQ(Utf8(mDriver->Name()), "DirectSound");
  EXPECT_EQ(mDriver->DriverType(), kAudioDriverDirectSound);
  const std::vector<bool> capabilities{mDriver->CapabilityA(), mDriver->CapabilityB(), mDriver->CapabilityC(),
                                       mDriver->CapabilityD(), mDriver->CapabilityE(), mDriver->CapabilityF()};
  EXPECT_EQ(capabilities, (std::vector<bool>{true, true, false, false, false, false}));

  // Each device opens by its identifier, the primary one by none.
  for (const int output : {0, 2}) {
    mDriver->mOutputDeviceIndex = output;
    // An index of -1 means no input. The first round opens output 0 with input 1, the second
    // output 2 alone, hence two output objects but a single capture object below.
    mDriver->mInputDeviceIndex = output == 0 ? 1 : -1;
    ASSERT_EQ(mDriver->OpenDevices(44100), 0);
    mDriver->CloseDevices();
  }
  EXPECT_EQ(World().mCreatedObjects, (std::vector<std::string>{"", "{phones}"}));
  EXPECT_EQ(World().mCreatedCaptureObjects, (std::vector<std::string>{"{line-in}"}));
}

// With nothing but the primary entry to enumerate, the list holds a placeholder text instead of a
// device name. Index 0 still opens, by the empty identifier.
TEST_F(DirectSoundTest, WithoutOutputDevicesTheOnlyEntryOpensTheDefaultDevice) {
  World().mOutputs = {{TString(u"Primary Sound Driver"), TString()}};
  World().mCaptures.clear();
  MakeDriver();
  EXPECT_EQ(mDriver->mOutputDeviceNames, AudioIONames({u"No DirectSound device found"}));
  EXPECT_TRUE(mDriver->mInputDeviceNames.empty());
  mDriver->mInputDeviceIndex = -1;
  mDriver->mOutputDeviceIndex = 0;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  EXPECT_EQ(World().mCreatedObjects, (std::vector<std::string>{""}));
  EXPECT_EQ(mDriver->NumInputChannelPairs(), 0);
  EXPECT_EQ(Utf8(mDriver->OutputChannelDisplayName(0)), "No DirectSound device found");
}

// Checks the two static calculations by themselves first, then that opening a device arrives at
// the same block and at a latency with the same 42 ms margin.
TEST_F(DirectSoundTest, BlockSizeLeadAndBufferLengthFollowTheRateAndLength) {
  struct TTimingCase {
    int mRate;
    float mLength;
    // Comes from the number of frames in the length, rounded to a multiple of 256 and then used as
    // a byte count: 1536 bytes are 384 frames, not 1536.
    int mBlock;
    // The bytes of the length plus 42 ms. At 48000 Hz and 8 ms that is 48 x 50 = 2400 frames, or
    // 9600 bytes.
    int mLead;
  };
  const TTimingCase cases[] = {
      // 44.1 x 35 = 1543.5 -> 1544 frames -> 1536; 44.1 x 77 = 3395.7 -> 3396 frames of 4 bytes.
      {44100, 35.0f, 1536, 13584},
      // 221 frames round to 256, below the least block.
      {44100, 5.0f, 512, 8292},
      // 48 x 8 = 384 frames: a half rounds away from zero to 512.
      {48000, 8.0f, 512, 9600},
      // 9600 frames lie halfway between 9472 and 9728.
      {96000, 100.0f, 9728, 54528},
  };
  for (const TTimingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mRate << " Hz, " << c.mLength << " ms");
    EXPECT_EQ(TDirectSound::BlockSizeFor(c.mRate, c.mLength), c.mBlock);
    EXPECT_EQ(TDirectSound::LeadBytesFor(c.mRate, c.mLength), c.mLead);
  }

  // Open tells the player the block and the manager the (clamped) length.
  const TAudioIOBangRecorder bangs;
  // Written straight into the field, past SetBufferLength(), so it is OpenDevices() that has to
  // raise 2 ms to the lower limit of 5 ms.
  mDriver->mBufferLength = 2.0f;
  mDriver->mOutputDeviceIndex = 1;
  const TLogRecorder log;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  EXPECT_EQ(mDriver->mBufferLength, 5.0f);
  EXPECT_EQ(mDriver->mBlockSize, 512);
  EXPECT_EQ(bangs.BufferLength(), (std::vector<int>{2, 3}));
  const std::vector<std::string> logged = LoggedTexts(log, u"DirectSound");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Using MaxProcessingBlockSize: 512"), logged.end());
  // Neither a rate nor an input count appears: 44100 Hz without inputs is no change for this
  // player.
  EXPECT_EQ(mPlayer->TakeSettings(), (std::vector<std::string>{"block 512", "outputs 1"}));
  EXPECT_EQ(mDriver->OutputLatency(), 5.0f + 42.0f);
  EXPECT_EQ(mDriver->InputLatency(), mDriver->OutputLatency());
  mDriver->CloseDevices();

  struct TLengthCase {
    float mAsked;
    float mKept;
  };
  // The limits are 5 and 500 ms. NaN compares false with any number, so it needs a defined result
  // of its own: the lower limit.
  const TLengthCase lengths[] = {{2.0f, 5.0f}, {900.0f, 500.0f}, {35.0f, 35.0f}, {NAN, 5.0f}};
  for (const TLengthCase& c : lengths) {
    mDriver->SetBufferLength(c.mAsked);
    EXPECT_EQ(mDriver->mBufferLength, c.mKept) << c.mAsked;
  }
}

// The device's range comes from a capability query at opening. What the driver settles on must
// then show up alike in its own rate, the primary buffer's format and the ring size.
TEST_F(DirectSoundTest, ARateOutsideTheDeviceRangeOpensAtTheFirstCommonRateInside) {
  struct TRateCase {
    int mMinimum;
    int mMaximum;
    int mCapsAnswer;
    int mAsked;
    int mOpened;
  };
  // In the third case 44100 Hz lies outside the range, yet the device opens at it: neither 48000
  // nor 88200 falls between 50000 and 60000.
  const TRateCase cases[] = {
      {8000, 44100, 0, 96000, 44100},
      {8000, 192000, 0, 96000, 96000},
      {50000, 60000, 0, 44100, 44100},
      // A failed capability query knows no range: the rate is asked for as it is.
      {8000, 44100, static_cast<int>(0x80004005u), 96000, 96000},
  };
  for (const TRateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mMinimum << " ... " << c.mMaximum << " asked " << c.mAsked);
    World().mMinimumRate = c.mMinimum;
    World().mMaximumRate = c.mMaximum;
    World().mCapsAnswer = c.mCapsAnswer;
    mDriver->mOutputDeviceIndex = 1;
    ASSERT_EQ(mDriver->OpenDevices(c.mAsked), 0);
    EXPECT_EQ(mDriver->mSampleRate, c.mOpened);
    EXPECT_EQ(World().mPrimaryFormat.mSamplesPerSecond, c.mOpened);
    // Two channels of 16 bits make 4 bytes per frame. The ring lasts half a second, hence twice
    // the rate in bytes below.
    EXPECT_EQ(World().mPrimaryFormat.mAverageBytesPerSecond, c.mOpened * 4);
    EXPECT_EQ(mDriver->OutputRingBytes(), c.mOpened * 2);
    const bool known = c.mCapsAnswer == 0;
    // 192001 and 7999 lie just outside the widest range in the table, so a known range refuses
    // both. After a failed query no range is known and both count as supported.
    EXPECT_EQ(mDriver->IsSampleRateSupported(192001), !known || c.mMaximum >= 192001);
    EXPECT_EQ(mDriver->IsSampleRateSupported(7999), !known);
    mDriver->CloseDevices();
  }
}

// A preference for hardware buffers leads to a static, deferred buffer first. If the device
// refuses it, a second request drops these two flags, and the driver reports that it uses no
// hardware buffers.
TEST_F(DirectSoundTest, ADeviceRefusingStaticBuffersIsAskedAgainWithout) {
  struct THardwareCase {
    bool mPreference;
    bool mRefusesStatic;
    // The flags of the secondary buffer requests in the order they were made; two entries mean
    // that the first was refused.
    std::vector<uint32_t> mFlags;
    bool mHardware;
    uint32_t mPriority;
  };
  constexpr uint32_t kStatic = kDirectSoundBufferStatic | kDirectSoundBufferLocationDeferred |
                               kDirectSoundBufferGlobalFocus | kDirectSoundBufferPositionV2;
  constexpr uint32_t kRetried = kDirectSoundBufferGlobalFocus | kDirectSoundBufferPositionV2;
  constexpr uint32_t kSoftware =
      kDirectSoundBufferLocationSoftware | kDirectSoundBufferGlobalFocus | kDirectSoundBufferPositionV2;
  const THardwareCase cases[] = {
      {true, true, {kStatic, kRetried}, false, 0},
      {true, false, {kStatic}, true, 0xFFFFFFFFu},
      {false, true, {kSoftware}, false, 0},
  };
  for (const THardwareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "preference " << c.mPreference << ", refuses " << c.mRefusesStatic);
    AudioIO().mUseHardwareBuffers = c.mPreference;
    World().mRefusesStaticBuffers = c.mRefusesStatic;
    // The world keeps adding to this list, so without clearing it a case would see the requests of
    // the one before.
    World().mSecondaryFlags.clear();
    mDriver->mOutputDeviceIndex = 1;
    ASSERT_EQ(mDriver->OpenDevices(44100), 0);
    EXPECT_EQ(World().mSecondaryFlags, c.mFlags);
    EXPECT_EQ(mDriver->UsesHardwareBuffers(), c.mHardware);
    EXPECT_EQ(World().Read([](TFakeDirectSoundWorld& world) { return world.mOutput->mPriority; }), c.mPriority);
    mDriver->CloseDevices();
  }
}

// Breaks one step of the opening per case. The result tells the kind of failure: 3 for the output
// side, 2 for the capture side, 1 for an exception.
TEST_F(DirectSoundTest, AFailingStepLeavesTheDriverClosedWithItsMessageAndCode) {
  struct TFailureCase {
    const char* mName;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*mBreak)(TFakeDirectSoundWorld& world);
    int mInput;
    int mResult;
    const char* mLogged;
    const char* mMessage;
  };
  const char* const kDeviceMessage =
      "Failed to initialize the audio device 'Speakers'. Audio is disabled. Please try to choose a different "
      "device or samplerate.";
  const char* const kBuffersMessage =
      "Failed to initialize audio buffers for device 'Speakers'. Audio is disabled. Please try to choose a "
      "different device or samplerate.";
  const TFailureCase cases[] = {
      {"device", [](TFakeDirectSoundWorld& w) { w.mCreateObjectAnswer = -5; }, -1, 3,
       "DirectSoundCreate failed with the error:-5", kDeviceMessage},
      {"cooperative level", [](TFakeDirectSoundWorld& w) { w.mCooperativeLevelAnswer = -6; }, -1, 3,
       "SetCooperativeLevel failed with the error:-6", kDeviceMessage},
      {"capture device", [](TFakeDirectSoundWorld& w) { w.mCreateCaptureObjectAnswer = -7; }, 1, 2,
       "DirectSoundCaptureCreate failed with the error:-7", kDeviceMessage},
      {"secondary buffer", [](TFakeDirectSoundWorld& w) { w.mSecondaryAnswer = -8; }, -1, 3,
       "CreateSoundBuffer (secondary) failed with the error:-8", kBuffersMessage},
      {"capture buffer", [](TFakeDirectSoundWorld& w) { w.mCaptureBufferAnswer = -9; }, 1, 2,
       "CreateCaptureBuffer (secondary) failed with the error:-9", kBuffersMessage},
      {"exception", [](TFakeDirectSoundWorld& w) { w.mThrowInGetCaps = true; }, -1, 1,
       "Caught structured exception (CreateObjects)", kDeviceMessage},
  };
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The failing answers stay set in a world, so each case starts from a fresh one to have a
    // single broken step.
    ReplaceWorld();
    // The primary entry takes index 0 even though the world does not list it here, so "Speakers"
    // is at index 1, and so is "Line In" among the inputs.
    World().mOutputs = {{TString(u"Speakers"), TString(u"{speakers}")}};
    World().mCaptures = {{TString(u"Line In"), TString(u"{line-in}")}};
    c.mBreak(World());
    MakeDriver();
    mDriver->mOutputDeviceIndex = 1;
    mDriver->mInputDeviceIndex = c.mInput;
    // Discards earlier messages, so that the comparison at the end sees just the one from this
    // opening.
    TakeStatusMessages();
    const TLogRecorder log;
    EXPECT_EQ(mDriver->OpenDevices(44100), c.mResult);
    EXPECT_FALSE(mDriver->IsInitialised());
    EXPECT_FALSE(mDriver->IsStreaming());
    EXPECT_EQ(PublishedDirectSound(), nullptr);
    // Whatever was created before the failing step must have been released again.
    EXPECT_EQ(World().mLiveObjects, 0);
    const std::vector<std::string> logged = LoggedTexts(log, u"DirectSound");
    EXPECT_NE(std::find(logged.begin(), logged.end(), c.mLogged), logged.end());
    // The message names the output device even where the capture side failed.
    EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{c.mMessage, 2}}));
  }
}

// Follows the stream for 50 blocks, past the end of the ring, and checks lock positions, block
// sizes and finally the samples themselves.
TEST_F(DirectSoundTest, TheCursorDrivenByTheClockGetsBlocksInOrderAroundTheRing) {
  mDriver->mOutputDeviceIndex = 1;
  LookUpOptionalThreadFunctions();
  const TScopedSchedulingRecorder scheduling;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  ASSERT_TRUE(mDriver->IsRunning());
  EXPECT_NE(PublishedDirectSound(), nullptr);
  EXPECT_EQ(mDriver->mBlockSize, kBlockBytes44k);
  EXPECT_EQ(mDriver->OutputRingBytes(), kRingBytes44k);
  // The new thread sets its own name and scheduling.
  const std::pair<int, int> timeCritical{SCHED_FIFO, 70};
  // The thread makes these settings itself, possibly after OpenDevices() has returned, so the test
  // has to wait for them.
  EXPECT_TRUE(AudioIOWaitUntil([&] {
    const TSchedulingRecord record = scheduling.Recorded();
    return std::find(record.mNames.begin(), record.mNames.end(), "DS Audio") != record.mNames.end() &&
           std::find(record.mNiceValues.begin(), record.mNiceValues.end(), -15) != record.mNiceValues.end() &&
           std::find(record.mSchedulings.begin(), record.mSchedulings.end(), timeCritical) != record.mSchedulings.end();
  }));

  // Nothing is written while the cursor stands: the lead is full.
  EXPECT_EQ(mPlayer->BlockCount(), 0);
  // Each whole block the cursor moves on brings one block; block 48 spans the ring's end.
  int blocks = 0;
  // Steps stay within the lead, as a thread that keeps up sees them.
  for (const int step : {1, 6, 8, 8, 8, 8, 8, 3}) {
    // The steps add up to 50 blocks. The largest is 8 blocks, 12288 bytes, and the lead is 13584;
    // a longer jump would let the cursor overtake what has been written.
    blocks += step;
    MoveCursorTo(blocks * kBlockFrames44k);
    WaitForBlocks(blocks);
  }
  std::vector<TFakeDirectSoundRing::TLockRecord> locks = OutputLocks();
  // The clears of the whole ring come first.
  locks.erase(std::remove_if(locks.begin(), locks.end(),
                             [](const TFakeDirectSoundRing::TLockRecord& lock) { return lock.mBytes == kRingBytes44k; }),
              locks.end());
  ASSERT_EQ(static_cast<int>(locks.size()), blocks);
  for (int index = 0; index < blocks; ++index) {
    // Block 48 starts at 13584 + 48 x 1536 = 87312, so 888 bytes fit before the end of the ring
    // and 648 go to its start. Block 49 then starts at 648.
    EXPECT_EQ(locks[index].mOffset, (kLeadBytes44k + index * kBlockBytes44k) % kRingBytes44k) << index;
    EXPECT_EQ(locks[index].mBytes, kBlockBytes44k);
    EXPECT_EQ(mPlayer->Block(index).mFrames, kBlockFrames44k);
    EXPECT_EQ(mPlayer->Block(index).mRole, kThreadRoleAudio);
    // The counter belongs to the polling thread. If it stays at its value from block 0, no later
    // block has allocated there.
    EXPECT_EQ(mPlayer->Block(index).mThreadAllocations, mPlayer->Block(0).mThreadAllocations) << index;
  }
  // The ring holds the player's output from the lead on, across the wrap, and silence after it.
  mDriver->CloseDevices();
  const int ringFrames = kRingBytes44k / 4;
  // Copies the whole ring out of the world, so the samples can be checked one by one after
  // closing.
  const TFakeDirectSoundRing ring = World().Read([](TFakeDirectSoundWorld& world) { return *world.mOutput; });
  for (int frame = 0; frame < blocks * kBlockFrames44k; ++frame) {
    const int at = (kLeadBytes44k / 4 + frame) % ringFrames;
    ASSERT_EQ(ring.Sample(at, 0), 1000) << frame;
    ASSERT_EQ(ring.Sample(at, 1), -1000) << frame;
  }
  // The first frame after the 50 blocks is (3396 + 19200) % 22050 = 546. No block has reached it,
  // so it still holds the zero from clearing.
  EXPECT_EQ(ring.Sample((kLeadBytes44k / 4 + blocks * kBlockFrames44k) % ringFrames, 0), 0);
  EXPECT_EQ(PublishedDirectSound(), nullptr);
}

// Input and output are handled in the same blocks. The fake's capture ring carries its frame
// number modulo 1000 on the left and the negative of it on the right, so a sample tells where it
// was read.
TEST_F(DirectSoundTest, CapturedFramesReachThePlayerFromTheLeadBehindTheCaptureCursor) {
  mDriver->mOutputDeviceIndex = 1;
  mDriver->mInputDeviceIndex = 1;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  EXPECT_EQ(mDriver->NumInputChannelPairs(), 1);
  EXPECT_EQ(mDriver->CaptureRingBytes(), kRingBytes44k);
  MoveCursorTo(4 * kBlockFrames44k);
  WaitForBlocks(4);
  // The reading starts a lead behind the capture cursor (at 0): frame 22050 - 3396.
  const int firstFrame = (kRingBytes44k - kLeadBytes44k) / 4;
  for (int index = 0; index < 4; ++index) {
    const int frame = (firstFrame + index * kBlockFrames44k) % (kRingBytes44k / 4);
    // The four blocks start at frames 18654, 19038, 19422 and 19806, which gives 654, 38, 422 and
    // 806.
    EXPECT_EQ(mPlayer->Block(index).mFirstInputLeft, static_cast<float>(frame % 1000)) << index;
    EXPECT_EQ(mPlayer->Block(index).mFirstInputRight, -static_cast<float>(frame % 1000)) << index;
  }
}

TEST_F(DirectSoundTest, ALostBufferIsRestoredFromThePollingThreadWhichPollsOn) {
  mDriver->mOutputDeviceIndex = 1;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  const TLogRecorder log;
  World().Read([](TFakeDirectSoundWorld& world) {
    // One lock fails and the status reports the loss. Two refused restores follow, so the driver
    // has to keep trying until the third succeeds.
    world.mOutputLockAnswers = {kDirectSoundErrorBufferLost};
    world.mOutputStatus |= kDirectSoundStatusBufferLost;
    world.mRestoreAnswers = {kDirectSoundErrorBufferLost, kDirectSoundErrorBufferLost};
    return 0;
  });
  MoveCursorTo(2 * kBlockFrames44k);
  // Both blocks still arrive, and no more than these two: the loss neither drops nor repeats one.
  WaitForBlocks(2);
  EXPECT_EQ(World().Read([](TFakeDirectSoundWorld& world) { return world.mRestores; }), 3);
  const std::vector<std::string> logged = LoggedTexts(log, u"DirectSound");
  // Logged once for the whole recovery, not once per attempt.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "Restoring buffers..."), 1);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "Restore buffers succeeded"), 1);
}

// The restart must keep the player and its count: two blocks of 384 frames come before the change,
// three of 128 after it.
TEST_F(DirectSoundTest, ChangingTheLengthWhileRunningRestartsWithTheNewBlock) {
  mDriver->mOutputDeviceIndex = 1;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  MoveCursorTo(2 * kBlockFrames44k);
  WaitForBlocks(2);
  mDriver->ChangeBufferLength(10.0f);
  ASSERT_TRUE(mDriver->IsRunning());
  // 441 frames round to 512: blocks of 128 frames, from a fresh lead.
  EXPECT_EQ(mDriver->mBlockSize, 512);
  EXPECT_EQ(mDriver->OutputRingBytes(), kRingBytes44k);
  // The target counts from the clock's start, not from the restart, so the 768 frames already
  // played are part of it.
  MoveCursorTo(2 * kBlockFrames44k + 3 * 128);
  WaitForBlocks(5);
  EXPECT_EQ(mPlayer->Block(4).mFrames, 128);
}

// The usual formula gives 95608 bytes for 542 ms, more than the 88200 of the ring. The lead
// becomes 88200 - 22016 = 66184 bytes instead.
TEST_F(DirectSoundTest, AtTheLongestLengthsTheLeadIsWhatTheRingHoldsBesideOneBlock) {
  mDriver->mOutputDeviceIndex = 1;
  mDriver->mBufferLength = 500.0f;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  // 542 ms of lead would not fit in the 500 ms ring: it stops one block short of it.
  const int block = TDirectSound::BlockSizeFor(44100, 500.0f);
  // 22050 frames are 86.13 steps of 256, which round to 86, or 22016.
  ASSERT_EQ(block, 22016);
  MoveCursorTo(block / 4);
  WaitForBlocks(1);
  // The first block goes to the end of the lead, so its offset shows how long the lead is.
  EXPECT_EQ(OutputLocks().back().mOffset, kRingBytes44k - block);
}

// Tests the calculation alone, without a thread or a device. Queued are the bytes from the play
// cursor forward to the write offset, around the ring if need be.
TEST(DirectSoundPosition, WritableBytesAreWhatTheQueueLacksOfTheLead) {
  struct TWritableCase {
    int mPlay;
    int mWrite;
    int mWritable;
  };
  // In the wrapped case 500 + 88200 - 87000 = 1700 bytes are queued, which leaves 11884 of the
  // lead to write. With more than the lead queued, the result stops at 0 and does not turn
  // negative.
  const TWritableCase cases[] = {
      {0, kLeadBytes44k, 0},
      {1536, kLeadBytes44k, 1536},
      // The write offset wrapped, the cursor not yet.
      {87000, 500, kLeadBytes44k - (500 + kRingBytes44k - 87000)},
      // More than the lead is queued.
      {0, kLeadBytes44k + 4000, 0},
  };
  for (const TWritableCase& c : cases) {
    EXPECT_EQ(TDirectSound::WritableBytesFor(kLeadBytes44k, c.mPlay, c.mWrite, kRingBytes44k), c.mWritable)
        << c.mPlay << " " << c.mWrite;
  }
}

}  // namespace
