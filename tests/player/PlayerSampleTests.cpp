// The audio-side sample: its mirrors follow the sample document, its changes reach the voices
// through the playing song (a spy song here), a new buffer stops the voices before it is taken,
// and its slice markers keep the document's order.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the spy song saw of one call, with the audio-side sample as it stood at the call.
struct TSampleVoiceCall {
  bool mStop = false;
  int mInstrument = -1;
  int mSample = -1;
  bool mPitchChanged = false;
  float mVolume = 0.0f;
  int mTranspose = 0;
  int mFinetune = 0;
  bool mBeatSync = false;
  int mBeatSyncMode = 0;
  int mBeatSyncLines = 0;
  int mLoopMode = 0;
  // Compared by address alone. The tests never read through it, since the document may have
  // replaced the buffer by the time the calls are checked.
  const TSample::TBuffer* mBuffer = nullptr;
  bool mIsAlias = false;
};

// The overrides record and do not forward to TPlayerSong, so a call made on this song neither
// stops nor updates a voice. The inherited constructors let it be built like the real song.
class TSpySampleVoicesSong : public TPlayerSong {
public:
  using TPlayerSong::TPlayerSong;
  // A stop has no pitch argument, so false is recorded. Check mStop before reading anything into
  // mPitchChanged.
  void StopSampleVoices(int instrument, int sample) override { Record(true, instrument, sample, false); }
  void UpdateSampleVoices(int instrument, int sample, bool pitchChanged) override {
    Record(false, instrument, sample, pitchChanged);
  }

  std::vector<TSampleVoiceCall> mCalls;

private:
  // Copies the sample's values at the moment of the call. Looking at the sample after the pump
  // would show just the final state and lose whether the call came before or after a value
  // changed. Both indices must be valid, as the lookups are dereferenced unchecked.
  void Record(bool stop, int instrument, int sample, bool pitchChanged) {
    const TPlayerSample& played = *Instrument(instrument)->SampleGenerator().Sample(sample);
    TSampleVoiceCall call;
    call.mStop = stop;
    call.mInstrument = instrument;
    call.mSample = sample;
    call.mPitchChanged = pitchChanged;
    call.mVolume = played.mVolume;
    call.mTranspose = played.mTranspose;
    call.mFinetune = played.mFinetune;
    call.mBeatSync = played.mBeatSyncIsActive;
    call.mBeatSyncMode = played.mBeatSyncMode;
    call.mBeatSyncLines = played.mBeatSyncLines;
    call.mLoopMode = played.mLoopMode;
    call.mBuffer = played.Buffer();
    call.mIsAlias = played.IsAlias();
    mCalls.push_back(call);
  }
};

// A song whose last instrument holds two samples, played by a spy song beside the engine's.
class PlayerSampleTest : public PlayerEngineTest {
protected:
  // The document gets its second sample and is pumped before the engine and the spy song are built
  // on it. The appended instrument is the last one, hence Count() - 1 as its index. The final pump
  // handles what building the songs queued, before a test makes its first edit.
  void SetUp() override {
    PlayerEngineTest::SetUp();
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Samples");
    instrument->SampleGenerator().InsertSample(1);
    mInstrument = Song().Instruments().Count() - 1;
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    mpSpySong = TPtr<TSpySampleVoicesSong>(new TSpySampleVoicesSong(&engine, &Song()));
    PumpUntilIdle();
  }
  // The spy song was given the engine and the document, so it is released, and the queue pumped,
  // before the base class tears its side down.
  void TearDown() override {
    mpSpySong = nullptr;
    PumpUntilIdle();
    PlayerEngineTest::TearDown();
  }

  // Document() and Played() take the same sample index and give the two sides of one sample: tests
  // edit the first, pump, then look at the second.
  TSample& Document(int sample) const {
    return *Song().Instruments().At(mInstrument)->SampleGenerator().Samples().At(sample);
  }
  TPlayerSample& Played(int sample) const {
    return *mpSpySong->Instrument(mInstrument)->SampleGenerator().Sample(sample);
  }
  // Returned as a mutable reference so that a test can clear the record between steps.
  std::vector<TSampleVoiceCall>& Calls() const { return mpSpySong->mCalls; }

  int mInstrument = -1;
  TPtr<TSpySampleVoicesSong> mpSpySong;
};

TEST_F(PlayerSampleTest, TheMirrorsStartWithTheDocumentsValues) {
  TSample& document = Document(1);
  document.mVolume = 0.25f;
  document.mLoopMode.SetEnumValue(TAudioTypes::kLoopModePingPong);
  document.mMuteGroupIndex = 3;
  // A further mirror of the same document sample, built after the edits and with no pump in
  // between, so the values checked below come from its construction and not from a change message.
  TPtr<TPlayerSample> mirror(new TPlayerSample(mpSpySong.Get(), &mpSpySong->Instrument(mInstrument)->SampleGenerator(),
                                               1, &document));
  EXPECT_EQ(mirror->mSampleIndex, 1);
  // 0.25 has an exact float representation, so plain equality holds here, as it does for 0.5 in
  // the volume case further down.
  EXPECT_EQ(mirror->mVolume.Value(), 0.25f);
  EXPECT_EQ(mirror->mLoopMode.Value(), TAudioTypes::kLoopModePingPong);
  EXPECT_EQ(mirror->mMuteGroupIndex.Value(), 3);
  EXPECT_EQ(mirror->Buffer(), &document.Buffer());
  EXPECT_FALSE(mirror->IsSliced());
  EXPECT_EQ(&mirror->Mapping().Sample(), mirror.Get());
  // Released while the song and the generator it was built with still exist.
  mirror = nullptr;
  PumpUntilIdle();
}

TEST_F(PlayerSampleTest, PlaybackValuesUpdateTheVoicesWithThePitchFlagOnlyForPitchAndBeatSync) {
  struct TValueCase {
    const char* mName;
    std::function<void(TSample&)> mChange;
    bool mPitchChanged;
    std::function<bool(const TSampleVoiceCall&)> mMirrorHoldsNewValue;
  };
  // The cases run in turn on one sample without a reset, so later ones build on earlier ones: the
  // beat sync lines change while beat sync is already on and in mode 2.
  const TValueCase cases[] = {
      {"volume", [](TSample& s) { s.mVolume = 0.5f; }, false,
       [](const TSampleVoiceCall& c) { return c.mVolume == 0.5f; }},
      {"transpose", [](TSample& s) { s.mTranspose = 12; }, true,
       [](const TSampleVoiceCall& c) { return c.mTranspose == 12; }},
      {"finetune", [](TSample& s) { s.mFinetune = -64; }, true,
       [](const TSampleVoiceCall& c) { return c.mFinetune == -64; }},
      {"beat sync", [](TSample& s) { s.mBeatSyncIsActive = true; }, true,
       [](const TSampleVoiceCall& c) { return c.mBeatSync; }},
      {"beat sync mode",
       [](TSample& s) { s.mBeatSyncMode.SetEnumValue(TAudioTypes::TSampleTimeStretchMode(2)); }, true,
       [](const TSampleVoiceCall& c) { return c.mBeatSyncMode == 2; }},
      {"beat sync lines", [](TSample& s) { s.mBeatSyncLines = 32; }, true,
       [](const TSampleVoiceCall& c) { return c.mBeatSyncLines == 32; }},
      {"loop mode", [](TSample& s) { s.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward); }, false,
       [](const TSampleVoiceCall& c) { return c.mLoopMode == TAudioTypes::kLoopModeForward; }},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Drops the previous case's call, so that the count of one below belongs to this change alone.
    Calls().clear();
    c.mChange(Document(1));
    PumpUntilIdle();
    // An assertion that ends the test, because the lines below index the first call.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_FALSE(Calls()[0].mStop);
    EXPECT_EQ(Calls()[0].mInstrument, mInstrument);
    EXPECT_EQ(Calls()[0].mSample, 1);
    EXPECT_EQ(Calls()[0].mPitchChanged, c.mPitchChanged);
    // Tests the recorded copy, not the live sample, which shows that the mirror already held the
    // new value when the voices were updated.
    EXPECT_TRUE(c.mMirrorHoldsNewValue(Calls()[0]));
  }
}

TEST_F(PlayerSampleTest, ValuesWithoutAHandlerOnlyUpdateTheMirror) {
  Document(0).mOversample = true;
  Document(0).mAutoSeek = true;
  Document(0).mMuteGroupIndex = 4;
  PumpUntilIdle();
  // The record was not cleared beforehand, so this also shows that nothing was recorded while the
  // song was set up.
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(Played(0).mOversample.Value());
  EXPECT_TRUE(Played(0).mAutoSeek.Value());
  EXPECT_EQ(Played(0).mMuteGroupIndex.Value(), 4);
}

TEST_F(PlayerSampleTest, ANewBufferStopsTheVoicesBeforeItAndTheAliasFlagAreTaken) {
  // Remembered before the change, so that the stop can be matched with the buffer in use at that
  // time.
  const TSample::TBuffer* oldBuffer = Played(0).Buffer();
  ASSERT_TRUE(Document(0).CreateSampleBuffer(1000, 1, 16, 44100));
  PumpUntilIdle();
  // The loop clamped into the new data updates the voices too; one stop comes with the buffer.
  int stops = 0;
  for (const TSampleVoiceCall& call : Calls()) {
    if (call.mStop) {
      ++stops;
      EXPECT_EQ(call.mSample, 0);
      // The old address in the recorded call proves the order: the voices were stopped while the
      // sample still pointed to its previous buffer.
      EXPECT_EQ(call.mBuffer, oldBuffer);
    }
  }
  EXPECT_EQ(stops, 1);
  // The played sample points to the document's own buffer object, not to a copy of it.
  EXPECT_EQ(Played(0).Buffer(), &Document(0).Buffer());
  EXPECT_EQ(Played(0).Buffer()->NumberOfFrames(), 1000u);

  // The second sample becomes the alias of the first one's first slice.
  Document(0).SliceMarkers().InsertNode(new TSampleSliceMarker(500), 0);
  PumpUntilIdle();
  // Discards what the buffer and the marker caused, so that the first call below stems from the
  // alias change.
  Calls().clear();
  Document(1).mIsAlias = true;
  PumpUntilIdle();
  ASSERT_FALSE(Calls().empty());
  EXPECT_TRUE(Calls()[0].mStop);
  EXPECT_EQ(Calls()[0].mSample, 1);
  // False in the recorded call but true on the sample after the pump: the stop came before the
  // flag was taken.
  EXPECT_FALSE(Calls()[0].mIsAlias);
  EXPECT_TRUE(Played(1).IsAlias());
  EXPECT_TRUE(Played(1).Buffer()->IsAlias());
}

TEST_F(PlayerSampleTest, SliceMarkersFollowTheDocumentsOrder) {
  TSampleSliceMarkerList& markers = Document(0).SliceMarkers();
  // Inserts at the front, in the middle and at the end. The list grows as 300; then 100, 300; then
  // 100, 200, 300; then 100, 200, 300, 400.
  const struct {
    uint32_t mPosition;
    int mAt;
  } inserts[] = {{300, 0}, {100, 0}, {200, 1}, {400, 3}};
  for (const auto& insert : inserts) {
    markers.InsertNode(new TSampleSliceMarker(insert.mPosition), insert.mAt);
    PumpUntilIdle();
    // Ends the test on a count mismatch, so the loop does not ask for a marker the played sample
    // lacks.
    ASSERT_EQ(Played(0).SliceMarkerCount(), markers.Count());
    for (int index = 0; index < markers.Count(); ++index) {
      EXPECT_EQ(Played(0).SliceMarker(index).mSamplePosition.Value(), markers.At(index)->mSamplePosition.Value());
    }
  }
  EXPECT_TRUE(Played(0).IsSliced());

  // Takes out 200 and leaves 100, 300, 400, so the markers behind the gap must move up by one.
  markers.RemoveAt(1);
  PumpUntilIdle();
  ASSERT_EQ(Played(0).SliceMarkerCount(), 3);
  EXPECT_EQ(Played(0).SliceMarker(0).mSamplePosition.Value(), 100u);
  EXPECT_EQ(Played(0).SliceMarker(1).mSamplePosition.Value(), 300u);
  EXPECT_EQ(Played(0).SliceMarker(2).mSamplePosition.Value(), 400u);

  // Moves a marker without touching the list, so the new position has to arrive through the
  // marker's own value.
  markers.At(2)->mSamplePosition = 450u;
  PumpUntilIdle();
  EXPECT_EQ(Played(0).SliceMarker(2).mSamplePosition.Value(), 450u);
}

}  // namespace
