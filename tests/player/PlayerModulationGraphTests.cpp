/*
 * Drives the song's modulation graph in two ways: directly, with one begin and repeated continues
 * on the Audio role, and through a posted query whose result arrives on the GUI role. The context
 * carries the progress from one continue to the next, so a test reads the total, held and finished
 * points from it afterwards, while the values go into a list the caller has sized. Instrument 0's
 * set has an operand of 0.75 on the volume and a stepper on the pitch, instrument 1's only the
 * operand. Build comes first, and document changes are pumped before a graph is asked for.
 */
#include "base/threads/ThreadCommunicator.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/modulation/CalcSampleModulationGraphContextImpl.h"
#include "player/song/QueryPlayerSampleModulationValuesCommand.h"
#include "tests/player/PlayerModulationQueriesTestSupport.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

using TQuery = TQueryPlayerSampleModulationValuesCommand;

class PlayerModulationGraphTest : public PlayerModulationQueriesTest {
protected:
  // Begins on the Audio role and continues until done; the number of continues.
  int RunGraph(TCalcSampleModulationGraphContextImpl& context, int instrument, int set, std::vector<float>& values,
               int target, bool* begun = nullptr, uint8_t* longAxis = nullptr) {
    // The role lasts for the whole run, so callers must not need another role until this returns.
    const TScopedThreadRole audio(kThreadRoleAudio);
    uint8_t axis = 0;
    const bool started = mpEngine->PlayerSong().BeginModulationGraph(context, instrument, set, values, axis, target);
    if (begun) {
      *begun = started;
    }
    if (longAxis) {
      *longAxis = axis;
    }
    // A begin that fails gives 0. The cap turns a graph that never reports its end into a wrong
    // count instead of a hanging test.
    int continues = 0;
    while (started && continues < 100000) {
      ++continues;
      if (mpEngine->PlayerSong().ContinueModulationGraph(context, values)) {
        break;
      }
    }
    return continues;
  }
  // Posts a query and pumps both roles until it completes (or nothing is left to run).
  std::optional<TQuery::TResult> Query(TPlayerSong* song, int instrument, int set, int target, int points) {
    // The callback writes into this local by reference, so the pumping has to finish before the
    // return. An empty optional means that no completion came, which differs from a completion
    // marked dropped or failed.
    std::optional<TQuery::TResult> result;
    TThreadCommunicator::Instance()->PostCommand(
        kThreadRoleAudio,
        new TQuery(song, instrument, set, target, points, [&result](const TQuery::TResult& done) { result = done; }));
    PumpUntilIdle();
    return result;
  }
};

constexpr int kVolume = TInstrumentTypes::kModulationTargetVolume;
constexpr int kPanning = TInstrumentTypes::kModulationTargetPanning;
constexpr int kPitch = TInstrumentTypes::kModulationTargetPitch;
constexpr int kCutoff = TInstrumentTypes::kModulationTargetCutoff;

}  // namespace

TEST_F(PlayerModulationGraphTest, AGraphHoldsTheNoteForItsFirstPartAndReleasesItForTheRest) {
  Build();
  TCalcSampleModulationGraphContextImpl context;
  // No modulation value here is -1, so an entry that still holds it was never written.
  std::vector<float> values(5000, -1.0f);
  bool begun = false;
  uint8_t longAxis = 1;
  const int continues = RunGraph(context, 0, 0, values, kVolume, &begun, &longAxis);
  EXPECT_TRUE(begun);
  EXPECT_EQ(longAxis, 0);
  EXPECT_EQ(context.mTotalPoints, 5000);
  EXPECT_EQ(context.mHeldPoints, 4608);
  EXPECT_EQ(context.mPointsDone, 5000);
  EXPECT_TRUE(context.mStarted);
  EXPECT_EQ(context.mpPlayerSong, &mpEngine->PlayerSong());
  EXPECT_TRUE(context.mProcessor.SuppressesDisplay());
  // The operand's 0.75 on a full volume, unchanged by the release.
  EXPECT_FLOAT_EQ(values[0], 0.75f);
  EXPECT_FLOAT_EQ(values[4607], 0.75f);
  EXPECT_FLOAT_EQ(values[4999], 0.75f);
  // Rounded up, because the last portion may be partial, and the continue that computes the last
  // point also reports the end. With 2000 points per step, 5000 points would take (5000 + 1999) /
  // 2000 = 3 continues.
  const int perStep = context.mPointsPerStep;
  EXPECT_EQ(continues, (5000 + perStep - 1) / perStep);
}

TEST_F(PlayerModulationGraphTest, ACompatibilitySetRunsOnTheLongAxisWithATenthOfThePoints) {
  Build();
  const TPtr<TSampleModulationDevice> compatibility(new TSampleCompatibilityModulationDevice());
  // Only instrument 1 gets the device. Instrument 0 stays on the normal axis for the held-only
  // case at the end.
  Song().Instruments().At(1)->SampleGenerator().ModulationSets().At(0)->Devices().AppendNode(compatibility.Get());
  PumpUntilIdle();
  TCalcSampleModulationGraphContextImpl context;
  std::vector<float> values(5000, -1.0f);
  uint8_t longAxis = 0;
  RunGraph(context, 1, 0, values, kVolume, nullptr, &longAxis);
  EXPECT_EQ(longAxis, 1);
  // Both lengths are integer tenths: 5000 / 10 = 500 and 4608 / 10 = 460, the remainder dropped.
  EXPECT_EQ(context.mTotalPoints, 500);
  EXPECT_EQ(context.mHeldPoints, 460);
  EXPECT_EQ(context.mPointsDone, 500);
  // Beyond the tenth the list keeps what it held.
  EXPECT_EQ(values[500], -1.0f);

  // Fewer than ten points on the long axis: nothing to compute, the first continue finishes.
  TCalcSampleModulationGraphContextImpl shortContext;
  std::vector<float> few(9, -1.0f);
  bool begun = false;
  EXPECT_EQ(RunGraph(shortContext, 1, 0, few, kVolume, &begun), 1);
  EXPECT_TRUE(begun);
  // 9 / 10 is 0 in integers. Begin still succeeds, so an empty graph is a finished one and not a
  // failure.
  EXPECT_EQ(shortContext.mTotalPoints, 0);
  EXPECT_EQ(few, std::vector<float>(9, -1.0f));

  // A curve shorter than the held part stays inside its list.
  TCalcSampleModulationGraphContextImpl heldOnly;
  std::vector<float> hundred(100, -1.0f);
  RunGraph(heldOnly, 0, 0, hundred, kVolume);
  EXPECT_EQ(heldOnly.mPointsDone, 100);
  EXPECT_FLOAT_EQ(hundred[99], 0.75f);
}

TEST_F(PlayerModulationGraphTest, AnAdvanceCostsTwentyBlocksOfTheTargetsEnabledDevices) {
  Build();
  TCalcSampleModulationGraphContextImpl context;
  std::vector<float> values(100000, 0.0f);
  // No device on the cutoff: the weight counts as 1.
  RunGraph(context, 0, 0, values, kCutoff);
  EXPECT_EQ(context.mPointsPerStep, mpEngine->mBlockSize * 20);
  // The stepper's weight divides the pitch's portions.
  const TPlayerSampleModulationSet& set = *mpEngine->PlayerSong().Instrument(0)->SampleGenerator().ModulationSet(0);
  // Build appends the stepper after the operand, which makes it the set's last device. A weight of
  // 1 would give the same portion as the cutoff above and prove nothing, hence the assertion of at
  // least 2.
  const int stepperWeight = set.Device(set.DeviceCount() - 1)->PreviewWeight();
  ASSERT_GE(stepperWeight, 2);
  TCalcSampleModulationGraphContextImpl pitch;
  RunGraph(pitch, 0, 0, values, kPitch);
  EXPECT_EQ(pitch.mPointsPerStep, mpEngine->mBlockSize * 20 / stepperWeight);

  // An engine without a block size still advances.
  const int blockSize = mpEngine->mBlockSize;
  // 0 * 20 would give portions of no points and a graph that never ends. The portion is at least
  // 1, so three points take three continues. The engine's own block size is put back before the
  // fixture tears it down.
  mpEngine->mBlockSize = 0;
  TCalcSampleModulationGraphContextImpl noBlocks;
  std::vector<float> three(3, 0.0f);
  EXPECT_EQ(RunGraph(noBlocks, 0, 0, three, kCutoff), 3);
  EXPECT_EQ(noBlocks.mPointsPerStep, 1);
  mpEngine->mBlockSize = blockSize;
}

TEST_F(PlayerModulationGraphTest, ValuesAreBroughtToTheDisplaysRangePerTarget) {
  Build();
  struct TCase {
    int mTarget;
    float mExpected;
  };
  // Instrument 1's set modulates only the volume: the others show their mixer's values.
  const TPlayerSampleMixerModulationDevice& mixer =
      *mpEngine->PlayerSong().Instrument(1)->SampleGenerator().ModulationSet(0)->Mixer();
  // With the mixer's panning and pitch at 0, the middle of a range with two signs, both must show
  // as 0.5. The cutoff runs from 0 to 127 and is divided by 127, and the volume is shown as it is.
  ASSERT_EQ(mixer.mPanning, 0.0f);
  ASSERT_EQ(mixer.mPitch, 0.0f);
  const TCase cases[] = {{kPanning, 0.5f}, {kPitch, 0.5f}, {kCutoff, mixer.mCutoff / 127.0f}, {kVolume, 0.75f}};
  for (const TCase& test : cases) {
    TCalcSampleModulationGraphContextImpl context;
    std::vector<float> values(6000, -1.0f);
    RunGraph(context, 1, 0, values, test.mTarget);
    // 4607 is the last held point and 4608 the first released one, so a jump at the release would
    // show here.
    for (const int index : {0, 100, 4607, 4608, 5999}) {
      EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(index)], test.mExpected) << test.mTarget << " at " << index;
    }
  }
}

TEST_F(PlayerModulationGraphTest, TheNoteAndVelocityFollowTheSelectedTracksLastNote) {
  Build();
  // The graph looks up its note through the document's selection, which has to reach the player
  // before the note is triggered.
  Song().mSelectedTrackIndex = 0;
  Song().mSelectedInstrumentIndex = 0;
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->PlayerSong().TriggerNoteOn(0, 1, 64, 0, -1, 0.5f, 0.5f, -1, false, false);
    Render(2);
  }
  TCalcSampleModulationGraphContextImpl context;
  std::vector<float> values(100, 0.0f);
  RunGraph(context, 0, 0, values, kVolume);
  EXPECT_EQ(context.mNote, 64);
  // The velocity comes from the 0.5 passed with the note, brought to the MIDI range, and not from
  // the note number that happens to equal it.
  EXPECT_EQ(context.mVelocity, 64);
  EXPECT_EQ(mpEngine->PlayerSong().mGraphNote, 64);
  EXPECT_EQ(mpEngine->PlayerSong().mGraphVelocity, 64);
}

TEST_F(PlayerModulationGraphTest, AGraphComputesBitIdenticallyAndContinuesWithoutAllocating) {
  Build();
  std::vector<float> first(5000, 0.0f);
  std::vector<float> second(5000, 0.0f);
  TCalcSampleModulationGraphContextImpl one;
  RunGraph(one, 0, 0, first, kPitch);
  TCalcSampleModulationGraphContextImpl two;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    uint8_t longAxis = 0;
    // Begin stays outside the trap and may allocate. Only the continues, which run between audio
    // blocks, are held to no allocation at all.
    ASSERT_TRUE(mpEngine->PlayerSong().BeginModulationGraph(two, 0, 0, second, longAxis, kPitch));
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      while (!mpEngine->PlayerSong().ContinueModulationGraph(two, second)) {
      }
    }
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  }
  // Compares bits and not values, so even a 0.0 against a -0.0 would count as a difference.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST_F(PlayerModulationGraphTest, TheQueryCompletesOnTheGuiRoleAlsoWhenItCannotRun) {
  Build();
  TPlayerSong* song = &mpEngine->PlayerSong();
  const std::optional<TQuery::TResult> done = Query(song, 0, 0, kVolume, 5000);
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->mDropped);
  EXPECT_FALSE(done->mFailed);
  ASSERT_EQ(done->mValues.size(), 5000u);
  EXPECT_FLOAT_EQ(done->mValues[4999], 0.75f);

  // A set index equal to the set count: all zeros, and the completion still comes.
  const int sets = Song().Instruments().At(0)->SampleGenerator().ModulationSets().Count();
  const std::optional<TQuery::TResult> missing = Query(song, 0, sets, kVolume, 300);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->mFailed);
  EXPECT_FALSE(missing->mDropped);
  EXPECT_EQ(missing->mValues, std::vector<float>(300, 0.0f));

  // Another song's query is dropped; the address is only compared.
  static int otherSong = 0;
  const std::optional<TQuery::TResult> other = Query(reinterpret_cast<TPlayerSong*>(&otherSong), 0, 0, kVolume, 10);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->mDropped);

  // A cancelled one never completes.
  std::optional<TQuery::TResult> cancelled;
  TQuery* query = new TQuery(song, 0, 0, kVolume, 5000, [&](const TQuery::TResult& result) { cancelled = result; });
  TThreadCommunicator::Instance()->PostCommand(kThreadRoleAudio, query);
  // Only the Audio role runs before the cancel. The completion belongs to the GUI role, so it
  // cannot have come yet, and the later pumping must not deliver it.
  PumpRole(kThreadRoleAudio);
  query->Cancel();
  PumpUntilIdle();
  EXPECT_FALSE(cancelled);

  // No engine: dropped.
  TPlayerEngine::DestroyInstance();
  PumpUntilIdle();
  // From here the song pointer serves only as an address for the query to carry.
  mpEngine = nullptr;
  const std::optional<TQuery::TResult> orphan = Query(song, 0, 0, kVolume, 10);
  ASSERT_TRUE(orphan);
  EXPECT_TRUE(orphan->mDropped);
}

TEST_F(PlayerModulationGraphTest, PlayPositionsListTheTracksHeldAndReleasedVoices) {
  // A release envelope keeps the released voice sounding.
  Build();
  const TPtr<TSampleModulationDevice> release(new TSampleAhdsrModulationDevice());
  release->mTarget.SetValue(kVolume);
  Song().Instruments().At(0)->SampleGenerator().ModulationSets().At(0)->Devices().AppendNode(release.Get());
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Two columns of track 0 give two voices. The note-off reaches column 1 alone, leaving one
    // voice held and one released.
    Note(0, 60, 0);
    Note(1, 64, 0);
    Render(2);
    mpEngine->PlayerSong().TriggerNoteOff(0, 1, false, false);
    Render(2);
  }
  const TPlayerSong::TModulationGraphPositions positions = mpEngine->PlayerSong().ModulationGraphPlayPositions(0);
  EXPECT_EQ(positions.mHeld.size(), 1u);
  EXPECT_EQ(positions.mReleased.size(), 1u);
  // Track 1 is the master and 2 the send track; -1 and 7 lie outside the list.
  for (const int track : {1, 2, -1, 7}) {
    const TPlayerSong::TModulationGraphPositions none = mpEngine->PlayerSong().ModulationGraphPlayPositions(track);
    EXPECT_TRUE(none.mHeld.empty() && none.mReleased.empty()) << track;
  }
  // Only one instrument's voices, and only those of the listed samples.
  const std::vector<int> sampleZero{0};
  // An empty list is not the same as a null one: null leaves the samples unfiltered, while an
  // empty list matches no sample and so hides both voices.
  const std::vector<int> noSample{};
  struct TFilter {
    int mInstrument;
    const std::vector<int>* mSamples;
    size_t mHeld;
    size_t mReleased;
  };
  const TFilter filters[] = {{0, nullptr, 1, 1}, {1, nullptr, 0, 0}, {0, &sampleZero, 1, 1}, {0, &noSample, 0, 0}};
  for (const TFilter& filter : filters) {
    const TPlayerSong::TModulationGraphPositions only =
        mpEngine->PlayerSong().ModulationGraphPlayPositions(0, filter.mInstrument, filter.mSamples);
    EXPECT_EQ(only.mHeld.size(), filter.mHeld) << filter.mInstrument;
    EXPECT_EQ(only.mReleased.size(), filter.mReleased) << filter.mInstrument;
  }
}
